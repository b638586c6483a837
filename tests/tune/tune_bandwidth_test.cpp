// The lowest SWR and the band edges found between the grid points: a
// coarse step finds what a fine one finds, a dip between two grid points
// that both miss the limit is found, and edges on grid points stay there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gamma_match/tune/sweep/bandwidth.h"

namespace gamma_match::tune {
namespace {

using SwrFunction = std::function<double(double)>;

std::vector<double> grid_of(double from, double to, double step) {
  return sweep_frequencies({from, to, step, {}, {}, {}});
}

// A sharp element (a series resonance of Q 200 near 14.23 MHz), read as a
// file every 5 kHz, under the worked design's gamma built for 25 - j10 at
// 14.2 MHz: the dip lies near 14.218 MHz and its 1.5:1 band is some 30 kHz
// wide, between the grid points 14.20 and 14.25 of a 0.05 MHz step.
const AntennaTable& sharp_element() {
  static const AntennaTable table = [] {
    std::vector<AntennaPoint> points;
    constexpr double Q = 200.0, F0 = 14.232, R = 25.0;
    for (int i = 0; i <= 120; ++i) {
      const double f = 13.9 + i * 0.005;
      points.push_back({f, {R, R * Q * (f / F0 - F0 / f)}});
    }
    return AntennaTable(std::move(points));
  }();
  return table;
}

TunedSystem worked_system(AntennaSource antenna) {
  return {{339.018799, 5.18487883}, {31.674963, 158.22}, 50.0, antenna};
}

struct Curve {
  const char* name;
  SwrFunction swr_at;
  double from_mhz, to_mhz;  // a range that both steps end on
};

std::vector<Curve> curves() {
  return {
      {"the model, antenna held",
       [](double f) {
         return worked_system(AntennaSource(Impedance{25.0, -10.0})).swr_at(f);
       },
       10.0, 22.0},
      {"the model, a sharp element from a file",
       [](double f) { return worked_system(AntennaSource(&sharp_element())).swr_at(f); }, 13.9,
       14.5},
      {"a narrow valley off the grid",
       [](double f) { return 1.1 + 4000.0 * (f - 14.2237) * (f - 14.2237); }, 13.9, 14.5},
  };
}

TEST(SwrBandCoarseAgainstFine, SameEdgesAndMinimum) {
  for (const Curve& curve : curves()) {
    SCOPED_TRACE(curve.name);
    const std::vector<double> fine = grid_of(curve.from_mhz, curve.to_mhz, 0.01);
    const SwrMinimum fine_minimum = find_swr_minimum(curve.swr_at, fine);
    for (const double step : {0.05, 0.15}) {
      SCOPED_TRACE(step);
      const std::vector<double> coarse = grid_of(curve.from_mhz, curve.to_mhz, step);
      const SwrMinimum coarse_minimum = find_swr_minimum(curve.swr_at, coarse);
      ASSERT_TRUE(coarse_minimum.found && fine_minimum.found);
      EXPECT_NEAR(coarse_minimum.frequency_mhz, fine_minimum.frequency_mhz, 1e-6);
      EXPECT_NEAR(coarse_minimum.swr, fine_minimum.swr, 1e-9);
      for (const double limit : {SWR_LIMIT_2, SWR_LIMIT_1_5}) {
        SCOPED_TRACE(limit);
        const SwrBand a = find_swr_band(curve.swr_at, coarse, 14.2, limit);
        const SwrBand b = find_swr_band(curve.swr_at, fine, 14.2, limit);
        ASSERT_TRUE(a.found);
        ASSERT_TRUE(b.found);
        EXPECT_NEAR(a.low_mhz, b.low_mhz, 1e-9);
        EXPECT_NEAR(a.high_mhz, b.high_mhz, 1e-9);
        EXPECT_EQ(a.low_open, b.low_open);
        EXPECT_EQ(a.high_open, b.high_open);
        EXPECT_FALSE(a.low_open || a.high_open);
      }
    }
  }
}

// The sharp element's 1.5:1 band misses every point of the coarse grid,
// and is found all the same, some 30 kHz wide.
TEST(SwrBandCoarseAgainstFine, SharpElementBandBetweenCoarsePoints) {
  const auto swr_at = [](double f) {
    return worked_system(AntennaSource(&sharp_element())).swr_at(f);
  };
  const std::vector<double> coarse = grid_of(13.9, 14.5, 0.05);
  for (const double f : coarse) EXPECT_GT(swr_at(f), SWR_LIMIT_1_5) << f;
  const SwrBand band = find_swr_band(swr_at, coarse, 14.2, SWR_LIMIT_1_5);
  ASSERT_TRUE(band.found);
  EXPECT_GT(band.low_mhz, 14.2);
  EXPECT_LT(band.high_mhz, 14.25);
  EXPECT_NEAR(band.width_mhz(), 0.03, 0.005);
  EXPECT_NEAR(swr_at(band.low_mhz), SWR_LIMIT_1_5, 1e-9);
  EXPECT_NEAR(swr_at(band.high_mhz), SWR_LIMIT_1_5, 1e-9);
}

// A V-shaped dip at 14.2237 MHz down to 1.2, between the grid points 14.20
// and 14.25, which both read above 2: 1.5:1 within 7.5 kHz of it, 2:1
// within 20 kHz.
TEST(SwrBandDipBetweenSamples, MinimumFirstThenBothEdges) {
  const auto vee = [](double f) { return 1.2 + 40.0 * std::fabs(f - 14.2237); };
  const std::vector<double> grid = grid_of(14.0, 14.4, 0.05);
  const SwrMinimum minimum = find_swr_minimum(vee, grid);
  ASSERT_TRUE(minimum.found);
  EXPECT_NEAR(minimum.frequency_mhz, 14.2237, 1e-9);
  EXPECT_NEAR(minimum.swr, 1.2, 1e-8);
  for (const double anchor : {14.0, 14.2, 21.0}) {  // anchors that miss the limit
    SCOPED_TRACE(anchor);
    const SwrBand band15 = find_swr_band(vee, grid, anchor, SWR_LIMIT_1_5);
    ASSERT_TRUE(band15.found);
    EXPECT_NEAR(band15.low_mhz, 14.2237 - 0.0075, 1e-12);
    EXPECT_NEAR(band15.high_mhz, 14.2237 + 0.0075, 1e-12);
    const SwrBand band2 = find_swr_band(vee, grid, anchor, SWR_LIMIT_2);
    EXPECT_NEAR(band2.low_mhz, 14.2237 - 0.02, 1e-12);
    EXPECT_NEAR(band2.high_mhz, 14.2237 + 0.02, 1e-12);
    EXPECT_FALSE(band2.low_open || band2.high_open);
  }
}

TEST(SwrBandNoCrossing, DipThatMissesTheLimitAndCurvesWithoutOne) {
  const std::vector<double> grid = grid_of(14.0, 14.4, 0.05);
  // The dip's bottom, 1.6 at 14.2237 MHz, stays above 1.5:1.
  const auto shallow = [](double f) { return 1.6 + 40.0 * std::fabs(f - 14.2237); };
  const SwrMinimum minimum = find_swr_minimum(shallow, grid);
  EXPECT_NEAR(minimum.frequency_mhz, 14.2237, 1e-9);
  EXPECT_FALSE(find_swr_band(shallow, grid, 14.2, SWR_LIMIT_1_5).found);
  EXPECT_TRUE(find_swr_band(shallow, grid, 14.2, SWR_LIMIT_2).found);

  // Flat, infinite and undefined curves: the searches end, and only a
  // defined SWR is a minimum.
  const auto flat = [](double) { return 3.0; };
  const SwrMinimum flat_minimum = find_swr_minimum(flat, grid);
  EXPECT_TRUE(flat_minimum.found);
  EXPECT_EQ(flat_minimum.swr, 3.0);
  EXPECT_FALSE(find_swr_band(flat, grid, 14.2, SWR_LIMIT_2).found);
  const auto infinite = [](double) { return INFINITY; };
  EXPECT_TRUE(find_swr_minimum(infinite, grid).found);
  EXPECT_FALSE(find_swr_band(infinite, grid, 14.2, SWR_LIMIT_2).found);
  const auto undefined = [](double) { return std::nan(""); };
  EXPECT_FALSE(find_swr_minimum(undefined, grid).found);
  EXPECT_FALSE(find_swr_band(undefined, grid, 14.2, SWR_LIMIT_2).found);
  EXPECT_FALSE(find_swr_minimum(flat, {}).found);
}

// 1 + 4 |f - 14.25| on a grid of quarter megahertz, exact in binary: 2:1
// falls exactly on the grid points 14.0 and 14.5.
TEST(SwrBandEdgeOnSample, EdgesStayOnTheGridPoints) {
  const auto vee = [](double f) { return 1.0 + 4.0 * std::fabs(f - 14.25); };
  const std::vector<double> grid = grid_of(13.5, 15.0, 0.25);
  ASSERT_EQ(vee(14.0), 2.0);
  for (const double anchor : {14.25, 14.1, 30.0}) {
    SCOPED_TRACE(anchor);
    const SwrBand band = find_swr_band(vee, grid, anchor, SWR_LIMIT_2);
    ASSERT_TRUE(band.found);
    EXPECT_NEAR(band.low_mhz, 14.0, 1e-14);
    EXPECT_NEAR(band.high_mhz, 14.5, 1e-14);
    EXPECT_FALSE(band.low_open || band.high_open);
  }
  const SwrMinimum minimum = find_swr_minimum(vee, grid);
  EXPECT_EQ(minimum.frequency_mhz, 14.25);
  EXPECT_EQ(minimum.swr, 1.0);
}

// The refinement stays inside the sweep: an SWR still falling at the
// sweep's lower end has its minimum there.
TEST(SwrMinimumAtTheEnds, NeverBeyondTheGrid) {
  const auto falling = [](double f) { return 1.0 + (f - 13.0) * (f - 13.0); };
  const SwrMinimum low_end = find_swr_minimum(falling, grid_of(14.0, 14.4, 0.1));
  EXPECT_NEAR(low_end.frequency_mhz, 14.0, 1e-7);
  EXPECT_NEAR(low_end.swr, 2.0, 1e-6);
  EXPECT_GE(low_end.frequency_mhz, 14.0);
  const SwrMinimum single = find_swr_minimum(falling, {14.2});
  EXPECT_EQ(single.frequency_mhz, 14.2);
  EXPECT_EQ(single.swr, falling(14.2));
}

}  // namespace
}  // namespace gamma_match::tune
