// The cells every rendering writes figures in: the edges a report's column
// depends on (no "-0.00", no "-nan", the width the figures end at, a
// bound for a figure the cell cannot hold).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gamma_match/tune/text/cells.h"

namespace gamma_match::tune {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Cells, FixedAndImpedance) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {fixed_cell(1.005, 2), "1.00"},  // the double below 1.005
      {fixed_cell(-0.004, 2), "0.00"},
      {fixed_cell(-0.005, 2), "-0.01"},
      {fixed_cell(-NaN, 2, 6), "   nan"},
      {fixed_cell(12.5, 1, 6), "  12.5"},
      // Beyond the cell: the bound it passes, never a figure that runs into
      // the next cell.
      {fixed_cell(123456.0, 0, 3), ">99"},
      {fixed_cell(123456.0, 0, 6), "123456"},
      {fixed_cell(55112993851.11, 2, 7), ">999999"},
      // Decimals go before a bound is written, and a bound is one the
      // value passes: -11368139.48 is no figure below -99999999.
      {fixed_cell(-11368139.48, 2, 10), " -11368139"},
      {fixed_cell(12345678.9, 2, 9), " 12345679"},
      {fixed_cell(-1.2e9, 2, 10), "<-99999999"},
      // A quantity that is there never reads as none.
      {quantity_cell(0.001, 2, 8), "   <0.01"},
      {quantity_cell(0.004, 3, 0), "0.004"},
      {quantity_cell(0.4, 0, 3), " <1"},
      {quantity_cell(0.0, 2, 6), "  0.00"},
      {quantity_cell(-0.001, 2, 6), "  0.00"},
      {quantity_cell(5e12, 2, 10), ">999999999"},
      {quantity_text(0.001, 2), "<0.01"},
      {quantity_text(2.3e40, 1), ">999999999"},
      {quantity_text(158.224, 2), "158.22"},
      {fixed_cell(std::numeric_limits<double>::infinity(), 2, 10), ">999999999"},
      {fixed_cell(-std::numeric_limits<double>::infinity(), 2, 6), "<-9999"},
      {fixed_cell(123456.0, 0), "123456"},  // no width: as wide as it is
      {impedance_cell({50.0, -0.001}), "50.00 +0.00j"},
      {impedance_cell({50.0, -0.01}), "50.00 -0.01j"},
      {impedance_cell({7.28, 20.9}, 10), "      7.28 +20.90j"},
      {impedance_cell({NaN, NaN}), "nan nanj"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Cells, BandsAndTheLowestSwr) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {band_cell(true, 14.0, 14.35, false, "2:1", 10), "    0.3500 (14.0000 to 14.3500)"},
      {band_cell(true, 14.0, 14.35, true, "2:1"),
       "0.3500 (14.0000 to 14.3500), at least: the sweep ends inside the band"},
      {band_cell(false, 0.0, 0.0, false, "1.5:1", 10),
       "      none (the SWR is above 1.5:1 across the sweep)"},
      {minimum_cell(true, 1.0449, 14.15, 10), "      1.04 at 14.1500 MHz"},
      {minimum_cell(false, NaN, NaN), "none (no frequency has a defined SWR)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace gamma_match::tune
