#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gamma_match/tune/files/antenna_csv.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/files/touchstone.h"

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
    {"# MHz S RI R 50\n14.2 0 0\n14.2 0.1 0\n",
     "lines 2 and 3 both give the frequency 14.2 MHz: give each frequency once"},
    {"# MHz S RI R 50\n14.3 0 0\n14.1 0 0\n14.2 0 0\n14.1 0.1 0\n14.3 0 0\n",
     "lines 3 and 5 both give the frequency 14.1 MHz: give each frequency once"},
    {"# kHz S RI R 50\n14200 0 0\n! the same in other words\n14.2e3 0.1 0\n",
     "lines 2 and 4 both give the frequency 14.2 MHz: give each frequency once"},
    {"# MHz S RI R 50\n-1 0 0\n", "line 2: the frequency is negative"},
    {"14 0 0\n# MHz S RI R 50\n", "line 2: the option line must come before the data"},
    {"# MHz S RI R 50\n14 1 0\n", "no frequency point has a finite impedance"},
    {"# MHz Y RI R 50\n14 0 0\n", "no frequency point has a finite impedance"},
    {"# MHz S RI R 50\n14 0x10 0\n", "line 2: \"0x10\" is not a number"},
    {"# MHz S RI R 50\n14 nan 0\n", "line 2: \"nan\" is not a finite number"},
    {"! only comments\n\n", "no frequency points"},
};

TEST(TouchstoneMalformed, RefusedWithTheLine) {
  for (const Malformed& m : MALFORMED_TOUCHSTONE) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(parse_touchstone(m.text).error, m.error);
  }
}

constexpr Malformed MALFORMED_CSV[] = {
    {"MHz,R,X\n14,25\n", "line 2: expected 3 fields (frequency,R,X), found 2"},
    {"MHz,R,X\n14,25,-10,3\n", "line 2: expected 3 fields (frequency,R,X), found 4"},
    {"MHz,R,X\n\n14,25,-10\n14.1,,3\n", "line 4: \"\" is not a number"},
    {"MHz,R,X\n14,25,-10\n13,25,-10\n14,26,-9\n",
     "lines 2 and 4 both give the frequency 14 MHz: give each frequency once"},
    {"14,25,-10\n14,26,-9\n",
     "lines 1 and 2 both give the frequency 14 MHz: give each frequency once"},
    {"14,25\n", "line 1: expected 3 fields (frequency,R,X), found 2"},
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

// A file that is read: its points and the warnings it gives.
struct Readable {
  const char* name;
  std::string text;
  std::vector<AntennaPoint> points;
  std::vector<std::string> warnings = {};
};

void expect_read(const AntennaLoad& load, const Readable& r) {
  ASSERT_TRUE(load.ok()) << load.error;
  EXPECT_EQ(load.warnings, r.warnings);
  ASSERT_EQ(load.table.points().size(), r.points.size());
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    SCOPED_TRACE(i);
    const AntennaPoint& got = load.table.points()[i];
    EXPECT_NEAR(got.frequency_mhz, r.points[i].frequency_mhz, 1e-12);
    EXPECT_NEAR(got.impedance.real(), r.points[i].impedance.real(), 1e-9);
    EXPECT_NEAR(got.impedance.imag(), r.points[i].impedance.imag(), 1e-9);
  }
}

const std::string UNCALIBRATED =
    ": a sign of an uncalibrated analyzer (the resistance comes out negative)";

