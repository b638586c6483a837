// The builder's length units and the amateur band table: small pure tables,
// checked against the engine's own centimetre figure and against the
// overlaps a sweep has with the bands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/pictures/amateur_bands.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {
namespace {

TEST(LengthUnitNames, EachSymbolNamesItsUnitAndNothingElseIsAUnit) {
  for (const LengthUnit unit :
       {LengthUnit::Inch, LengthUnit::Centimetre, LengthUnit::Millimetre, LengthUnit::Metre}) {
    EXPECT_EQ(parse_length_unit(unit_symbol(unit)), unit);
  }
  for (const char* text : {"", "IN", "inch", "inches", "cm ", " m", "ft", "M"}) {
    EXPECT_FALSE(parse_length_unit(text).has_value()) << '"' << text << '"';
  }
}

struct ConversionCase {
  LengthUnit unit;
  double length;  // in the unit
  double inches;  // the same length in the engine's inches
};

// The engine's inch is 2.53999996 cm, the single-precision 2.54.
constexpr double ENGINE_CM_PER_INCH = 2.5399999618530273;

const ConversionCase CONVERSIONS[] = {
    {LengthUnit::Inch, 31.674963, 31.674963},
    {LengthUnit::Centimetre, ENGINE_CM_PER_INCH, 1.0},
    {LengthUnit::Millimetre, 10.0 * ENGINE_CM_PER_INCH, 1.0},
    {LengthUnit::Metre, 1.0, 100.0 / ENGINE_CM_PER_INCH},
    {LengthUnit::Centimetre, 80.45, 80.45 / ENGINE_CM_PER_INCH},
    {LengthUnit::Millimetre, 0.0, 0.0},
};

TEST(LengthUnitConversion, ToInchesAndBack) {
  for (const ConversionCase& c : CONVERSIONS) {
    SCOPED_TRACE(std::string(unit_symbol(c.unit)) + " " + std::to_string(c.length));
    EXPECT_NEAR(to_inches(c.length, c.unit), c.inches, 1e-15 * std::fabs(c.inches));
    EXPECT_NEAR(from_inches(c.inches, c.unit), c.length, 1e-15 * std::fabs(c.length));
    EXPECT_NEAR(from_inches(to_inches(c.length, c.unit), c.unit), c.length,
                2e-16 * std::fabs(c.length));
  }
  // Inches pass through untouched, an undefined length too.
  EXPECT_EQ(to_inches(0.1, LengthUnit::Inch), 0.1);
  EXPECT_TRUE(std::isnan(from_inches(std::nan(""), LengthUnit::Inch)));
  EXPECT_DOUBLE_EQ(metres_per_inch(), ENGINE_CM_PER_INCH / 100.0);
}

// A rod length reported in centimetres agrees with the engine's own
// centimetre figure for the worked design.
TEST(LengthUnitConversion, AgreesWithTheEngineCentimetres) {
  const EngineDesign d = run_engine_design({14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f});
  ASSERT_TRUE(d.matched());
  EXPECT_EQ(static_cast<float>(from_inches(d.report.length_inches, LengthUnit::Centimetre)),
            d.report.length_cm);
}

TEST(AmateurBandTable, IncreasingAndApart) {
  const auto bands = amateur_bands();
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands.front().low_mhz, 1.8);
  EXPECT_EQ(bands.back().high_mhz, 1300.0);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_LT(bands[i].low_mhz, bands[i].high_mhz) << bands[i].name;
    if (i > 0) {
      EXPECT_LT(bands[i - 1].high_mhz, bands[i].low_mhz) << bands[i].name;
    }
  }
}

struct OverlapCase {
  double from_mhz, to_mhz;
  std::vector<std::string> names;
};

TEST(AmateurBandTable, BandsASweepOverlaps) {
  const OverlapCase cases[] = {
      {13.9, 14.5, {"20 m"}},
      {14.1, 14.2, {"20 m"}},          // inside one band
      {7.2, 10.12, {"40 m", "30 m"}},  // across two, partly
      {144.0, 148.0, {"2 m"}},         // exactly one band
      {14.35, 14.5, {}},               // touches 20 m's top edge only
      {12.0, 14.0, {}},                // touches its bottom edge only
      {2.1, 3.4, {}},                  // between bands
      {14.3, 14.1, {}},                // reversed
      {std::nan(""), 14.2, {}},
      {0.1,
       2000.0,
       {"160 m", "80 m", "60 m", "40 m", "30 m", "20 m", "17 m", "15 m", "12 m", "10 m", "6 m",
        "2 m", "1.25 m", "70 cm", "33 cm", "23 cm"}},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from_mhz << " to " << c.to_mhz);
    std::vector<std::string> names;
    for (const AmateurBand& band : bands_overlapping(c.from_mhz, c.to_mhz)) {
      names.emplace_back(band.name);
    }
    EXPECT_EQ(names, c.names);
  }
}

}  // namespace
}  // namespace gamma_match::tune
