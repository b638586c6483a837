#include "gamma_match/tune/nec/nec_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "tune/fixture_text.h"

namespace gamma_match::tune::nec {
namespace {

TEST(NecOutput, ReadsEachFrequencysImpedanceAndAverageGain) {
  const auto parsed = parse_nec_output(nec_fixture("normal.out"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& points = parsed.value();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].frequency_mhz, 14.0);
  EXPECT_DOUBLE_EQ(points[0].input.real(), 70.733);
  EXPECT_DOUBLE_EQ(points[0].input.imag(), -5.4987);
  EXPECT_DOUBLE_EQ(points[0].average_gain, 0.99789);
  EXPECT_DOUBLE_EQ(points[1].frequency_mhz, 14.2);
  EXPECT_DOUBLE_EQ(points[1].input.real(), 73.736);
  EXPECT_DOUBLE_EQ(points[1].input.imag(), 9.3491);
}

// Two average gains of one frequency, on grids of 10 and 20 degrees, give
// their extrapolation to a fine grid; each frequency has its own pair.
TEST(NecOutput, TwoGridsOfOneFrequencyGiveTheirExtrapolation) {
  const auto parsed = parse_nec_output(nec_fixture("two_grids.out"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& points = parsed.value();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].frequency_mhz, 14.0);
  EXPECT_DOUBLE_EQ(points[0].input.real(), 70.733);
  EXPECT_DOUBLE_EQ(points[0].average_gain, (4.0 * 0.99789 - 1.0001) / 3.0);
  EXPECT_DOUBLE_EQ(points[1].frequency_mhz, 14.2);
  EXPECT_DOUBLE_EQ(points[1].input.imag(), 9.3491);
  EXPECT_DOUBLE_EQ(points[1].average_gain, (4.0 * 0.99789 - 1.0002) / 3.0);
  // A gain nec2c could not form on either grid leaves the point without one.
  for (const char* gain : {"9.9789E-01", "1.0001E+00"}) {
    std::string text = nec_fixture("two_grids.out");
    text.replace(text.find(gain), 10, "      -NAN");
    const auto without = parse_nec_output(text);
    ASSERT_TRUE(without.ok());
    EXPECT_TRUE(std::isnan(without.value()[0].average_gain)) << gain;
    EXPECT_DOUBLE_EQ(without.value()[1].average_gain, (4.0 * 0.99789 - 1.0002) / 3.0);
  }
}

TEST(NecOutput, WithoutAPatternTheAverageGainIsNotANumber) {
  const auto parsed = parse_nec_output(nec_fixture("no_average_gain.out"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  ASSERT_EQ(parsed.value().size(), 1u);
  EXPECT_DOUBLE_EQ(parsed.value()[0].input.real(), 70.733);
  EXPECT_TRUE(std::isnan(parsed.value()[0].average_gain));
}

TEST(NecOutput, AnAverageGainNecCouldNotFormIsNotANumber) {
  std::string text = nec_fixture("normal.out");
  const std::size_t at = text.find("9.9789E-01");
  text.replace(at, 10, "      -NAN");
  const auto parsed = parse_nec_output(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(std::isnan(parsed.value()[0].average_gain));
  EXPECT_DOUBLE_EQ(parsed.value()[1].average_gain, 0.99789);
}

struct FailureCase {
  const char* fixture;
  NecErrorKind kind;
  const char* in_message;
};

TEST(NecOutput, EachFailureIsNamed) {
  const FailureCase cases[] = {
      {"error.out", NecErrorKind::ProgramFailed, "GEOMETRY DATA CARD ERROR"},
      {"no_source.out", NecErrorKind::ProgramFailed, "NO SEGMENT HAS AN ITAG OF 7"},
      {"no_impedance.out", NecErrorKind::NoImpedance, "no input impedance"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto parsed = parse_nec_output(nec_fixture(c.fixture));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, c.kind);
    EXPECT_NE(parsed.error().message.find(c.in_message), std::string::npos)
        << parsed.error().message;
  }
}

TEST(NecOutput, AnOutputCutShortIsAFailureNotAResult) {
  const std::string whole = nec_fixture("normal.out");
  // Cut after the first frequency's impedance: the run did not finish.
  const std::string cut = whole.substr(0, whole.find("POWER BUDGET"));
  const auto parsed = parse_nec_output(cut);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().kind, NecErrorKind::ProgramFailed);
  EXPECT_EQ(parse_nec_output("").error().kind, NecErrorKind::ProgramFailed);
}

}  // namespace
}  // namespace gamma_match::tune::nec
