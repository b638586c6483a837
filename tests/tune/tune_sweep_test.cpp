#include <gtest/gtest.h>

#include <cmath>

#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/sweep/sweep.h"

namespace gamma_match::tune {
namespace {

struct RangeCase {
  const char* text;
  const char* error;  // "" when accepted
};

constexpr RangeCase RANGES[] = {
    {"13.9:14.5:0.01", ""},
    {"+1:2:1", ""},
    {"13:15", "expected FROM:TO:STEP in MHz"},
    {"13:15:0.1:2", "expected FROM:TO:STEP in MHz"},
    {"a:15:0.1", "expected FROM:TO:STEP in MHz, three numbers"},
    {"13:15:", "expected FROM:TO:STEP in MHz, three numbers"},
    {"0:15:1", "FROM must be above 0 MHz"},
    {"15:13:0.1", "TO must be above FROM"},
    {"14:14:0.1", "TO must be above FROM"},
    {"13:15:0", "STEP must be above 0 and at most TO - FROM"},
    {"13:15:-0.1", "STEP must be above 0 and at most TO - FROM"},
    {"13:15:3", "STEP must be above 0 and at most TO - FROM"},
    {"1:1000:0.001", "the sweep has more than 100001 frequencies"},
    // Grids the millihertz grid or the model cannot hold.
    {"1e-10:9e-10:1e-10", "FROM must be at least 1e-09 MHz (1 mHz, the resolution of the grid)"},
    {"14:14.0000000001:0.00000000005",
     "STEP must be at least 1e-09 MHz (1 mHz, the resolution of the grid)"},
    {"1:1e308:1e303", "TO must be at most 1000000 MHz"},
    {"1:inf:1", "expected FROM:TO:STEP in MHz, three numbers"},
    {"1:1e400:1", "expected FROM:TO:STEP in MHz, three numbers"},
    {"1e-9:2e-9:1e-9", ""},       // the finest grid: two millihertz
    {"999999:1000000:0.01", ""},  // up to the highest frequency
    {"999999:1000000.001:0.01", "TO must be at most 1000000 MHz"},
};

TEST(SweepRangeText, AcceptedAndRefused) {
  for (const RangeCase& c : RANGES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_sweep_range(c.text).error, c.error);
  }
}

TEST(SweepGrid, FinestAndHighestGridsIncrease) {
  for (const char* text : {"1e-9:1e-7:1e-9", "999999.9:1000000:0.001", "0.001:0.0011:1.5e-9"}) {
    SCOPED_TRACE(text);
    const SweepRangeParse parse = parse_sweep_range(text);
    ASSERT_TRUE(parse.ok()) << parse.error;
    const auto grid = sweep_frequencies(parse.range);
    ASSERT_GE(grid.size(), 2u);
    EXPECT_GT(grid.front(), 0.0);
    for (std::size_t i = 1; i < grid.size(); ++i) ASSERT_GT(grid[i], grid[i - 1]) << i;
  }
}

TEST(SweepGrid, EndsOnToAndSnapsToTheDecimalGrid) {
  const auto grid = sweep_frequencies(parse_sweep_range("13:14:0.1").range);
  ASSERT_EQ(grid.size(), 11u);
  EXPECT_EQ(grid[3], 13.3);  // 13 + 3 * 0.1 is 13.299999999999999 before snapping
  EXPECT_EQ(grid.back(), 14.0);
  // TO off the grid: the last frequency is the last step below it.
  const auto short_grid = sweep_frequencies(parse_sweep_range("1:2:0.3").range);
  ASSERT_EQ(short_grid.size(), 4u);
  EXPECT_EQ(short_grid.back(), 1.9);
}

// An SWR valley with known crossings: 1 + 100 (f - 14.2)^2 meets 2:1 at
// 14.2 +- 0.1 and 1.5:1 at 14.2 +- sqrt(0.005).
double valley(double f) {
  return 1.0 + 100.0 * (f - 14.2) * (f - 14.2);
}

TEST(SwrBandEdges, BisectedBetweenGridPoints) {
  const auto grid = sweep_frequencies(parse_sweep_range("13.9:14.5:0.07").range);
  const SwrBand band2 = find_swr_band(valley, grid, 14.2, SWR_LIMIT_2);
  ASSERT_TRUE(band2.found);
  EXPECT_NEAR(band2.low_mhz, 14.1, 1e-12);
  EXPECT_NEAR(band2.high_mhz, 14.3, 1e-12);
  EXPECT_NEAR(band2.width_mhz(), 0.2, 1e-12);
  EXPECT_FALSE(band2.low_open || band2.high_open);
  const SwrBand band15 = find_swr_band(valley, grid, 14.2, SWR_LIMIT_1_5);
  EXPECT_NEAR(band15.low_mhz, 14.2 - std::sqrt(0.005), 1e-12);
  EXPECT_NEAR(band15.high_mhz, 14.2 + std::sqrt(0.005), 1e-12);
}

TEST(SwrBandEdges, SweepEndingInsideTheBand) {
  const auto grid = sweep_frequencies(parse_sweep_range("14.15:14.5:0.05").range);
  const SwrBand band = find_swr_band(valley, grid, 14.2, SWR_LIMIT_2);
  ASSERT_TRUE(band.found);
  EXPECT_TRUE(band.low_open);
  EXPECT_EQ(band.low_mhz, 14.15);
  EXPECT_FALSE(band.high_open);
  EXPECT_NEAR(band.high_mhz, 14.3, 1e-12);
}

TEST(SwrBandEdges, AnchorOutsideTheSweepUsesTheBestPoint) {
  // Two valleys; the design frequency lies outside the sweep, so the band
  // is the one around the lowest grid point, the deeper valley at 14.3.
  const auto two_valleys = [](double f) {
    return std::min(1.4 + 100.0 * (f - 14.0) * (f - 14.0), 1.0 + 100.0 * (f - 14.3) * (f - 14.3));
  };
  const auto grid = sweep_frequencies(parse_sweep_range("13.8:14.6:0.05").range);
  const SwrBand band = find_swr_band(two_valleys, grid, 21.0, SWR_LIMIT_1_5);
  ASSERT_TRUE(band.found);
  EXPECT_NEAR(band.low_mhz, 14.3 - std::sqrt(0.005), 1e-12);
  EXPECT_NEAR(band.high_mhz, 14.3 + std::sqrt(0.005), 1e-12);
}

TEST(SwrBandEdges, NoneWhenTheLimitIsNeverMet) {
  const auto grid = sweep_frequencies(parse_sweep_range("13.8:14.6:0.05").range);
  EXPECT_FALSE(find_swr_band([](double) { return 2.5; }, grid, 14.2, SWR_LIMIT_2).found);
  EXPECT_FALSE(find_swr_band([](double) { return std::nan(""); }, grid, 14.2, SWR_LIMIT_2).found);
}

TEST(SwrBandEdges, UndefinedSwrCountsAsOutside) {
  const auto grid = sweep_frequencies(parse_sweep_range("14:14.4:0.1").range);
  const auto holed = [](double f) { return f > 14.25 ? std::nan("") : 1.2; };
  const SwrBand band = find_swr_band(holed, grid, 14.2, SWR_LIMIT_2);
  EXPECT_TRUE(band.low_open);
  EXPECT_NEAR(band.high_mhz, 14.25, 1e-12);
}

TEST(SweepOverAntenna, HeldAndTabulated) {
  const AntennaTable table({{14.0, {20.0, -15.0}}, {14.4, {30.0, -5.0}}});
  TunedSystem held{
      {339.018799, 5.18487883}, {31.674963, 158.22}, 50.0, AntennaSource(Impedance{25.0, -10.0})};
  TunedSystem tabulated = held;
  tabulated.antenna = AntennaSource(&table);
  const std::vector<double> grid{14.0, 14.2, 14.4};
  const auto held_points = run_sweep(held, grid);
  const auto table_points = run_sweep(tabulated, grid);
  for (const SweepPoint& p : held_points) EXPECT_EQ(p.antenna, Impedance(25.0, -10.0));
  EXPECT_EQ(table_points[0].antenna, Impedance(20.0, -15.0));
  // At 14.2 MHz the table interpolates to 25 - j10, as held.
  EXPECT_NEAR(table_points[1].antenna.real(), 25.0, 1e-12);
  EXPECT_NEAR(table_points[1].antenna.imag(), -10.0, 1e-12);
  EXPECT_NEAR(std::abs(table_points[1].input - held_points[1].input), 0.0, 1e-9);
  EXPECT_LT(held_points[1].swr, 1.005);
  EXPECT_EQ(held_points[0].swr, held.swr_at(14.0));
}

}  // namespace
}  // namespace gamma_match::tune
