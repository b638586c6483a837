#include <gtest/gtest.h>

#include <string>

#include "tune/antenna_csv.h"
#include "tune/antenna_file.h"
#include "tune/touchstone.h"

namespace gamma_match::tune {
namespace {

const std::string FIXTURES = TUNE_FIXTURES;

// Every fixture describes the same antenna in its own way.
constexpr AntennaPoint REFERENCE[] = {
    {14.0, {20.0, -15.0}},
    {14.2, {25.0, -10.0}},
    {14.4, {31.0, -4.0}},
};

void expect_reference(const AntennaLoad& load) {
  ASSERT_TRUE(load.ok()) << load.error;
  ASSERT_EQ(load.table.points().size(), std::size(REFERENCE));
  for (std::size_t i = 0; i < std::size(REFERENCE); ++i) {
    const AntennaPoint& got = load.table.points()[i];
    EXPECT_NEAR(got.frequency_mhz, REFERENCE[i].frequency_mhz, 1e-12);
    EXPECT_NEAR(got.impedance.real(), REFERENCE[i].impedance.real(), 1e-8);
    EXPECT_NEAR(got.impedance.imag(), REFERENCE[i].impedance.imag(), 1e-8);
  }
}

TEST(TouchstoneFormats, EveryParameterFormatAndUnit) {
  for (const char* name : {
           "s_ma_ghz.s1p",        // S, magnitude-angle, GHz
           "s_db_mhz.s1p",        // S, dB-angle, MHz, comments after the data
           "s_ri_khz_75.s1p",     // S, real-imaginary, kHz, 75 ohm reference
           "z_ri_hz.s1p",         // Z normalised, Hz
           "y_ma_mhz.s1p",        // Y normalised, option fields in lower case
           "z_db_mhz.s1p",        // Z in dB, option fields in another order
           "no_option_line.s1p",  // all four defaults
           "unit_only.s1p",       // defaults for the fields not given
       }) {
    SCOPED_TRACE(name);
    expect_reference(load_antenna_file(FIXTURES + "/" + name));
  }
}

TEST(CsvAntenna, HeaderRowCrlfAndBlanks) {
  expect_reference(load_antenna_file(FIXTURES + "/antenna.csv"));
}

struct Malformed {
  const char* text;
  const char* error;
};

constexpr Malformed MALFORMED_TOUCHSTONE[] = {
    {"# MHz S MA R 50\n14 0.5 abc\n", "line 2: \"abc\" is not a number"},
    {"! c\n\n# MHz S MA R 50 XYZ\n14 0.5 0\n", "line 3: unknown option field \"XYZ\""},
    {"# MHz S MA R\n14 0.5 0\n", "line 1: R must be followed by a reference resistance above 0"},
    {"# MHz S MA R 0\n14 0.5 0\n", "line 1: R must be followed by a reference resistance above 0"},
    {"# MHz H MA R 50\n", "line 1: the parameter H describes a two-port, not an antenna"},
    {"# MHz S RI R 50\n14 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n",
     "line 2: expected a frequency and one complex value (3 numbers), found 9 fields"},
    {"# MHz S RI R 50\n14 0.1\n",
     "line 2: expected a frequency and one complex value (3 numbers), found 2 fields"},
    {"# MHz S RI R 50\n14.2 0 0\n14.1 0 0\n",
     "line 3: the frequency is not above the one before it"},
    {"# MHz S RI R 50\n14.2 0 0\n14.2 0 0\n",
     "line 3: the frequency is not above the one before it"},
    {"# MHz S RI R 50\n-1 0 0\n", "line 2: the frequency is negative"},
    {"# MHz S RI R 50\n14 1 0\n", "line 2: the value gives no finite impedance"},
    {"# MHz Y RI R 50\n14 0 0\n", "line 2: the value gives no finite impedance"},
    {"# MHz S RI R 50\n14 0 0\n# GHz\n", "line 3: the option line must come before the data"},
    {"[Version] 2.0\n",
     "line 1: keyword lines such as [Version] belong to Touchstone 2, which is not read"},
    {"# MHz S RI R 50\n14 0x10 0\n", "line 2: \"0x10\" is not a number"},
    {"# MHz S RI R 50\n14 nan 0\n", "line 2: \"nan\" is not a number"},
    {"! only comments\n\n", "no frequency points"},
};

TEST(TouchstoneMalformed, RefusedWithTheLine) {
  for (const Malformed& m : MALFORMED_TOUCHSTONE) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(parse_touchstone(m.text).error, m.error);
  }
}

constexpr Malformed MALFORMED_CSV[] = {
    {"14,25,-10\n", "line 1: expected a header row such as MHz,R,X"},
    {"MHz,R,X\n14,25\n", "line 2: expected 3 fields (MHz,R,X), found 2"},
    {"MHz,R,X\n14,25,-10,3\n", "line 2: expected 3 fields (MHz,R,X), found 4"},
    {"MHz,R,X\n\n14,25,-10\n14.1,,3\n", "line 4: \"\" is not a number"},
    {"MHz,R,X\n14,25,-10\n13,25,-10\n", "line 3: the frequency is not above the one before it"},
    {"MHz,R,X\n", "no frequency points"},
};

TEST(CsvMalformed, RefusedWithTheLine) {
  for (const Malformed& m : MALFORMED_CSV) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(parse_antenna_csv(m.text).error, m.error);
  }
}

TEST(AntennaFileErrors, NameTheFile) {
  const std::string malformed = FIXTURES + "/malformed.s1p";
  EXPECT_EQ(load_antenna_file(malformed).error, malformed + ": line 5: \"-O.08\" is not a number");
  const std::string missing = FIXTURES + "/no_such_file.s1p";
  EXPECT_EQ(load_antenna_file(missing).error,
            "cannot read " + missing + ": No such file or directory");
}

TEST(AntennaTableInterpolation, LinearInRAndXSeparately) {
  const AntennaTable table = load_antenna_file(FIXTURES + "/antenna.csv").table;
  struct Case {
    double f;
    Impedance z;
  };
  for (const Case& c : {
           Case{14.0, {20.0, -15.0}},  // on a point
           Case{14.1, {22.5, -12.5}},  // halfway
           Case{14.35, {29.5, -5.5}},  // three quarters
           Case{14.4, {31.0, -4.0}},   // the last point
       }) {
    SCOPED_TRACE(c.f);
    EXPECT_NEAR(table.at(c.f).real(), c.z.real(), 1e-12);
    EXPECT_NEAR(table.at(c.f).imag(), c.z.imag(), 1e-12);
  }
  EXPECT_TRUE(table.covers(14.0, 14.4));
  EXPECT_TRUE(table.covers(14.0 - 1e-12, 14.4 + 1e-12));  // unit conversion slack
  EXPECT_FALSE(table.covers(13.99, 14.4));
  EXPECT_FALSE(table.covers(14.0, 14.41));
}

}  // namespace
}  // namespace gamma_match::tune