const Readable TOUCHSTONE_READ[] = {
    {"version 2.0",
     "[Version] 2.0\n# MHz S RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 2\n"
     "[Network Data]\n14 0 0\n14.1 0.2 0\n[End]\n",
     {{14.0, {50.0, 0.0}}, {14.1, {75.0, 0.0}}}},
    {"2.0 keywords in any case, [Reference] on the next line, information skipped, "
     "comments everywhere, nothing read after [End]",
     "! made by hand\n[version] 2.0 ! first\n#  mhz  s  ri  r  50\n[NUMBER OF PORTS] 1\n"
     "[Reference]\n75 ! overrides R 50\n[Begin Information]\n anything [at all]\n"
     "[End Information]\n[Matrix Format] Full\n[Number  of Frequencies] 1\n[Network Data]\n"
     "14\t0.2\t0 ! a tab between\n[End]\n14.5 junk\n",
     {{14.0, {112.5, 0.0}}}},
    {"2.0 gives Z in ohms, 1.x normalised",
     "[Version] 2.0\n# MHz Z RI R 50\n[Number of Ports] 1\n[Number of Frequencies] 1\n"
     "[Network Data]\n14 25 -10\n",
     {{14.0, {25.0, -10.0}}}},
    {"a byte order mark, CR LF line ends and a later option line ignored",
     "\xef\xbb\xbf! c\r\n# MHz Z RI R 50\r\n14 0.5 -0.2\r\n# GHz Y MA R 75\r\n14.2 0.5 0\r\n",
     {{14.0, {25.0, -10.0}}, {14.2, {25.0, 0.0}}}},
    {"CR-only line ends",
     "# MHz Z RI R 50\r14 0.5 -0.2\r14.2 0.5 0\r",
     {{14.0, {25.0, -10.0}}, {14.2, {25.0, 0.0}}}},
    {"a row repeated exactly, in other words too, is taken once",
     "# kHz S RI R 50\n14000 0 0\n14000 0 0\n14.2e3 0.2 0\n14200 0.2 0\n",
     {{14.0, {50.0, 0.0}}, {14.2, {75.0, 0.0}}},
     {"line 3: the row repeats line 2 exactly: it is taken once (and 1 more line like it, the "
      "last line 5)"}},
    {"a row at 0 Hz with S11 = 1 is skipped",
     "# Hz S RI R 50\n0 1 0\n14e6 0 0\n",
     {{14.0, {50.0, 0.0}}},
     {"line 2: the value gives no finite impedance; the row is skipped"}},
    {"|S11| above 1, and again",
     "# MHz S MA R 50\n14 1.2 0\n14.1 0.5 0\n14.2 3 0\n14.3 2 0\n",
     {{14.0, {-550.0, 0.0}}, {14.1, {150.0, 0.0}}, {14.2, {-100.0, 0.0}}, {14.3, {-150.0, 0.0}}},
     {"line 2: |S11| is 1.2, above 1" + UNCALIBRATED +
      " (and 2 more lines like it, the last line 5)"}},
    {"a positive magnitude in dB",
     "# MHz S DB R 50\n14 20 0\n",
     {{14.0, {-550.0 / 9.0, 0.0}}},
     {"line 2: |S11| is +20 dB, above 0 dB" + UNCALIBRATED}},
    {"0 dB is an open or a short, not a warning",
     "# MHz S DB R 50\n14 0 90\n",
     {{14.0, {0.0, 50.0}}}},
    {"frequencies out of order, sorted",
     "# MHz Z RI R 50\n14.2 0.5 0\n14 0.5 -0.2\n",
     {{14.0, {25.0, -10.0}}, {14.2, {25.0, 0.0}}},
     {"line 3: the frequency is below the one before it: the rows are sorted by frequency"}},
    {"a negative resistance in Z",
     "# MHz Z RI R 50\n14 -0.1 0\n14.1 0.1 0\n",
     {{14.0, {-5.0, 0.0}}, {14.1, {5.0, 0.0}}},
     {"line 2: the resistance -5 ohms is negative"}},
    {"the longest line",
     "# MHz Z RI R 50\n14 0.5 -0.2" + std::string(MAX_ANTENNA_LINE_BYTES - 11, ' ') + "\n",
     {{14.0, {25.0, -10.0}}}},
};

TEST(TouchstoneRead, VersionsLineEndsAndWarnings) {
  for (const Readable& r : TOUCHSTONE_READ) {
    SCOPED_TRACE(r.name);
    expect_read(parse_touchstone(r.text), r);
  }
}

const Readable CSV_READ[] = {
    {"RFC 4180 quotes",
     "\"Freq, MHz\",\"R\",\"X \"\"ohms\"\"\"\n\"14\", 25 ,\"-10\"\n",
     {{14.0, {25.0, -10.0}}}},
    {"a quoted header over two lines",
     "\"Frequency\n(kHz)\",R,X\n14000,25,-10\n",
     {{14.0, {25.0, -10.0}}}},
    {"Hz named in the header", "Freq(Hz),R,X\n14200000,25,-10\n", {{14.2, {25.0, -10.0}}}},
    {"GHz named in the header", "Frequency [GHz],R,X\n0.0142,25,-10\n", {{14.2, {25.0, -10.0}}}},
    {"a word that holds a unit's letters is not a unit",
     "Hzfreq,R,X\n14.2,25,-10\n",
     {{14.2, {25.0, -10.0}}}},
    {"a byte order mark before the header",
     "\xef\xbb\xbfMHz,R,X\n14,25,-10\n",
     {{14.0, {25.0, -10.0}}}},
    {"CR-only line ends",
     "MHz,R,X\r14,25,-10\r14.2,26,-9\r",
     {{14.0, {25.0, -10.0}}, {14.2, {26.0, -9.0}}}},
    {"frequencies out of order, sorted: the first line out of order named, the rest counted",
     "MHz,R,X\n14.2,25,-10\n14.4,31,-4\n14.0,20,-15\n14.1,22,-12\n13.9,19,-16\n",
     {{13.9, {19.0, -16.0}},
      {14.0, {20.0, -15.0}},
      {14.1, {22.0, -12.0}},
      {14.2, {25.0, -10.0}},
      {14.4, {31.0, -4.0}}},
     {"line 4: the frequency is below the one before it: the rows are sorted by frequency (and 1 "
      "more line like it, the last line 6)"}},
    {"no header row: MHz, R, X, as an analyzer's dump script writes",
     "0.010003,1.72,79.52\n0.010005,1.73,79.6\n",
     {{0.010003, {1.72, 79.52}}, {0.010005, {1.73, 79.6}}},
     {"line 1: no header row: the columns are read as MHz, R, X"}},
    {"no header row and every frequency above 100000: Hz, R, X",
     "\n14200000,25,-10\n14000000,20,-15\n",
     {{14.0, {20.0, -15.0}}, {14.2, {25.0, -10.0}}},
     {"line 2: no header row: the columns are read as Hz, R, X (every frequency is above 100000)",
      "line 3: the frequency is below the one before it: the rows are sorted by frequency"}},
    {"no header row, one frequency at 100000 or below: MHz",
     "100000,25,-10\n200000,25,-10\n",
     {{100000.0, {25.0, -10.0}}, {200000.0, {25.0, -10.0}}},
     {"line 1: no header row: the columns are read as MHz, R, X"}},
    {"a byte order mark before a row without a header",
     "\xef\xbb\xbf"
     "14,25,-10\n",
     {{14.0, {25.0, -10.0}}},
     {"line 1: no header row: the columns are read as MHz, R, X"}},
    {"a negative resistance",
     "MHz,R,X\n14,-3,0\n14.1,-4,0\n",
     {{14.0, {-3.0, 0.0}}, {14.1, {-4.0, 0.0}}},
     {"line 2: the resistance -3 ohms is negative (and 1 more line like it, the last line 3)"}},
};

TEST(CsvRead, QuotesUnitsAndLineEnds) {
  for (const Readable& r : CSV_READ) {
    SCOPED_TRACE(r.name);
    expect_read(parse_antenna_csv(r.text), r);
  }
}

const std::string TOO_LONG = "longer than " + std::to_string(MAX_ANTENNA_LINE_BYTES) +
                             " bytes, more than any antenna file holds";

std::string many_rows(std::size_t count) {
  std::string text = "# Hz Z RI R 50\n";
  for (std::size_t i = 1; i <= count; ++i) text += std::to_string(i) + " 1 0\n";
  return text;
}

// Texts that may hold NUL bytes, hence std::string.
struct Hostile {
  std::string text;
  std::string error;
};

using namespace std::string_literals;

const Hostile HOSTILE_TOUCHSTONE[] = {
    {"# GHz S RI R 50\n1e308 0 0\n", "line 2: the frequency 1e308 is beyond any finite frequency"},
    {"# MHz S RI R 50\n14 1e999 0\n", "line 2: \"1e999\" is not a finite number"},
    {"# MHz S RI R 50\n14 0 -inf\n", "line 2: \"-inf\" is not a finite number"},
    {"# MHz S RI R 50\n14 0 0\x01\n", "line 2: \"0\\x01\" is not a number"},
    {"# MHz S RI R 50\n1\0004 0 0\n"s, "line 2: \"1\\x004\" is not a number"},
    {"# MHz S RI R 50 \xff\n", "line 1: unknown option field \"\\xff\""},
    {"# MHz S RI R 50\n" + std::string(MAX_ANTENNA_LINE_BYTES + 1, ' ') + "\n",
     "line 2: " + TOO_LONG},
    {std::string(3 * MAX_ANTENNA_LINE_BYTES, '\0'), "line 1: " + TOO_LONG},
    {many_rows(MAX_ANTENNA_POINTS + 1), "line " + std::to_string(MAX_ANTENNA_POINTS + 2) +
                                            ": more than " + std::to_string(MAX_ANTENNA_POINTS) +
                                            " frequency points"},
    {"[Version] 2.1\n", "line 1: Touchstone version \"2.1\" is not read; versions 1.x and 2.0 are"},
    {"# MHz\n[Version] 2.0\n", "line 2: [Version] must come first in the file"},
    {"[Number of Ports] 1\n",
     "line 1: the keyword [Number of Ports] belongs to Touchstone 2.0, whose files start with "
     "[Version] 2.0"},
    {"[Version] 2.0\n# MHz\n[Number of Ports] 2\n",
     "line 3: the file describes 2 ports; an antenna's file describes one"},
    {"[Version] 2.0\n# MHz\n[Number of Ports] 1\n[Two-Port Data Order] 12_21\n",
     "line 4: the keyword [Two-Port Data Order] belongs to files of more than one port"},
    {"[Version] 2.0\n[Colour] red\n", "line 2: unknown keyword [Colour]"},
    {"[Version] 2.0\n[Reference] 0\n",
     "line 2: [Reference] must give one reference resistance above 0"},
    {"[Version] 2.0\n[Number of Frequencies] 1000000\n",
     "line 2: the file has 1000000 frequencies, more than the " +
         std::to_string(MAX_ANTENNA_POINTS) + " that are read"},
    {"[Version] 2.0\n# MHz\n[Number of Ports] 1\n[Network Data]\n",
     "line 4: [Network Data] needs [Number of Ports] and [Number of Frequencies] before it"},
    {"[Version] 2.0\n# MHz\n[Number of Ports] 1\n[Number of Frequencies] 1\n14 0 0\n",
     "line 5: data before [Network Data]"},
    {"[Version] 2.0\n# MHz\n[Number of Ports] 1\n[Number of Frequencies] 2\n[Network Data]\n14 0 "
     "0\n",
     "[Number of Frequencies] gives 2, but the file holds 1"},
    {"[Version] 2.0\n# MHz\n", "a Touchstone 2.0 file needs [Network Data] before its data"},
    {"[Version] 2.0\n[Begin Information]\n",
     "line 2: [Begin Information] has no [End Information]"},
};

TEST(TouchstoneHostile, RefusedWithTheLine) {
  for (const Hostile& m : HOSTILE_TOUCHSTONE) {
    SCOPED_TRACE(m.text.substr(0, 80));
    EXPECT_EQ(parse_touchstone(m.text).error, m.error);
  }
}

const Hostile HOSTILE_CSV[] = {
    {"MHz,R,X\n14,inf,0\n", "line 2: \"inf\" is not a finite number"},
    {"MHz,R,X\n14,1e400,0\n", "line 2: \"1e400\" is not a finite number"},
    {"GHz,R,X\n1e308,25,0\n", "line 2: the frequency 1e308 is beyond any finite frequency"},
    {"MHz,R,X\n14,2\0005,0\n"s, "line 2: \"2\\x005\" is not a number"},
    {"MHz,R,X\n14,\"25,-10\n", "line 2: field 2 has no closing quote"},
    {"MHz,R,X\n14,\"25\"x,-10\n", "line 2: field 2 goes on after its closing quote"},
    {"MHz,R,X\n14,2\"5,-10\n" + std::string(400 * 12, '\n'),
     "line 2: field 2 holds a quote but does not start with one"},
    {"MHz,R,X\n14,\"" + std::string(MAX_ANTENNA_LINE_BYTES, '\n') + "\",0\n",
     "line 2: a quoted field runs on past " + std::to_string(MAX_ANTENNA_LINE_BYTES) + " bytes"},
    {"MHz,R,X\n14,25," + std::string(MAX_ANTENNA_LINE_BYTES, '0') + "\n", "line 2: " + TOO_LONG},
};

TEST(CsvHostile, RefusedWithTheLine) {
  for (const Hostile& m : HOSTILE_CSV) {
    SCOPED_TRACE(m.text.substr(0, 80));
    EXPECT_EQ(parse_antenna_csv(m.text).error, m.error);
  }
}

TEST(AntennaFileErrors, DevicesAndFolders) {
  EXPECT_EQ(load_antenna_file(FIXTURES).error, "cannot read " + FIXTURES + ": Is a directory");
  EXPECT_EQ(load_antenna_file("/dev/zero").error, "/dev/zero: line 1: " + TOO_LONG);
  EXPECT_EQ(load_antenna_file("/dev/null").error, "/dev/null: no frequency points");
}

TEST(AntennaTableInterpolation, FiniteBetweenExtremeValues) {
  const double big = std::numeric_limits<double>::max();
  const AntennaTable table({{1.0, {big, -big}}, {2.0, {-big, big}}, {3.0, {big, big}}});
  for (const double f : {1.25, 1.5, 1.75, 2.5}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(std::isfinite(table.at(f).real()));
    EXPECT_TRUE(std::isfinite(table.at(f).imag()));
  }
  EXPECT_EQ(table.at(2.5).imag(), big);
}

std::vector<std::string> all_lines(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line) == LineReader::Status::Line) lines.emplace_back(line);
  return lines;
}

// A file read in pieces gives the lines that the same bytes in memory give,
// wherever the seams between pieces fall: in a CR LF, just after a CR, in
// the byte order mark.
TEST(LineReaderPieces, SeamsChangeNoLine) {
  const std::string filler(MAX_ANTENNA_LINE_BYTES - 1, 'x');
  for (const std::string& text : {
           filler + "\r\nb\r\rc\n\nd",
           filler + "\r" + filler + "\r\n" + filler + "\n\r",
           "\xef\xbb\xbf" + filler + "\r\n\r\n",
           std::string("\xef\xbb"),
       }) {
    SCOPED_TRACE(text.size());
    LineReader memory(text);
    const std::vector<std::string> expected = all_lines(memory);
    for (std::size_t extra = 0; extra < 8; ++extra) {
      const int fd = ::memfd_create("lines", MFD_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
      LineReader file(fd, MAX_ANTENNA_LINE_BYTES + 2 + extra);
      EXPECT_EQ(all_lines(file), expected) << "pieces of " << MAX_ANTENNA_LINE_BYTES + 2 + extra;
      ::close(fd);
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune
