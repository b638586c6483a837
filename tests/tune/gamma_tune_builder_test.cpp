// gamma_tune as a builder uses it at the antenna: the design from the
// antenna file, corrections from what an analyzer reads at the gamma's
// input, the coaxial capacitor, and lengths in the builder's unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/tune_report.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;
using Json = nlohmann::json;

// The engine's inch, 2.54 cm in single precision.
constexpr double ENGINE_CM_PER_INCH = 2.5399999618530273;

std::complex<double> impedance_of(const Json& j) {
  return {j["r_ohm"].get<double>(), j["x_ohm"].get<double>()};
}

double relative_error(std::complex<double> got, std::complex<double> want) {
  return std::abs(got - want) / std::abs(want);
}

// The block of the text report that starts with the line beginning with
// `heading`, up to the blank line after it.
std::string section(const std::string& text, const std::string& heading) {
  const std::size_t start = text.starts_with(heading) ? 0 : text.find("\n" + heading);
  if (start == std::string::npos) return {};
  const std::size_t from = start == 0 ? 0 : start + 1;
  const std::size_t end = text.find("\n\n", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

Json run_json(const std::vector<std::string>& args) {
  const ProgramResult result = run_tune(joined(args, {"--json"}));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return Json::parse(result.out, nullptr, false);
}

// The build as the worked design gives it, to the last bit.
struct WorkedBuild {
  std::string rod_length_in, capacitance_pf;
};

WorkedBuild worked_build() {
  const Json j = run_json(WORKED);
  return {exact(j["as_built"]["rod_length_in"].get<double>()),
          exact(j["as_built"]["capacitance_pf"].get<double>())};
}

std::vector<std::string> built_as(const WorkedBuild& b, std::vector<std::string> more = {}) {
  return joined({"--rod-length", b.rod_length_in, "--capacitance", b.capacitance_pf}, more);
}

const std::string ANTENNA_CSV = FIXTURES + "/antenna.csv";      // 25 - j10 at 14.2 MHz
const std::string ELEMENT_CSV = FIXTURES + "/element_20m.csv";  // 7.28 + j20.90 at 14.2 MHz

// --- The design from the antenna file ---------------------------------------

struct FileDesignCase {
  std::vector<std::string> args;
  int status;
  std::string first_line;  // of standard output
  std::string err;
};

TEST(DesignFromTheFile, ImpedanceAtTheDesignFrequencyAndTheWarning) {
  const std::vector<std::string> sweep = {"--sweep", "14:14.4:0.1"};
  const FileDesignCase cases[] = {
      // Between the file's points, interpolated as the sweep does.
      {joined(replaced(WORKED_GEOMETRY, "--frequency", "14.1"),
              joined(sweep, {"--antenna", ANTENNA_CSV})),
       0,
       "Gamma match at 14.1 MHz: antenna 22.50 -12.50j ohms (from " + ANTENNA_CSV +
           "), feed line 50 ohms",
       ""},
      // Given and within 1 ohm of the file: no word; just beyond: a warning.
      {joined(worked_with("--resistance", "25.9"), joined(sweep, {"--antenna", ANTENNA_CSV})), 0,
       "Gamma match at 14.2 MHz: antenna 25.9 -10j ohms, feed line 50 ohms", ""},
      {joined(worked_with("--reactance", "-11.1"), joined(sweep, {"--antenna", ANTENNA_CSV})), 0,
       "Gamma match at 14.2 MHz: antenna 25 -11.1j ohms, feed line 50 ohms",
       "gamma_tune: warning: the design uses --resistance 25 --reactance -11.1, but " +
           ANTENNA_CSV + " gives 25.00 -10.00j ohms at 14.2 MHz\n"},
      // Given and far from the file: the design uses what was given, and says so.
      {worked(joined(sweep, {"--antenna", ELEMENT_CSV})), 0,
       "Gamma match at 14.2 MHz: antenna 25 -10j ohms, feed line 50 ohms",
       "gamma_tune: warning: the design uses --resistance 25 --reactance -10, but " + ELEMENT_CSV +
           " gives 7.28 +20.90j ohms at 14.2 MHz\n"},
      {joined(replaced(WORKED_GEOMETRY, "--frequency", "14.5"),
              {"--sweep", "14:14.4:0.1", "--antenna", ANTENNA_CSV}),
       2, "",
       "gamma_tune: --frequency 14.5 MHz lies outside " + ANTENNA_CSV +
           ", which covers 14 to 14.4 MHz\n"},
      // Outside the file with R + jX given: they are used, and a warning
      // says where the file stops.
      {joined(worked_with("--frequency", "14.5"),
              {"--sweep", "14:14.4:0.1", "--antenna", ANTENNA_CSV}),
       0, "Gamma match at 14.5 MHz: antenna 25 -10j ohms, feed line 50 ohms",
       "gamma_tune: warning: --frequency 14.5 MHz lies outside " + ANTENNA_CSV +
           ", which covers 14 to 14.4 MHz: the design and the match as built use --resistance 25 "
           "--reactance -10 there\n"},
      {joined(WORKED_GEOMETRY, joined(sweep, {"--antenna", ELEMENT_CSV})), 2, "",
       "gamma_tune: no gamma match is possible with these parameters (largest feed line "
       "impedance possible is 37.6090 ohms): the element's reactance, +20.90 ohms, is more "
       "inductive than this gamma can take: shorten the element until it is at most -4.15 ohms "
       "at 14.2 MHz, or give --rod-length and --capacitance\n"},
      {joined(WORKED_GEOMETRY, {"--resistance", "25"}), 2, "",
       "gamma_tune: --resistance needs --reactance: the antenna impedance is given whole or not "
       "at all\n"},
      {WORKED_GEOMETRY, 2, "",
       "gamma_tune: --resistance and --reactance are required without --antenna, --measured, "
       "--measured-file or the element to NEC-2 (--element-length, --element-taper or "
       "--nec-base)\n"},
  };
  for (const FileDesignCase& c : cases) {
    SCOPED_TRACE(c.err.empty() ? c.first_line : c.err);
    const ProgramResult result = run_tune(c.args);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), c.first_line);
  }
}

// A design frequency the file does not reach, with R + jX given: the match
// as built is on that R + jX, not on the file's nearest end (which the
// sample dipole gives as 53.39 -j49.41 at 13.9 MHz), in the text and the JSON.
TEST(FileDesigns, BeyondTheFileTheGivenImpedanceStands) {
  const std::vector<std::string> args =
      joined(worked_with("--frequency", "13"), {"--antenna", TUNE_SAMPLES "/dipole_20m.s1p"});
  const ProgramResult text = run_tune(args);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("  Antenna impedance (ohms)                            25.00 -10.00j\n"
                          "  Rod section impedance (ohms)                        50.00 +70.84j\n"),
            std::string::npos)
      << text.out;
  const ProgramResult json = run_tune(joined(args, {"--json"}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  EXPECT_EQ(json.err, text.err);
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["as_built"]["antenna_impedance"]["r_ohm"], 25.0);
  EXPECT_EQ(j["as_built"]["antenna_impedance"]["x_ohm"], -10.0);
  EXPECT_EQ(j["inputs"]["impedance_source"], "given");
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_EQ("gamma_tune: warning: " + j["warnings"][0].get<std::string>() + "\n", text.err);
  EXPECT_NE(text.err.find("which covers 13.9 to 14.45 MHz"), std::string::npos) << text.err;
}

// The design from the file is the design of the impedance it gives at the
// design frequency, and the as-built figures are those of the file's
// antenna there, which the sweep's own row repeats.
TEST(DesignFromTheFile, SameAsTypedAndTheAsBuiltAgreesWithTheSweep) {
  const std::vector<std::string> at_14_1 = replaced(WORKED_GEOMETRY, "--frequency", "14.1");
  const ProgramResult from_file =
      run_tune(joined(at_14_1, {"--sweep", "14:14.4:0.1", "--antenna", ANTENNA_CSV}));
  const ProgramResult typed =
      run_tune(joined(at_14_1, {"--resistance", "22.5", "--reactance", "-12.5"}));
  ASSERT_EQ(from_file.exit_status, 0) << from_file.err;
  EXPECT_NE(section(from_file.out, "Design\n"), "");
  EXPECT_EQ(section(from_file.out, "Design\n"), section(typed.out, "Design\n"));

  const ProgramResult warned =
      run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", ELEMENT_CSV, "--json"}));
  EXPECT_EQ(warned.exit_status, 0);
  EXPECT_TRUE(warned.err.starts_with("gamma_tune: warning: ")) << warned.err;
  const Json j = Json::parse(warned.out);
  EXPECT_EQ(j["inputs"]["impedance_source"], "given");
  EXPECT_EQ(impedance_of(j["as_built"]["antenna_impedance"]), std::complex<double>(7.28, 20.9));
  const Json& row = j["sweep"]["points"][2];
  EXPECT_EQ(row["frequency_mhz"], 14.2);
  EXPECT_EQ(j["as_built"]["swr"], row["swr"]);
  EXPECT_GT(row["swr"].get<double>(), 5.0);
}

// --- Corrections from a reading at the gamma's input -------------------------

// End to end: the worked build on other elements, read at the gamma's input
// as an analyzer would read it, is run back to the element, whose own design
// is the correction.
TEST(CorrectionFromAReading, RoundTripThroughTheProgram) {
  const WorkedBuild b = worked_build();
  const std::complex<double> elements[] = {
      {22.0, -15.0}, {30.0, 5.0}, {18.0, -30.0}, {25.0, -10.0}};
  for (const std::complex<double> element : elements) {
    SCOPED_TRACE(::testing::Message() << element);
    const std::vector<std::string> typed = replaced(
        worked_with("--resistance", exact(element.real())), "--reactance", exact(element.imag()));
    const Json forward = run_json(joined(typed, built_as(b)));
    const std::complex<double> reading = impedance_of(forward["as_built"]["input_impedance"]);
    const Json back = run_json(
        joined(WORKED_GEOMETRY,
               built_as(b, {"--measured", exact(reading.real()) + "," + exact(reading.imag())})));
    const Json& correction = back["correction"];
    EXPECT_EQ(back["inputs"]["impedance_source"], "reading");
    EXPECT_LT(relative_error(impedance_of(correction["antenna_impedance"]), element), 1e-9);
    EXPECT_LT(relative_error(impedance_of(back["as_built"]["input_impedance"]), reading), 1e-9);
    const Json direct = run_json(typed);
    EXPECT_EQ(correction["design"]["rod_length_in"], direct["design"]["rod_length_in"]);
    EXPECT_EQ(correction["design"]["capacitance_pf"], direct["design"]["capacitance_pf"]);
    EXPECT_EQ(correction["rod_length_in"], direct["as_built"]["rod_length_in"]);
  }
}

// The builder's instruction for the worked build on a 22 - j10 element, in
// inches and in centimetres, as the text report gives it.
TEST(CorrectionFromAReading, InstructionInTheBuildersUnit) {
  const WorkedBuild b = worked_build();
  const Json forward = run_json(joined(replaced(WORKED, "--resistance", "22"), built_as(b)));
  const std::complex<double> reading = impedance_of(forward["as_built"]["input_impedance"]);
  const std::string measured = exact(reading.real()) + "," + exact(reading.imag());
  struct Case {
    std::vector<std::string> unit;
    std::string rod_length;
    std::string block;
  };
  const Case cases[] = {
      {{},
       b.rod_length_in,
       "Correction for the reading 55.94 -3.24j ohms at 14.2 MHz\n"
       "  Antenna impedance behind the reading (ohms)         22.00 -10.00j\n"
       "  Gamma length needed (in)                            29.69\n"
       "  Gamma capacitor needed (pF)                        169.32\n"
       "  Move the strap 1.99 in towards the feed point (rod 29.69 in).\n"
       "  Set the capacitor to 169.32 pF (11.10 pF more than built).\n"},
      {{"--unit", "cm"},
       exact(std::stod(b.rod_length_in) * ENGINE_CM_PER_INCH),
       "Correction for the reading 55.94 -3.24j ohms at 14.2 MHz\n"
       "  Antenna impedance behind the reading (ohms)         22.00 -10.00j\n"
       "  Gamma length needed (cm)                            75.41\n"
       "  Gamma capacitor needed (pF)                        169.32\n"
       "  Move the strap 5.04 cm towards the feed point (rod 75.41 cm).\n"
       "  Set the capacitor to 169.32 pF (11.10 pF more than built).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rod_length);
    const ProgramResult result = run_tune(
        joined(WORKED_GEOMETRY, joined(c.unit, {"--rod-length", c.rod_length, "--capacitance",
                                                b.capacitance_pf, "--measured", measured})));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(section(result.out, "Correction for"), c.block) << result.out;
  }
}

// A reading no antenna gives through a sound gamma (nearly all reflected,
// as an open or a short is) says so before the correction's instruction,
// in the report and in a warning; a plausible reading does not.
TEST(CorrectionFromAReading, ReadingsOfABrokenBuildWarnFirst) {
  struct Case {
    const char* reading;
    std::string check;  // empty: none
  };
  const Case cases[] = {
      {"2,300",
       "the reading reflects nearly all the power (SWR 925.04 against 50 ohms), as an open or a "
       "short does, and the antenna behind it would be 0.03 -20.54j ohms"},
      {"17.16,-785.6",
       "the reading reflects nearly all the power (SWR 722.56 against 50 ohms), as an open or a "
       "short does, and the antenna behind it would be 0.04 -14.30j ohms"},
      {"55.94,-3.24", ""},
      {"12,90", ""},  // SWR 17.85, 2.54 ohms behind it: an antenna can read so
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    const ProgramResult result =
        run_tune(joined(WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22",
                                          "--measured", c.reading}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::size_t check = result.out.find(
        "  Before changing anything, check the strap, the capacitor and the connector:\n    ");
    if (c.check.empty()) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(check, std::string::npos) << result.out;
      continue;
    }
    EXPECT_EQ(result.err,
              "gamma_tune: warning: check the strap, the capacitor and the connector before "
              "following the correction: " +
                  c.check + "\n");
    ASSERT_NE(check, std::string::npos) << result.out;
    EXPECT_LT(check, result.out.find("  Move the strap ")) << result.out;
    const ProgramResult json =
        run_tune(joined(WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22",
                                          "--measured", c.reading, "--json"}));
    EXPECT_EQ(nlohmann::json::parse(json.out)["correction"]["reading_check"], c.check);
  }
  // An antenna of under an ohm behind a reading the line takes is no
  // element either.
  EXPECT_EQ(reading_check({40.0, 5.0}, {0.5, 3.0}, 50.0),
            "the antenna behind it would be 0.50 +3.00j ohms, less resistance than any "
            "element's (under 1 ohm)");
}

TEST(CorrectionFromAReading, ReadingsNoAntennaExplainsAndMalformedOnesAreRefused) {
  const std::vector<std::string> built = {"--rod-length", "31.67", "--capacitance", "158.22"};
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {joined(built, {"--measured", "0,5"}),
       "gamma_tune: --measured: the reading 0.00 +5.00j ohms has no resistance: no antenna "
       "explains "
       "it\n"},
      {joined(built, {"--measured", "-3,2"}),
       "gamma_tune: --measured: the reading -3.00 +2.00j ohms would need a negative antenna "
       "resistance\n"},
      // Explained by an antenna whose resistance single precision holds as 0.
      {joined(built, {"--measured", "1e-300,5"}),
       "gamma_tune: the reading, run back to the antenna, gives 0.00 +175.14j ohms at 14.2 MHz: "
       "the design needs a resistance above 0 ohms and both parts finite in single precision\n"},
      {joined(built, {"--measured", "1e-300,5", "--resistance", "25", "--reactance", "-10"}),
       "gamma_tune: the reading, run back to the antenna, gives 0.00 +175.14j ohms at 14.2 MHz: "
       "the design needs a resistance above 0 ohms and both parts finite in single precision\n"},
      {joined(built, {"--measured", "35,2,3"}),
       "gamma_tune: --measured 35,2,3: expected R,X in ohms, such as 31.5,-12.2\n"},
      {joined(built, {"--measured", "inf,0"}),
       "gamma_tune: --measured inf,0: expected R,X in ohms, such as 31.5,-12.2\n"},
      {{"--measured", "35,2", "--capacitance", "158.22"},
       "gamma_tune: --measured requires --rod-length\n"},
      {joined(built, {"--measured", "35,2", "--sweep", "14:14.4:0.1", "--antenna", ANTENNA_CSV}),
       "gamma_tune: --antenna excludes --measured\n"},
      // The file of readings is an input like the antenna file: no output replaces it.
      {joined(built,
              {"--sweep", "14:14.4:0.1", "--measured-file", ANTENNA_CSV, "--csv", ANTENNA_CSV}),
       "gamma_tune: --csv " + ANTENNA_CSV + " would replace the input --measured-file " +
           ANTENNA_CSV + ": name another file for the output\n"},
  };
  for (const auto& [more, err] : cases) {
    SCOPED_TRACE(err);
    const ProgramResult result = run_tune(joined(WORKED_GEOMETRY, more));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
  }
}

// Scratch files of readings, removed at the end.
class ReadingsFile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : paths_) std::filesystem::remove(path);
  }
  std::string write(const std::string& name, const std::string& contents) {
    paths_.push_back(temp_path(name));
    std::ofstream(paths_.back(), std::ios::binary) << contents;
    return paths_.back();
  }
  std::vector<std::string> paths_;
};

// The worked build on the antenna of antenna.csv, read across the band at
// the gamma's input (the sweep's input impedance, written as an analyzer's
// CSV file), designed for 14.1 MHz: run back, the readings give the antenna
// at every frequency, and the correction is the design that antenna has.
TEST_F(ReadingsFile, EveryReadingRunBackAndTheCorrectedSweep) {
  const WorkedBuild b = worked_build();
  const std::string sweep_csv = write("sweep.csv", "");
  const ProgramResult swept = run_tune(worked(
      built_as(b, {"--sweep", "14:14.4:0.02", "--antenna", ANTENNA_CSV, "--csv", sweep_csv})));
  ASSERT_EQ(swept.exit_status, 0) << swept.err;
  std::istringstream rows(read_all(sweep_csv));
  std::string line;
  std::getline(rows, line);  // the header
  std::string readings = "MHz,R,X\n";
  std::vector<std::complex<double>> antenna;
  while (std::getline(rows, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_GE(fields.size(), 5u) << line;
    readings += fields[0] + "," + fields[3] + "," + fields[4] + "\n";
    antenna.emplace_back(std::stod(fields[1]), std::stod(fields[2]));
  }
  ASSERT_EQ(antenna.size(), 21u);
  const std::string readings_csv = write("readings.csv", readings);
  const std::string svg = write("corrected.svg", "");

  const Json j = run_json(joined(
      replaced(WORKED_GEOMETRY, "--frequency", "14.1"),
      built_as(b, {"--sweep", "14:14.4:0.02", "--measured-file", readings_csv, "--svg", svg})));
  EXPECT_NE(read_all(svg).find("the corrected build; antenna impedance behind the readings in " +
                               readings_csv),
            std::string::npos);
  const Json& correction = j["correction"];
  EXPECT_EQ(correction["readings_file"], readings_csv);
  EXPECT_LT(relative_error(impedance_of(correction["antenna_impedance"]), {22.5, -12.5}), 1e-9);
  const Json direct = run_json(joined(replaced(WORKED_GEOMETRY, "--frequency", "14.1"),
                                      {"--resistance", "22.5", "--reactance", "-12.5"}));
  EXPECT_EQ(correction["design"]["rod_length_in"], direct["design"]["rod_length_in"]);
  EXPECT_EQ(correction["design"]["capacitance_pf"], direct["design"]["capacitance_pf"]);
  EXPECT_EQ(correction["strap_move"], "towards_feed");

  const Json& each = correction["each_reading"];
  const Json& points = j["sweep"]["points"];
  ASSERT_EQ(each.size(), antenna.size());
  ASSERT_EQ(points.size(), antenna.size());
  for (std::size_t i = 0; i < antenna.size(); ++i) {
    SCOPED_TRACE(points[i]["frequency_mhz"].get<double>());
    EXPECT_EQ(each[i]["frequency_mhz"], points[i]["frequency_mhz"]);
    EXPECT_LT(relative_error(impedance_of(each[i]["antenna_impedance"]), antenna[i]), 1e-9);
    EXPECT_LT(relative_error(impedance_of(points[i]["antenna_impedance"]), antenna[i]), 1e-9);
  }
  EXPECT_EQ(j["sweep"]["antenna_source"], "readings");
  EXPECT_EQ(j["sweep"]["corrected_build"], true);
  EXPECT_EQ(j["sweep"]["rod_length_in"], correction["rod_length_in"]);
  EXPECT_LT(points[5]["swr"].get<double>(), 1.001);  // 14.1 MHz, matched by the correction
}

TEST_F(ReadingsFile, AReadingNoAntennaExplainsNamesItsFrequency) {
  const std::string readings = write("bad_readings.csv", "MHz,R,X\n14,40,5\n14.2,0,5\n14.4,40,5\n");
  const ProgramResult result =
      run_tune(joined(WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22",
                                        "--sweep", "14:14.4:0.1", "--measured-file", readings}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err,
            "gamma_tune: " + readings +
                ": at 14.2 MHz: the reading 0.00 +5.00j ohms has no resistance: no antenna "
                "explains it\n");
  EXPECT_EQ(result.out, "");
}

// --- The coaxial capacitor ----------------------------------------------------

struct CoaxCase {
  std::vector<std::string> args;
  std::string block;  // of the text report
  std::string err;
};

// The worked design at 1500 W, in figures worked by hand from
// C = 2 pi e0 er L / ln(b / a) and E = V / (a / 2 ln(b / a)).
TEST(CoaxialCapacitor, LengthFieldAndMargin) {
  const std::vector<std::string> at_1500_w = worked({"--power", "1500"});
  const CoaxCase cases[] = {
      {joined(at_1500_w, {"--capacitor-tube", "0.3125", "--dielectric", "ptfe"}),
       "Coaxial capacitor of 158.22 pF: inner conductor 0.25 in, tube bore 0.3125 in, ptfe (er "
       "2.1)\n"
       "  Rod inside the tube (in)                            11.90\n"
       "  Capacitance per in (pF)                            13.298\n"
       "At 1500 W, 548.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.774\n"
       "  Breakdown field (kV/mm)                            19.700\n"
       "  Margin                                              25.44\n",
       ""},
      {joined(at_1500_w, {"--capacitor-tube", "0.28", "--dielectric", "air"}),
       "Coaxial capacitor of 158.22 pF: inner conductor 0.25 in, tube bore 0.28 in, air (er "
       "1.00058986)\n"
       "  Rod inside the tube (in)                            12.68\n"
       "  Capacitance per in (pF)                            12.476\n"
       "At 1500 W, 548.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           1.525\n"
       "  Breakdown field (kV/mm)                             3.000\n"
       "  Margin                                               1.97\n"
       "   *** The margin is below 2: use a wider tube or a stronger dielectric\n",
       "gamma_tune: warning: the coaxial capacitor's breakdown margin is 1.97, below 2: use a "
       "wider tube or a stronger dielectric\n"},
      {joined(at_1500_w,
              {"--capacitor-tube", "0.5", "--capacitor-rod", "0.375", "--dielectric", "ptfe"}),
       "Coaxial capacitor of 158.22 pF: inner conductor 0.375 in, tube bore 0.5 in, ptfe (er 2.1)\n"
       "  Rod inside the tube (in)                            15.34\n"
       "  Capacitance per in (pF)                            10.315\n"
       "At 1500 W, 548.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.400\n"
       "  Breakdown field (kV/mm)                            19.700\n"
       "  Margin                                              49.19\n",
       ""},
      // A reading asks for another capacitor: the coaxial one is built for it, at the
      // voltage of the corrected build (matched: 5.48 A through 66.19 ohms).
      {joined(WORKED_GEOMETRY,
              {"--rod-length", "31.67", "--capacitance", "158.22", "--measured", "55.94,-3.24",
               "--power", "1500", "--capacitor-tube", "0.3125", "--dielectric", "ptfe"}),
       "Coaxial capacitor of 169.33 pF (corrected): inner conductor 0.25 in, tube bore 0.3125 in, "
       "ptfe (er 2.1)\n"
       "  Rod inside the tube (in)                            12.73\n"
       "  Capacitance per in (pF)                            13.298\n"
       "At 1500 W, 512.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.724\n"
       "  Breakdown field (kV/mm)                            19.700\n"
       "  Margin                                              27.22\n",
       ""},
      // Air in a wide tube: more rod inside the tube than the gamma rod has.
      {joined(at_1500_w, {"--capacitor-tube", "0.375", "--dielectric", "air"}),
       "Coaxial capacitor of 158.22 pF: inner conductor 0.25 in, tube bore 0.375 in, air (er "
       "1.00058986)\n"
       "  Rod inside the tube (in)                            45.37\n"
       "  Capacitance per in (pF)                             3.487\n"
       "   *** Longer than the gamma rod (31.67 in): use a narrower tube or a dielectric of higher "
       "permittivity\n"
       "At 1500 W, 548.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.426\n"
       "  Breakdown field (kV/mm)                             3.000\n"
       "  Margin                                               7.04\n",
       ""},
      {joined(at_1500_w, {"--capacitor-tube", "0.3125", "--permittivity", "4"}),
       "Coaxial capacitor of 158.22 pF: inner conductor 0.25 in, tube bore 0.3125 in, custom (er "
       "4)\n"
       "  Rod inside the tube (in)                             6.25\n"
       "  Capacitance per in (pF)                            25.330\n"
       "At 1500 W, 548.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.774\n"
       "  Breakdown field (kV/mm)                           unknown for a dielectric given by "
       "permittivity\n",
       ""},
  };
  for (const CoaxCase& c : cases) {
    SCOPED_TRACE(c.block.substr(0, c.block.find('\n')));
    const ProgramResult result = run_tune(c.args);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(section(result.out, "Coaxial capacitor"), c.block) << result.out;
  }
}

TEST(CoaxialCapacitor, ImpossibleBuildsAreRefused) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--capacitor-tube", "0.25", "--dielectric", "ptfe"},
       "gamma_tune: --capacitor-tube 0.25 in: the capacitor tube's inside diameter must be larger "
       "than the rod inside it\n"},
      {{"--capacitor-tube", "0.3"},
       "gamma_tune: --capacitor-tube needs --dielectric or --permittivity\n"},
      {{"--capacitor-tube", "0.3", "--dielectric", "glass"},
       "gamma_tune: --dielectric must be air, ptfe or polyethylene, not glass\n"},
      {{"--capacitor-tube", "0.3", "--permittivity", "0.5"},
       "gamma_tune: --permittivity must be a finite number of 1 or more, not 0.5\n"},
      {{"--capacitor-tube", "0.3", "--permittivity", "2", "--dielectric", "air"},
       "gamma_tune: --permittivity excludes --dielectric\n"},
      {{"--capacitor-rod", "0.2"}, "gamma_tune: --capacitor-rod requires --capacitor-tube\n"},
      {{"--capacitor-tube", "0", "--dielectric", "air"},
       "gamma_tune: --capacitor-tube must be a finite number above 0 (inches), not 0\n"},
  };
  for (const auto& [more, err] : cases) {
    SCOPED_TRACE(err);
    const ProgramResult result = run_tune(worked(more));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
  }
}

// --- Lengths in the builder's unit --------------------------------------------

TEST(LengthUnits, RodLengthGivenAndReportedInTheUnit) {
  const std::vector<std::string> in_cm = {"--unit",        "cm",    "--rod-length", "80.45",
                                          "--capacitance", "158.22"};
  const ProgramResult text = run_tune(worked(in_cm));
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("\nD = 0.5 cm, d = 0.25 cm, S = 3 cm\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nAs built: rod length 80.45 cm (given), capacitor 158.22 pF (given)\n"),
            std::string::npos)
      << text.out;
  const Json j = run_json(worked(in_cm));
  EXPECT_EQ(j["inputs"]["length_unit"], "cm");
  EXPECT_EQ(j["as_built"]["rod_length_in"].get<double>(), 80.45 / ENGINE_CM_PER_INCH);
  // The same rod given in inches is the same build.
  const Json inches = run_json(
      worked({"--rod-length", exact(80.45 / ENGINE_CM_PER_INCH), "--capacitance", "158.22"}));
  EXPECT_EQ(j["as_built"]["swr"], inches["as_built"]["swr"]);
}

// D, d and S in millimetres give the design they give in inches, with the
// gamma length in millimetres beside the engine's inches and centimetres.
TEST(LengthUnits, DesignInMillimetres) {
  const std::vector<std::string> in_mm = {"--unit",         "mm",   "--element-diameter", "12.7",
                                          "--rod-diameter", "6.35", "--spacing",          "76.2"};
  std::vector<std::string> args = WORKED;
  for (std::size_t i = 0; i < in_mm.size(); i += 2) args = replaced(args, in_mm[i], in_mm[i + 1]);
  args = joined(args, {"--unit", "mm"});
  const ProgramResult text = run_tune(args);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("\n  Gamma length (cm)                                   80.45\n"
                          "  Gamma length (mm)                                   804.5\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nAs built: rod length 804.5 mm (designed)"), std::string::npos);
}

TEST(LengthUnits, OutOfRangeLengthsNameTheUnit) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--unit", "m", "--rod-length", "0"},
       "gamma_tune: --rod-length must be a finite number above 0 (metres), not 0\n"},
      {{"--unit", "mm", "--capacitor-tube", "-8", "--dielectric", "ptfe"},
       "gamma_tune: --capacitor-tube must be a finite number above 0 (millimetres), not -8\n"},
      {{"--unit", "ft"}, "gamma_tune: --unit must be in, cm, mm or m, not ft\n"},
  };
  for (const auto& [more, err] : cases) {
    SCOPED_TRACE(err);
    const ProgramResult result = run_tune(worked(more));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, err);
  }
}

// --- The manual page's examples -------------------------------------------------

// The gamma_tune commands of the page's EXAMPLES, one list of words each, as
// a reader would type them: roff escapes undone, continued lines joined.
std::vector<std::vector<std::string>> manual_page_examples() {
  const std::string page = read_all(GAMMA_TUNE_MANUAL);
  const std::size_t start = page.find("\n.SH EXAMPLES\n");
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::istringstream lines(page.substr(start, end == std::string::npos ? end : end - start));
  std::vector<std::vector<std::string>> commands;
  std::string command;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".EX" || line == ".EE") {
      inside = line == ".EX";
      if (!inside && command.starts_with("gamma_tune ")) {
        std::istringstream words(command);
        commands.emplace_back();
        for (std::string word; words >> word;) commands.back().push_back(word);
      }
      command.clear();
      continue;
    }
    if (!inside) continue;
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char escape = line[++i];
        if (escape == '-') text += '-';
        if (escape == 'e') text += '\\';
        if (escape == 'f') ++i;  // \fB, \fR: the font alone
        continue;
      }
      text += line[i];
    }
    if (text.ends_with('\\')) text.back() = ' ';
    command += text;
  }
  return commands;
}

bool has_word(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Each example of the design from a file, a correction, the coaxial
// capacitor and the units runs as the page writes it (the sample files
// taken from the source tree) and gives the figures the page quotes.
TEST(ManualPage, BuilderExamplesGiveTheFiguresThePageQuotes) {
  const std::string installed = "/usr/share/doc/gamma-match/examples/";
  struct Expected {
    const char* option;  // the example is the first with these options
    bool without_resistance;
    std::vector<std::string> lines;
  };
  const Expected expected[] = {
      {"--antenna",
       true,
       {"Gamma match at 14.2 MHz: antenna 59.31 -21.28j ohms (from " + installed +
        "dipole_20m.s1p), feed line 50 ohms\n"}},
      {"--measured",
       true,
       {"  Antenna impedance behind the reading (ohms)         22.00 -10.00j\n",
        "  Move the strap 1.98 in towards the feed point (rod 29.69 in).\n",
        "  Set the capacitor to 169.33 pF (11.11 pF more than built).\n"}},
      {"--measured-file",
       true,
       {"Gamma match at 14.2 MHz: antenna 61.34 -11.43j ohms (behind the readings in " + installed +
            "gamma_input_20m.csv), feed line 50 ohms\n",
        "  Move the strap 1.71 in away from the feed point (rod 48.14 in).\n",
        "  Set the capacitor to 94.88 pF (2.92 pF more than built).\n",
        "Corrected build: rod length 48.14 in, capacitor 94.88 pF\n"}},
      {"--cable",
       true,
       {"  Reading at the analyzer (ohms)                      44.83 +4.20j\n",
        "  At the gamma (ohms)                                 46.51 -7.24j\n",
        "  Move the strap 1.71 in away from the feed point (rod 48.14 in).\n",
        "  Set the capacitor to 94.88 pF (2.92 pF more than built).\n"}},
      {"--band",
       true,
       {"  Rod length (in)                                     46.43              48.37\n",
        "  Capacitor (pF)                                      91.96              86.77\n",
        "  Worst-case SWR                                       1.30               1.26\n",
        "  SWR at 14.35 MHz                                     1.21               1.26\n",
        "  Best:  rod 48.37 in, 86.77 pF, SWR 1.26\n"}},
      {"--capacitor-tube",
       false,
       {"  Rod inside the tube (in)                            11.90\n",
        "  Capacitance per in (pF)                            13.298\n",
        "  Peak field at the inner conductor (kV/mm)           0.774\n",
        "  Margin                                              25.44\n"}},
      {"--omega",
       false,
       {"  Series capacitor (pF)                              317.86\n",
        "  Shunt capacitor (pF)                               185.72\n",
        "  Series capacitor current (A RMS)                     7.11\n",
        "  Shunt capacitor voltage (V RMS)                     273.9 (387.3 V peak)\n",
        "  Shortest rod, capacitors at most 500 pF (in)        17.30 (series 500.00 pF, shunt "
        "337.59 pF)\n"}},
      {"--omega",
       true,
       {"  Input impedance (ohms)                50.00 +0.00j     45.30 -2.23j\n",
        "  SWR (against 50 ohms)                         1.00             1.12\n",
        "NEC-2 refinement of the omega at 14.2 MHz, the strap fixed at 40.00 in: 6 nec2c runs\n",
        "  Model                                   121.59      165.14\n",
        "  NEC-2 raw (R = 50)                      126.26      162.28       49.99 +0.00j     "
        "1.00\n",
        "  NEC-2 corrected (R x AGT = 50)          127.02      175.95       50.61 -2.89j     "
        "1.06\n",
        "  Model's error (pF)                       -4.67       +2.87\n",
        "  Model's error (%)                         -3.7        +1.8\n"}},
      {"--shunt-capacitance",
       false,
       {"  Antenna impedance behind the reading (ohms)         30.38 -5.83j\n",
        "  Set the series capacitor to 345.43 pF (45.43 pF more than built).\n",
        "  Set the shunt capacitor to 237.21 pF (37.21 pF more than built).\n"}},
      {"--t-match",
       false,
       {"As built: rod length 64.39 in each side (designed), capacitors 388.00 pF each "
        "(designed)\n",
        "  Balanced input impedance (ohms)                    200.00 +0.00j\n",
        "  Current in each capacitor (A RMS)                    2.74\n"}},
      {"--tower-height",
       true,
       {"  Strap height (in)                                  946.66 (58.4 % of the tower)\n",
        "  Capacitor voltage (V RMS)                          1868.5 (2642.5 V peak)\n"}},
      {"--tower-height --nec-refine",
       true,
       {"  NEC-2's input impedance, as built (ohms)            62.82 +17.38j\n",
        "NEC-2 refinement of the feed at 1.83 MHz: 8 nec2c runs (at most 16)\n",
        "  Model                                              846.21          300.76\n"
        "  NEC-2                                              784.32          315.03\n"
        "  Tower model's spread                           16 wires: 793.91 in, 311.15 pF (+1.2 %, "
        "-1.2 %)\n"
        "  Model's error                                  +61.89 in (+7.9 %), -14.27 pF (-4.5 %)\n"
        "  NEC-2's input impedance, refined (ohms)             50.00 +0.00j\n"
        "  NEC-2's SWR, refined (against 50 ohms)               1.00\n",
        "  Capacitor voltage (V RMS)                          1512.1 (2138.4 V peak)\n"}},
      {"--unit",
       false,
       {"  Gamma length (mm)                                   804.5\n",
        "As built: rod length 810.0 mm (given), capacitor 158.22 pF (given)\n"}},
  };
  const std::vector<std::vector<std::string>> examples = manual_page_examples();
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.option);
    const auto example = std::find_if(examples.begin(), examples.end(), [&e](const auto& words) {
      std::istringstream options(e.option);  // every option it names
      for (std::string option; options >> option;) {
        if (!has_word(words, option)) return false;
      }
      return has_word(words, "--resistance") != e.without_resistance;
    });
    ASSERT_NE(example, examples.end());
    std::vector<std::string> args(example->begin() + 1, example->end());
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string& arg = args[i];
      if (arg.starts_with(installed)) arg = TUNE_SAMPLES "/" + arg.substr(installed.size());
      if (i > 0 && args[i - 1] == "--tuning-chart") arg = temp_path(arg);  // not in the cwd
    }
    const ProgramResult result = run_tune(args);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i - 1] == "--tuning-chart") {
        EXPECT_TRUE(read_all(args[i]).starts_with("<?xml")) << args[i];
        std::filesystem::remove(args[i]);
      }
    }
    for (std::string line : e.lines) {
      const std::size_t at = line.find(installed);
      if (at != std::string::npos) line.replace(at, installed.size(), TUNE_SAMPLES "/");
      EXPECT_NE(result.out.find(line), std::string::npos) << line << "in\n" << result.out;
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune
