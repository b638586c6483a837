// gamma_tune with NEC-2 end to end: the real program running the real
// nec2c, and stand-in scripts for the failures nec2c cannot give on demand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/text/text_fields.h"
#include "support/program.h"
#include "support/scratch_dir.h"
#include "tune_program.h"
#include "xml_check.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::InputMode;
using gamma_match::testing::ProgramResult;
using gamma_match::testing::PtySession;
using gamma_match::testing::RunOptions;

const std::string NEC_FIXTURES = std::string(TUNE_FIXTURES) + "/nec";
const std::string YAGI = NEC_FIXTURES + "/yagi28.nec";

// The 20 m dipole: 384.43 in of 1 in tube, a 0.375 in rod at 6 in.
const std::vector<std::string> DIPOLE = {
    "--frequency",    "14.2",  "--line",    "50", "--element-diameter", "1",
    "--rod-diameter", "0.375", "--spacing", "6",  "--element-length",   "384.43"};

// The two-element 28 MHz Yagi's driver, tag 2 of its deck.
const std::vector<std::string> YAGI_DRIVER = {
    "--frequency", "28", "--line",     "50", "--element-diameter", "0.5", "--rod-diameter", "0.375",
    "--spacing",   "4",  "--nec-base", YAGI, "--driven-tag",       "2"};

// gamma_tune run in a folder, where relative names mean what they say.
ProgramResult run_tune_in(const std::string& folder, const std::vector<std::string>& args) {
  RunOptions options;
  options.program = "/bin/sh";
  options.args =
      joined({"-c", "cd '" + folder + "' && exec '" GAMMA_TUNE_BINARY "' \"$@\"", "sh"}, args);
  return gamma_match::testing::run_program("", InputMode::File, options);
}

// The report from its NEC-2 part on.
std::string nec_part(const std::string& out) {
  const std::size_t at = out.find("\nNEC-2 model: ");
  return at == std::string::npos ? std::string() : out.substr(at + 1);
}

// A straight element NEC-2 knows by its length that no gamma of the
// geometry matches is told the lengths, shorter and longer, at which one
// does; at each the design matches, a hundredth of an inch nearer the
// given length on the shorter side it does not.
TEST(NecNoMatch, AnElementIsToldTheLengthsToCutItTo) {
  const auto element = [](const char* length) {
    return std::vector<std::string>{"--frequency",        "14.2", "--line",           "600",
                                    "--element-diameter", "1",    "--rod-diameter",   "0.375",
                                    "--spacing",          "6",    "--element-length", length};
  };
  const ProgramResult refused = run_tune(element("420"));
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_EQ(refused.err,
            "gamma_tune: no gamma match is possible with these parameters (largest feed line "
            "impedance possible is 497.4083 ohms): NEC-2's bare element is matched at 14.2 MHz "
            "cut to 375.13 in (44.87 in shorter) or lengthened to 443.33 in (23.33 in longer): "
            "change the element so, or give --rod-length and --capacitance\n");
  for (const auto& [length, status] :
       {std::pair{"375.13", 0}, std::pair{"375.14", 2}, std::pair{"443.33", 0}}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(run_tune(element(length)).exit_status, status);
  }
}

struct Report {
  const char* name;
  std::vector<std::string> args;
  const char* nec_part;
};

TEST(NecReports, TheNecPartOfTheTextReport) {
  const Report reports[] = {
      {"the element's own impedance", DIPOLE,
       "NEC-2 model: straight element 384.43 in long, 1 in in diameter, centre-fed, in free "
       "space\n"
       "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"},
      {"the match as built", joined(DIPOLE, {"--nec-verify"}),
       "NEC-2 model: straight element 384.43 in long, 1 in in diameter, centre-fed, in free "
       "space\n"
       "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"
       "\n"
       "NEC-2 check of the match as built at 14.2 MHz: rod 48.54 in, capacitor 79.45 pF\n"
       "                                               model            NEC-2\n"
       "  Input impedance (ohms)                50.00 +0.00j     52.10 -1.70j\n"
       "  SWR (against 50 ohms)                         1.00             1.05\n"
       "  Average gain test (AGT)                                      0.9430\n"
       "  R x AGT (ohms)                                                49.13\n"
       "  SWR with R x AGT                                               1.04\n"},
      {"the same element in centimetres",
       {"--frequency", "14.2", "--line", "50", "--element-diameter", "2.54", "--rod-diameter",
        "0.9525", "--spacing", "15.24", "--element-length", "976.4522", "--unit", "cm",
        "--nec-verify"},
       "NEC-2 model: straight element 976.452 cm long, 2.54 cm in diameter, centre-fed, in free "
       "space\n"
       "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"
       "\n"
       "NEC-2 check of the match as built at 14.2 MHz: rod 123.30 cm, capacitor 79.45 pF\n"
       "                                               model            NEC-2\n"
       "  Input impedance (ohms)                50.00 +0.00j     52.10 -1.70j\n"
       "  SWR (against 50 ohms)                         1.00             1.05\n"
       "  Average gain test (AGT)                                      0.9430\n"
       "  R x AGT (ohms)                                                49.13\n"
       "  SWR with R x AGT                                               1.04\n"},
      {"over ground the average gain is no test",
       joined(DIPOLE,
              {"--height", "400", "--nec-verify", "--rod-length", "49.3", "--capacitance", "75.5"}),
       "NEC-2 model: straight element 384.43 in long, 1 in in diameter, centre-fed, at 400 in "
       "over average ground (relative permittivity 13, 0.005 S/m)\n"
       "  Bare element at 14.2 MHz (ohms)      62.67 -38.62j\n"
       "\n"
       "NEC-2 check of the match as built at 14.2 MHz: rod 49.30 in, capacitor 75.50 pF\n"
       "                                               model            NEC-2\n"
       "  Input impedance (ohms)                51.42 +2.57j     49.98 -0.06j\n"
       "  SWR (against 50 ohms)                         1.06             1.00\n"
       "  Average gain test (AGT)                         no test over ground\n"},
      {"the Yagi's driver refined in its array", joined(YAGI_DRIVER, {"--nec-refine"}),
       "NEC-2 model: wire 2 of " TUNE_FIXTURES "/nec/yagi28.nec, in free space\n"
       "  Bare element at 28 MHz (ohms)        30.06 -24.95j\n"
       "\n"
       "NEC-2 refinement at 28 MHz: 11 nec2c runs\n"
       "                                      rod (in)  capacitor (pF) NEC-2 input (ohms)  "
       "its SWR\n"
       "  Model                                  15.69           60.84\n"
       "  NEC-2 raw (R = 50)                     17.90           40.29       50.00 +0.00j     "
       "1.00\n"
       "  NEC-2 corrected (R x AGT = 50)         18.34           39.15       53.04 +0.01j     "
       "1.06\n"
       "    its input with R x AGT                                           50.00 +0.01j     "
       "1.00\n"
       "    its average gain test (AGT)         0.9428\n"
       "  Spread over the modelling variants\n"
       "    raw                                +/-0.36         +/-2.30\n"
       "    corrected                          +/-0.04         +/-3.11\n"
       "  S/4 segments\n"
       "    raw                                  18.02           40.26\n"
       "    corrected                            18.33           39.48\n"
       "  feed wire of the rod's diameter\n"
       "    raw                                  17.53           37.99\n"
       "    corrected                            18.36           36.03\n"
       "  feed wire in two more segments\n"
       "    raw                                  17.91           40.33\n"
       "    corrected                            18.30           39.31\n"},
      {"a base deck of GE 0 with a GN card is over ground, as nec2c solves it",
       {"--frequency", "28", "--line", "50", "--element-diameter", "0.5", "--rod-diameter", "0.375",
        "--spacing", "4", "--nec-base", NEC_FIXTURES + "/yagi28_ge0_gn2.nec", "--driven-tag", "2",
        "--nec-verify", "--nec-refine"},
       "NEC-2 model: wire 2 of " TUNE_FIXTURES "/nec/yagi28_ge0_gn2.nec, over the deck's ground\n"
       "  Bare element at 28 MHz (ohms)        31.77 -24.27j\n"
       "\n"
       "NEC-2 check of the match as built at 28 MHz: rod 15.99 in, capacitor 61.20 pF\n"
       "                                               model            NEC-2\n"
       "  Input impedance (ohms)                50.00 +0.00j    38.15 +27.53j\n"
       "  SWR (against 50 ohms)                         1.00             1.96\n"
       "  Average gain test (AGT)                         no test over ground\n"
       "\n"
       "NEC-2 refinement at 28 MHz: 8 nec2c runs\n"
       "                                      rod (in)  capacitor (pF) NEC-2 input (ohms)  "
       "its SWR\n"
       "  Model                                  15.99           61.20\n"
       "  NEC-2 raw (R = 50)                     17.89           41.17       49.99 +0.00j     "
       "1.00\n"
       "  Spread over the modelling variants\n"
       "    raw                                +/-0.37         +/-2.37\n"
       "  S/4 segments\n"
       "    raw                                  18.02           41.13\n"
       "  feed wire of the rod's diameter\n"
       "    raw                                  17.52           38.80\n"
       "  feed wire in two more segments\n"
       "    raw                                  17.90           41.21\n"},
      {"the 2 m element of S 30 mm, its segments fitted to the wires; the S/4 variant named",
       {"--frequency", "146", "--line", "50", "--element-diameter", "10", "--rod-diameter", "6",
        "--spacing", "30", "--element-length", "980", "--unit", "mm", "--nec-refine"},
       "NEC-2 model: straight element 980 mm long, 10 mm in diameter, centre-fed, in free space\n"
       "  Bare element at 146 MHz (ohms)       77.58 +13.74j\n"
       "\n"
       "NEC-2 refinement at 146 MHz: 10 nec2c runs\n"
       "                                      rod (mm)  capacitor (pF) NEC-2 input (ohms)  "
       "its SWR\n"
       "  Model                                  194.2            8.07\n"
       "  NEC-2 raw (R = 50)                     164.4           10.09       50.00 +0.00j     "
       "1.00\n"
       "  NEC-2 corrected (R x AGT = 50)         165.4           10.05       50.72 +0.00j     "
       "1.01\n"
       "    its input with R x AGT                                           50.00 +0.00j     "
       "1.00\n"
       "    its average gain test (AGT)         0.9858\n"
       "  NEC-2 near its limits, solved with NEC-2's extended thin-wire kernel at segments of "
       "2.00 radii, near its limit of 2\n"
       "    model's build                        194.2            8.07\n"
       "    NEC-2's build (corrected)            165.4           10.05\n"
       "    model less NEC-2                   +17.4 %         -19.7 %\n"
       "    check, S/2 segments                 +0.2 %          +1.0 %\n"
       "  The check holds NEC-2's build to 2 % and 3 %: cut NEC-2's (the rod 165.1 mm to 165.7 "
       "mm, the capacitor 9.95 to 10.15 pF)\n"
       "  Spread over the modelling variants\n"
       "    raw                                +/-13.9         +/-2.05\n"
       "    corrected                           +/-0.4         +/-2.39\n"
       "  feed wire of the rod's diameter\n"
       "    raw                                  150.5            8.04\n"
       "    corrected                            165.0            7.66\n"
       "  S/4 segments: not in the spread, its segments, fitted to the wires' radii, would be the "
       "baseline's\n"
       "  feed wire in two more segments: not in the spread, its segments, fitted to the wires' "
       "radii, would be the baseline's\n"},
      {"the capacitor inside the rod, the tube itself, refined",
       joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe", "--capacitor-position",
                       "inside", "--capacitor-tube-outside", "1", "--nec-refine"}),
       "NEC-2 model: straight element 384.43 in long, 1 in in diameter, centre-fed, in free "
       "space; the capacitor inside the rod, its tube 18.5587 in from the feed end, modelled as "
       "itself, 1 in outside\n"
       "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"
       "\n"
       "NEC-2 refinement at 14.2 MHz: 20 nec2c runs\n"
       "                                      rod (in)  capacitor (pF) NEC-2 input (ohms)  "
       "its SWR\n"
       "  Model                                  48.54           79.45\n"
       "  NEC-2 raw (R = 50)                     51.77           58.98       50.00 +0.00j     "
       "1.00\n"
       "  NEC-2 corrected (R x AGT = 50)         53.71           56.97       54.54 +0.00j     "
       "1.09\n"
       "    its input with R x AGT                                           50.00 +0.00j     "
       "1.00\n"
       "    its average gain test (AGT)         0.9168\n"
       "  Capacitor's tube (in)                  13.07  sized for the corrected capacitor, 2 "
       "refinements\n"
       "    rod inside it, raw                   13.78\n"
       "    rod inside it, corrected             13.31\n"
       "  Spread over the modelling variants\n"
       "    raw                                +/-0.17         +/-0.39\n"
       "    corrected                          +/-0.01         +/-0.19\n"
       "  S/4 segments\n"
       "    raw                                  51.87           58.85\n"
       "    corrected                            53.69           56.95\n"
       "  feed wire in two more segments\n"
       "    raw                                  51.94           58.59\n"
       "    corrected                            53.70           56.78\n"
       "  feed wire of the rod's diameter: not in the spread, NEC-2 gives it an average gain "
       "test outside 0.8 to 1.25\n"},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.name);
    const ProgramResult result = run_tune(r.args);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(nec_part(result.out), r.nec_part);
  }
}

// The capacitor inside the rod, its tube as itself: without a tube's
// length the refinement sizes the tube for its capacitor, run again at
// the tube its answer needs; a given tube is held, and one too short for
// the refined capacitor, or for the capacitor as built that NEC-2 checks,
// is said, the run going on.
TEST(NecReports, TheCapacitorsTubeIsSizedForTheRefinedCapacitorOrChecked) {
  const std::vector<std::string> inside =
      joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe", "--capacitor-position",
                      "inside", "--capacitor-tube-outside", "1"});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* rows;  // the tube's, from the refinement's table
    const char* err;
    bool holds;
  };
  const Case cases[] = {
      {"sized", joined(inside, {"--nec-refine"}),
       "  Capacitor's tube (in)                  13.07  sized for the corrected capacitor, 2 "
       "refinements\n"
       "    rod inside it, raw                   13.78\n"
       "    rod inside it, corrected             13.31\n",
       "", true},
      {"given, long enough", joined(inside, {"--nec-refine", "--capacitor-tube-length", "14"}),
       "  Capacitor's tube (in)                  14.00  as given\n", "", true},
      {"given, too short for the refined capacitor",
       joined(inside, {"--nec-refine", "--capacitor-tube-length", "12.15"}),
       "  Capacitor's tube (in)                  12.15  as given: too short for the refined "
       "capacitor\n"
       "    rod inside it, raw                   13.80\n"
       "    rod inside it, corrected             13.34\n",
       "gamma_tune: warning: the refined capacitor needs 13.3407 in of rod inside its tube, more "
       "than --capacitor-tube-length 12.15 in holds: lengthen the tube, or refine without "
       "--capacitor-tube-length to size it\n",
       false},
      {"given, too short for the capacitor as built",
       joined(inside, {"--nec-verify", "--capacitor-tube-length", "10"}), nullptr,
       "gamma_tune: warning: --capacitor-tube-length 10 in is shorter than the rod inside the "
       "tube that the capacitor as built needs, 18.5587 in: NEC-2 models the match with the tube "
       "as given\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult text = run_tune(c.args);
    EXPECT_EQ(text.exit_status, 0);
    EXPECT_EQ(text.err, c.err);
    if (c.rows != nullptr) {
      EXPECT_NE(text.out.find("    its average gain test (AGT)         0.9"), std::string::npos);
      EXPECT_NE(text.out.find(c.rows), std::string::npos) << text.out;
    } else {
      EXPECT_EQ(text.out.find("Capacitor's tube"), std::string::npos) << text.out;
    }
    const ProgramResult json = run_tune(joined(c.args, {"--json"}));
    ASSERT_EQ(json.exit_status, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    const auto& tube =
        j["nec"]["refine"].is_null() ? j["nec"]["refine"] : j["nec"]["refine"]["capacitor_tube"];
    if (c.rows == nullptr) {
      EXPECT_TRUE(tube.is_null());
      continue;
    }
    EXPECT_EQ(tube["holds"].get<bool>(), c.holds);
    EXPECT_EQ(tube["given"].get<bool>(), std::string(c.name).starts_with("given"));
  }
}

// The design takes NEC-2's impedance for the element, and says so when the
// user's own differs by more than an ohm.
TEST(NecReports, NecsImpedanceTakesThePlaceOfTheUsers) {
  struct Case {
    std::vector<std::string> given;
    const char* err;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--resistance", "65.6", "--reactance", "-28.5"}, ""},
      {{"--resistance", "25", "--reactance", "-10"},
       "gamma_tune: warning: the design uses NEC-2's 65.10 -29.28j ohms for the element at 14.2 "
       "MHz, not --resistance 25 --reactance -10\n"},
      {{"--resistance", "65.1", "--reactance", "-31"},
       "gamma_tune: warning: the design uses NEC-2's 65.10 -29.28j ohms for the element at 14.2 "
       "MHz, not --resistance 65.1 --reactance -31\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const ProgramResult result = run_tune(joined(DIPOLE, c.given));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(result.out.starts_with(
        "Gamma match at 14.2 MHz: antenna 65.10 -29.28j ohms (NEC-2's bare element), feed line "
        "50 ohms\n"))
        << result.out;
    EXPECT_NE(result.out.find("  Gamma length (inches)                               48.54\n"),
              std::string::npos);
  }
}

// The model's D and the base deck's wire are one element: a warning when
// they differ.
TEST(NecReports, ABaseDeckOfAnotherDiameterIsNamed) {
  std::vector<std::string> args = YAGI_DRIVER;
  args[std::find(args.begin(), args.end(), "--element-diameter") - args.begin() + 1] = "0.75";
  const ProgramResult result = run_tune(args);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err,
            "gamma_tune: warning: the model uses --element-diameter 0.75 in, but NEC-2 takes the "
            "base deck's 0.5 in\n");
  EXPECT_NE(result.out.find("  Bare element at 28 MHz (ohms)        30.06 -24.95j\n"),
            std::string::npos);
  EXPECT_EQ(run_tune(YAGI_DRIVER).err, "");
}

// The refinement's figures, held to the first careful run: 0.05 in and
// 0.5 pF.
TEST(NecReports, TheRefinedMatchInJson) {
  const ProgramResult result = run_tune(joined(DIPOLE, {"--nec-verify", "--nec-refine", "--json"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto j = nlohmann::json::parse(result.out);
  EXPECT_TRUE(j["inputs"]["resistance_ohm"].is_null());  // not given
  EXPECT_EQ(j["inputs"]["impedance_source"], "nec2c");
  EXPECT_DOUBLE_EQ(j["design_impedance"]["r_ohm"].get<double>(), 65.102);
  const auto& nec = j["nec"];
  EXPECT_EQ(nec["element"]["ground"], "free_space");
  EXPECT_TRUE(nec["element"]["driven_tag"].is_null());
  EXPECT_DOUBLE_EQ(nec["bare_element"]["input_impedance"]["x_ohm"].get<double>(), -29.278);
  EXPECT_NEAR(nec["verify"]["nec"]["average_gain"].get<double>(), 0.9430, 5e-5);
  EXPECT_NEAR(nec["verify"]["model"]["swr"].get<double>(), 1.0, 1e-3);
  const auto& refine = nec["refine"];
  EXPECT_LE(refine["runs"].get<int>(), nec::MAX_REFINE_RUNS + 1);
  EXPECT_EQ(refine["model"]["rod_length_in"].get<double>(), 48.544468);
  EXPECT_NEAR(refine["raw"]["rod_length_in"].get<double>(), 47.746, 0.05);
  EXPECT_NEAR(refine["raw"]["capacitance_pf"].get<double>(), 81.957, 0.5);
  EXPECT_NEAR(refine["raw"]["nec"]["input_impedance"]["r_ohm"].get<double>(), 50.0, 0.1);
  EXPECT_NEAR(refine["corrected"]["rod_length_in"].get<double>(), 48.899, 0.05);
  EXPECT_NEAR(refine["corrected"]["capacitance_pf"].get<double>(), 79.752, 0.5);
  EXPECT_NEAR(refine["corrected"]["nec"]["corrected_resistance_ohm"].get<double>(), 50.0, 0.1);
  EXPECT_EQ(refine["variants"].size(), 2u);
  ASSERT_EQ(refine["not_cut"].size(), 1u);
  EXPECT_EQ(refine["not_cut"][0]["reason"],
            "NEC-2 gives it an average gain test outside 0.8 to 1.25");
  EXPECT_TRUE(j["sweep"].is_null());
}

// A sweep with the element: NEC-2's match beside the model's, the model on
// NEC-2's bare element at each frequency, in every output.
class NecSweep : public gamma_match::testing::ScratchDir {};

TEST_F(NecSweep, NecsCurveBesideTheModelsInEveryOutput) {
  const std::string csv = path("sweep.csv");
  const std::string svg = path("swr.svg");
  const std::string deck = path("dipole.nec");
  const std::string smith = path("smith.svg");
  const std::string rx = path("rx.svg");
  const std::vector<std::string> args =
      joined(DIPOLE, {"--sweep", "14:14.35:0.05", "--csv", csv, "--svg", svg, "--smith", smith,
                      "--rx-plot", rx, "--nec-deck", deck});
  const ProgramResult text = run_tune(args);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  for (const char* line :
       {"Antenna impedance from NEC-2's bare element at each frequency; NEC-2's match beside the "
        "model's\n",
        "           MHz  antenna R  antenna X    input R    input X        SWR    NEC-2 R    NEC-2 "
        "X  NEC-2 SWR\n",
        "         14.00      62.17     -42.70      46.68       6.13       1.16      44.52       "
        "2.13 "
        "      1.13\n",
        "         14.20      65.10     -29.28      50.00       0.00       1.00      52.10      "
        "-1.70 "
        "      1.05\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line;
  }

  std::istringstream rows(read_file(csv));
  std::string row;
  std::getline(rows, row);
  EXPECT_EQ(row,
            "mhz,antenna_r_ohm,antenna_x_ohm,input_r_ohm,input_x_ohm,swr,nec_input_r_ohm,"
            "nec_input_x_ohm,nec_swr,nec_average_gain");
  int count = 0;
  while (std::getline(rows, row)) {
    ++count;
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 9) << row;
  }
  EXPECT_EQ(count, 8);

  for (const std::string& drawn : {svg, smith}) {
    SCOPED_TRACE(drawn);
    const std::string drawing = read_file(drawn);
    EXPECT_EQ(xml_check::problem(drawing), "");
    EXPECT_NE(drawing.find("stroke-dasharray=\"8 4\""), std::string::npos);  // NEC-2's curve
    EXPECT_NE(drawing.find("solid: the model, dashed: NEC-2"), std::string::npos);
  }
  // The R and X plot: NEC-2's input in its own colour beside the model's,
  // and the bare element as the antenna.
  const std::string rx_drawing = read_file(rx);
  EXPECT_EQ(xml_check::problem(rx_drawing), "");
  for (const char* piece :
       {">NEC-2's bare element R</text>", ">NEC-2 input X</text>", ">gamma input R</text>",
        "stroke=\"#8e44ad\" stroke-width=\"2\" points="}) {
    EXPECT_NE(rx_drawing.find(piece), std::string::npos) << piece;
  }

  // The deck written is the one swept: nec2c takes it, over the sweep.
  const std::string written = read_file(deck);
  EXPECT_NE(written.find("CM wire 4: gamma rod\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nFR 0 1 0 0 14 0\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\nFR 0 1 0 0 14.35 0\n"), std::string::npos) << written;
  const auto solved = nec::run_deck(nec::NecProgram{}, written);
  ASSERT_TRUE(solved.ok()) << solved.error().message;
  EXPECT_EQ(solved.value().size(), 8u);
  EXPECT_NEAR(solved.value()[4].input.real(), 52.097, 1e-3);

  const ProgramResult json = run_tune(joined(args, {"--json"}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["sweep"]["antenna_source"], "nec2c");
  ASSERT_EQ(j["sweep"]["points"].size(), 8u);
  EXPECT_DOUBLE_EQ(j["sweep"]["points"][4]["nec"]["input_impedance"]["r_ohm"].get<double>(),
                   52.097);
  EXPECT_DOUBLE_EQ(j["sweep"]["points"][0]["antenna_impedance"]["r_ohm"].get<double>(), 62.175);
}

// NEC-2's bands and lowest SWR, found on its own curve, held against its
// own column of the sweep and written alike in every output.
TEST_F(NecSweep, NecsBandsAndLowestSwrAgreeWithItsColumnEverywhere) {
  const std::string summary = path("summary.csv");
  const std::string svg = path("swr.svg");
  const std::string smith = path("smith.svg");
  // A rod shorter than the design's: both curves dip inside the sweep and
  // NEC-2's differs from the model's.
  const std::vector<std::string> args =
      joined(DIPOLE, {"--rod-length", "46", "--sweep", "13.6:14.8:0.05", "--csv-summary", summary,
                      "--svg", svg, "--smith", smith});
  const ProgramResult text = run_tune(args);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  const ProgramResult json =
      run_tune(joined(DIPOLE, {"--rod-length", "46", "--sweep", "13.6:14.8:0.05", "--json"}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  const auto& n = j["bandwidth"]["nec"];
  ASSERT_TRUE(n.is_object()) << j["bandwidth"];
  const double step = 0.05;

  // NEC-2's own column.
  std::vector<std::pair<double, double>> column;
  for (const auto& p : j["sweep"]["points"]) {
    column.emplace_back(p["frequency_mhz"].get<double>(), p["nec"]["swr"].get<double>());
  }
  ASSERT_EQ(column.size(), 25u);
  const auto lowest = *std::min_element(column.begin(), column.end(),
                                        [](auto a, auto b) { return a.second < b.second; });
  const double minimum = n["minimum_swr"].get<double>();
  const double minimum_mhz = n["minimum_swr_mhz"].get<double>();
  EXPECT_LE(minimum, lowest.second);
  EXPECT_GT(minimum, lowest.second - 0.05);
  EXPECT_LE(std::fabs(minimum_mhz - lowest.first), step) << minimum_mhz;
  EXPECT_NE(minimum_mhz, j["bandwidth"]["minimum_swr_mhz"].get<double>()) << "the model's";
  for (const auto& [name, limit] : {std::pair{"swr_2", 2.0}, std::pair{"swr_1_5", 1.5}}) {
    SCOPED_TRACE(name);
    const auto& band = n[name];
    ASSERT_TRUE(band["found"].get<bool>());
    const double low = band["low_mhz"].get<double>();
    const double high = band["high_mhz"].get<double>();
    for (std::size_t i = 0; i < column.size(); ++i) {
      const auto [f, swr] = column[i];
      if (f > low && f < high) {
        EXPECT_LE(swr, limit) << f;
      } else if (f < low || f > high) {
        EXPECT_GT(swr, limit) << f;
      }
    }
    // Each closed edge lies between the two grid points whose column
    // crosses the limit.
    for (const auto& [at, open] : {std::pair{low, band["low_at_sweep_end"].get<bool>()},
                                   std::pair{high, band["high_at_sweep_end"].get<bool>()}}) {
      if (open) continue;
      const double edge = at;  // a variable of its own, for the lambda to take
      const auto after =
          std::find_if(column.begin(), column.end(), [edge](auto p) { return p.first >= edge; });
      ASSERT_TRUE(after != column.begin() && after != column.end()) << edge;
      const auto before = after - 1;
      EXPECT_TRUE((before->second - limit) * (after->second - limit) <= 0.0) << edge;
    }
  }
  EXPECT_FALSE(n["swr_1_5"]["low_at_sweep_end"].get<bool>()) << "a closed band to hold";

  // The text, the summary and the pictures give the same figures.
  const auto band_cell = [&n](const char* name) {
    const auto& b = n[name];
    const double low = b["low_mhz"].get<double>();
    const double high = b["high_mhz"].get<double>();
    std::string cell = format_text("%10.4f (%.4f to %.4f)", high - low, low, high);
    if (b["low_at_sweep_end"].get<bool>() || b["high_at_sweep_end"].get<bool>()) {
      cell += ", at least: the sweep ends inside the band";
    }
    return cell;
  };
  for (const std::string& line :
       {format_text("  %-47s%s\n", "NEC-2 SWR 2:1 bandwidth (MHz)", band_cell("swr_2").c_str()),
        format_text("  %-47s%s\n", "NEC-2 SWR 1.5:1 bandwidth (MHz)", band_cell("swr_1_5").c_str()),
        format_text("  %-47s%10.2f at %.4f MHz\n", "NEC-2 lowest SWR", minimum, minimum_mhz)}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  std::istringstream rows(read_file(summary));
  std::string header, row;
  std::getline(rows, header);
  std::getline(rows, row);
  const std::vector<std::string_view> names = split_on(header, ',');
  const std::vector<std::string_view> fields = split_on(row, ',');
  ASSERT_EQ(names.size(), fields.size());
  const auto summary_value = [&](std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    EXPECT_TRUE(at != names.end()) << name;
    return at == names.end() ? NAN : *parse_number(fields[at - names.begin()]);
  };
  EXPECT_NEAR(summary_value("nec_minimum_swr"), minimum, 1e-6 * minimum);
  EXPECT_NEAR(summary_value("nec_minimum_swr_mhz"), minimum_mhz, 1e-6 * minimum_mhz);
  EXPECT_NEAR(summary_value("nec_swr_1_5_low_mhz"), n["swr_1_5"]["low_mhz"].get<double>(), 1e-4);
  EXPECT_NEAR(summary_value("nec_swr_1_5_high_mhz"), n["swr_1_5"]["high_mhz"].get<double>(), 1e-4);
  EXPECT_NEAR(summary_value("minimum_swr"), j["bandwidth"]["minimum_swr"].get<double>(), 1e-6);

  const std::string plot = read_file(svg);
  EXPECT_EQ(xml_check::problem(plot), "");
  EXPECT_NE(plot.find(format_text("NEC-2 lowest %.2f at %.4f MHz", minimum, minimum_mhz)),
            std::string::npos);
  EXPECT_NE(
      plot.find(format_text("NEC-2: 2:1 band %.4f to %.4f MHz", n["swr_2"]["low_mhz"].get<double>(),
                            n["swr_2"]["high_mhz"].get<double>())),
      std::string::npos);
  const std::string chart = read_file(smith);
  EXPECT_EQ(xml_check::problem(chart), "");
  for (const char* label : {"NEC-2 13.6 MHz", "NEC-2 14.8 MHz", "NEC-2 design 14.2 MHz"}) {
    EXPECT_NE(chart.find(label), std::string::npos) << label;
  }
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;
};

// Each run refused before any output, with its one line and status.
template <std::size_t N>
void expect_each(const Refusal (&runs)[N]) {
  for (const Refusal& r : runs) {
    SCOPED_TRACE(r.name);
    expect_refused(r.args, r.status, "gamma_tune: " + r.err);
  }
}

TEST(NecRefusals, OneLineAndTheStatusTheManualGives) {
  const std::vector<std::string> design = {"--frequency",        "14.2", "--line",         "50",
                                           "--element-diameter", "1",    "--rod-diameter", "0.375",
                                           "--spacing",          "6"};
  const Refusal refusals[] = {
      {"no element, no impedance", design, 2,
       "--resistance and --reactance are required without --antenna, --measured, "
       "--measured-file or the element to NEC-2 (--element-length, --element-taper or --nec-base)"},
      {"a check without the element",
       joined(design, {"--resistance", "65", "--reactance", "-29", "--nec-verify"}), 2,
       "--nec-verify needs the element: give --element-length, --element-taper or --nec-base"},
      {"a deck without the element",
       joined(design, {"--resistance", "65", "--reactance", "-29", "--nec-deck", "x.nec"}), 2,
       "--nec-deck needs the element: give --element-length, --element-taper or --nec-base"},
      {"a height without the element", joined(design, {"--height", "400"}), 2,
       "--height requires --element-length, --element-taper or --nec-base"},
      {"a ground of no such name", joined(DIPOLE, {"--height", "400", "--ground", "marsh"}), 2,
       "--ground must be free, perfect, average, poor, good, sea, fresh or city, not marsh"},
      {"a permittivity alone", joined(DIPOLE, {"--height", "400", "--ground-permittivity", "13"}),
       2, "--ground-permittivity needs --ground-conductivity"},
      {"a name and constants", joined(DIPOLE, {"--ground", "poor", "--ground-conductivity", "1"}),
       2, "--ground-conductivity excludes --ground"},
      {"a ground under an element with no height", joined(DIPOLE, {"--ground", "poor"}), 2,
       "--ground needs --height: the element would lie on the ground"},
      {"a capacitor position of no such name", joined(DIPOLE, {"--capacitor-position", "outside"}),
       2, "--capacitor-position must be feed, inside or ends, not outside"},
      {"the capacitors at the rods' ends on a gamma",
       joined(DIPOLE, {"--capacitor-position", "ends"}), 2,
       "--capacitor-position ends is the T match's (--t-match): a gamma's capacitor sits on the "
       "feed wire or inside the rod"},
      {"a capacitor inside without its tube", joined(DIPOLE, {"--capacitor-position", "inside"}), 2,
       "--capacitor-position inside needs --capacitor-tube"},
      {"the tube itself with the capacitor on the feed wire",
       joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe",
                       "--capacitor-tube-outside", "1"}),
       2, "--capacitor-tube-outside needs --capacitor-position inside"},
      {"a tube no wider outside than its bore",
       joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe", "--capacitor-position",
                       "inside", "--capacitor-tube-outside", "0.5"}),
       2, "--capacitor-tube-outside 0.5 in must exceed the tube's bore, --capacitor-tube 0.75 in"},
      {"a tube's length with the capacitor on the feed wire",
       joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe",
                       "--capacitor-tube-length", "20"}),
       2, "--capacitor-tube-length needs --capacitor-position inside"},
      {"a tube that leaves no rod to refine",
       joined(DIPOLE, {"--capacitor-tube", "0.75", "--dielectric", "ptfe", "--capacitor-position",
                       "inside", "--capacitor-tube-length", "99", "--nec-refine"}),
       2,
       "the capacitor's tube, 99 in, leaves no rod to refine: the rod must be a segment longer "
       "than the tube, at least 101 in, and end a segment short of the element's end, at most "
       "99.7416 in; make the tube shorter (a narrower bore or a stronger dielectric)"},
      {"a match that would need a rod shorter than the tube",
       {"--frequency",
        "14.2",
        "--line",
        "20",
        "--element-diameter",
        "1",
        "--rod-diameter",
        "0.375",
        "--spacing",
        "6",
        "--element-length",
        "384.43",
        "--capacitor-tube",
        "0.75",
        "--dielectric",
        "ptfe",
        "--capacitor-position",
        "inside",
        "--capacitor-tube-length",
        "45",
        "--nec-refine"},
       2,
       "with the capacitor inside the rod, NEC's match needs a rod shorter than the capacitor's "
       "tube, 45 in: NEC's input resistance is above 20 ohms already for a rod of 47 in, a "
       "segment longer than the tube; make the tube shorter (a narrower bore or a stronger "
       "dielectric) or put the capacitor on the feed wire"},
      {"a strap without the element",
       joined(design, {"--resistance", "65", "--reactance", "-29", "--strap-diameter", "1"}), 2,
       "--strap-diameter needs the element: give --element-length, --element-taper or --nec-base"},
      {"a ground without the element",
       joined(design, {"--resistance", "65", "--reactance", "-29", "--ground", "sea"}), 2,
       "--ground needs the element: give --element-length, --element-taper or --nec-base"},
      {"a base deck without its tag", joined(design, {"--nec-base", YAGI}), 2,
       "--nec-base requires --driven-tag"},
      {"two elements", joined(YAGI_DRIVER, {"--element-length", "190"}), 2,
       "--element-length excludes --nec-base"},
      {"an antenna file and the element",
       joined(DIPOLE, {"--sweep", "14:14.3:0.1", "--antenna", NEC_FIXTURES + "/../antenna.csv"}), 2,
       "--antenna and the element to NEC-2 both give the antenna impedance: use one"},
      {"a reading and the element",
       joined(DIPOLE, {"--measured", "35,12", "--rod-length", "40", "--capacitance", "80"}), 2,
       "--measured and the element to NEC-2 both give the antenna impedance: use one"},
      {"a sweep too long for one run", joined(DIPOLE, {"--sweep", "10:20:0.01"}), 2,
       "--sweep of 1001 frequencies is more than NEC-2 solves in one run here (501): take a "
       "larger STEP"},
      {"a negative element", joined(design, {"--element-length", "-3"}), 2,
       "--element-length must be a finite number above 0 (inches), not -3"},
      {"no such base deck", joined(design, {"--nec-base", "/no/such.nec", "--driven-tag", "2"}), 2,
       "cannot read /no/such.nec: No such file or directory"},
      {"the deck written over the base deck", joined(YAGI_DRIVER, {"--nec-deck", YAGI}), 2,
       "--nec-deck " + YAGI + " would replace the input --nec-base " + YAGI +
           ": name another file for the output"},
      {"no wire of the tag", joined(design, {"--nec-base", YAGI, "--driven-tag", "3"}), 2,
       YAGI + ": no wire of the base deck has the driven tag 3"},
      {"the reflector is not fed", joined(design, {"--nec-base", YAGI, "--driven-tag", "1"}), 2,
       YAGI +
           ": the base deck must feed the driven wire (tag 1) at its centre: a voltage source (EX "
           "0) on the middle one of an odd number of segments"},
      {"a rod longer than the half", joined(DIPOLE, {"--nec-verify", "--rod-length", "200"}), 2,
       "the rod as built, 200 in, does not fit on the element: it must be positive and end half "
       "a segment short of the element's end, at most 191.215 in"},
      {"the same in millimetres",
       {"--frequency", "14.2", "--line", "50", "--element-diameter", "25.4", "--rod-diameter",
        "9.525", "--spacing", "152.4", "--element-length", "9764.522", "--unit", "mm",
        "--nec-verify", "--rod-length", "5000"},
       2,
       "the rod as built, 5000 mm, does not fit on the element: it must be positive and end half "
       "a segment short of the element's end, at most 4856.86 mm"},
      {"the model's own rod too long for a short element",
       {"--frequency", "14.2", "--line", "50", "--element-diameter", "2.54", "--rod-diameter",
        "0.9525", "--spacing", "15.24", "--element-length", "508", "--unit", "cm", "--nec-verify"},
       2,
       "the designed rod, 442.667 cm, does not fit on the element: it must be positive and end "
       "half a segment short of the element's end, at most 251.46 cm"},
      {"a feed wire shorter than two radii",
       joined({"--frequency", "14.2", "--line", "50", "--element-diameter", "3", "--rod-diameter",
               "0.375", "--spacing", "2", "--element-length", "384.43"},
              {"--nec-verify"}),
       2,
       "segments of 1.33333333 wire radii (feed wire, source and series capacitor on its one "
       "segment) are too short for NEC-2's thin-wire model, even with its extended kernel: a "
       "segment must be at least 2 radii of its wire long; widen the spacing or model a thinner "
       "element"},
      {"a bracket that does not close",
       {"--frequency", "14.2", "--line", "5000", "--element-diameter", "1", "--rod-diameter",
        "0.375", "--spacing", "6", "--element-length", "384.43", "--rod-length", "40",
        "--capacitance", "80", "--nec-refine"},
       2,
       "NEC's input resistance does not reach 5000 ohms for any rod from 8.3118 in to 99.7416 in "
       "(0.01 to 0.12 wavelength; the highest seen is 336.1 ohms): no gamma match of this rod and "
       "spacing; try a wider spacing or a thinner rod"},
  };
  expect_each(refusals);
}

// The ground as given: the deck gamma_tune writes holds its card, and
// nec2c run on that deck by itself gives the impedance the report gives.
// Poor ground, sea water, perfect ground and given constants each move
// NEC-2's answer; a base deck's own GN card gives way to the one given.
class NecGround : public gamma_match::testing::ScratchDir {};

TEST_F(NecGround, EachGroundIsTheDecksAndMovesTheAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* card;  // the deck's ground card; empty: none
    const char* described;
  };
  const std::vector<std::string> built = {"--nec-verify",  "--rod-length", "48.54",
                                          "--capacitance", "79.45",        "--json"};
  const std::string deck_ground = NEC_FIXTURES + "/yagi28_ge0_gn2.nec";
  const std::vector<std::string> yagi = {
      "--frequency",    "28",    "--line",        "50",   "--element-diameter", "0.5",
      "--rod-diameter", "0.375", "--spacing",     "4",    "--driven-tag",       "2",
      "--rod-length",   "17.9",  "--capacitance", "40.3", "--nec-verify",       "--json"};
  const Case cases[] = {
      {"free space", joined(DIPOLE, built), "", "in free space"},
      {"average under a height", joined(DIPOLE, joined({"--height", "400"}, built)),
       "GN 2 0 0 0 13 0.005",
       "at 400 in over average ground (relative permittivity 13, 0.005 S/m)"},
      {"poor", joined(DIPOLE, joined({"--height", "400", "--ground", "poor"}, built)),
       "GN 2 0 0 0 13 0.002", "at 400 in over poor ground (relative permittivity 13, 0.002 S/m)"},
      {"sea", joined(DIPOLE, joined({"--height", "400", "--ground", "sea"}, built)),
       "GN 2 0 0 0 81 5", "at 400 in over sea ground (relative permittivity 81, 5 S/m)"},
      {"perfect", joined(DIPOLE, joined({"--height", "400", "--ground", "perfect"}, built)), "GN 1",
       "at 400 in over perfect ground"},
      {"constants given",
       joined(DIPOLE, joined({"--height", "400", "--ground-permittivity", "20",
                              "--ground-conductivity", "0.01"},
                             built)),
       "GN 2 0 0 0 20 0.01", "at 400 in over ground (relative permittivity 20, 0.01 S/m)"},
      {"the base deck's own ground", joined(yagi, {"--nec-base", deck_ground}),
       "GN 2 0 0 0 13 0.005", "over the deck's ground"},
      {"the base deck's ground replaced",
       joined(yagi, {"--nec-base", deck_ground, "--ground", "city"}), "GN 2 0 0 0 5 0.001",
       "over city ground (relative permittivity 5, 0.001 S/m), in place of the deck's ground "
       "card"},
      {"the base deck's ground taken away",
       joined(yagi, {"--nec-base", deck_ground, "--ground", "free"}), "",
       "in free space, in place of the deck's ground card"},
      {"a strap of its own diameter", joined(DIPOLE, joined({"--strap-diameter", "0.125"}, built)),
       "", "in free space; the strap 0.125 in in diameter"},
      {"the capacitor inside the rod",
       joined(DIPOLE, joined({"--capacitor-tube", "0.75", "--dielectric", "ptfe",
                              "--capacitor-position", "inside"},
                             built)),
       "", "in free space; the capacitor inside the rod, its tube 18.5583 in from the feed end"},
      {"a free-space deck raised over perfect ground",
       joined(yagi, {"--nec-base", YAGI, "--height", "400", "--ground", "perfect"}), "GN 1",
       "raised 400 in, over perfect ground"},
  };
  const nec::NecProgram program;
  std::vector<std::complex<double>> inputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck = path(std::string(c.name) + ".nec");
    const ProgramResult result = run_tune(joined(c.args, {"--nec-deck", deck}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const auto j = nlohmann::json::parse(result.out);
    EXPECT_NE(j["nec"]["element"]["description"].get<std::string>().find(c.described),
              std::string::npos)
        << j["nec"]["element"]["description"];
    EXPECT_EQ(j["nec"]["element"]["ground"], std::string(c.card).empty() ? "free_space" : "ground");
    EXPECT_EQ(j["nec"]["element"]["capacitor_inside_tube_in"].is_null(),
              std::string(c.described).find("inside the rod") == std::string::npos);
    const std::string text = read_file(deck);
    const std::size_t gn = text.find("\nGN ");
    if (std::string(c.card).empty()) {
      EXPECT_EQ(gn, std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("\n" + std::string(c.card) + "\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("\nGN ", gn + 1), std::string::npos) << "one ground card: " << text;
    }
    // nec2c on the deck by itself.
    const auto alone = nec::run_deck(program, text);
    ASSERT_TRUE(alone.ok()) << alone.error().message;
    const auto& z = j["nec"]["verify"]["nec"]["input_impedance"];
    EXPECT_NEAR(alone.value().front().input.real(), z["r_ohm"].get<double>(), 1e-9);
    EXPECT_NEAR(alone.value().front().input.imag(), z["x_ohm"].get<double>(), 1e-9);
    inputs.push_back(alone.value().front().input);
  }
  // Every ground of the dipole moves NEC-2's impedance from every other.
  for (std::size_t a = 0; a < 6; ++a) {
    for (std::size_t b = a + 1; b < 6; ++b) {
      EXPECT_GT(std::abs(inputs[a] - inputs[b]), 0.2) << cases[a].name << " / " << cases[b].name;
    }
  }
  EXPECT_GT(std::abs(inputs[6] - inputs[7]), 0.2);
  EXPECT_GT(std::abs(inputs[7] - inputs[8]), 0.2);
  EXPECT_GT(std::abs(inputs[0] - inputs[9]), 0.2);   // the thin strap, in free space
  EXPECT_GT(std::abs(inputs[0] - inputs[10]), 0.2);  // the capacitor inside the rod
}

// The hardware where it sits: the coaxial capacitor inside the rod (its
// rod's diameter along the tube, or the tube itself), a thin strap, and
// the ground under the element.
// Each moves the refined match from where it is without it; the deck that
// gamma_tune writes of the refined rod and capacitor, run through nec2c by
// itself, matches the line, and the same rod and capacitor without the
// hardware do not.
class NecHardware : public gamma_match::testing::ScratchDir {
 protected:
  static std::string exact(double value) { return format_text("%.17g", value); }

  struct Refined {
    double rod = 0.0;
    double pf = 0.0;
    std::optional<double> tube;  // the capacitor's tube, inside the rod
  };

  static Refined refined(const std::vector<std::string>& hardware) {
    const ProgramResult result =
        run_tune(joined(DIPOLE, joined(hardware, {"--nec-refine", "--json"})));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto j = nlohmann::json::parse(result.out);
    const auto& refine = j["nec"]["refine"];
    EXPECT_TRUE(refine["verified"].get<bool>()) << refine["miss"];
    // The tube the refinement's decks held, sized for its capacitor in
    // a refinement or a few, each within the budget and the feed wire's
    // segments' variant beyond it.
    const auto& sized = refine["capacitor_tube"];
    const int rounds = sized.is_null() ? 1 : sized["rounds"].get<int>();
    EXPECT_LE(refine["runs"].get<int>(), (nec::MAX_REFINE_RUNS + 1) * rounds);
    const auto& tube =
        sized.is_null() ? j["nec"]["element"]["capacitor_inside_tube_in"] : sized["length_in"];
    return {refine["raw"]["rod_length_in"].get<double>(),
            refine["raw"]["capacitance_pf"].get<double>(),
            tube.is_null() ? std::nullopt : std::optional(tube.get<double>())};
  }

  // NEC-2's input, by nec2c alone, for the deck gamma_tune writes of this
  // rod and capacitor with this hardware; the report's check says the same.
  std::complex<double> written_deck_input(const std::string& name,
                                          const std::vector<std::string>& hardware,
                                          const Refined& at) {
    const std::string deck = path(name + ".nec");
    std::vector<std::string> args = joined(
        DIPOLE, joined(hardware, {"--rod-length", exact(at.rod), "--capacitance", exact(at.pf),
                                  "--nec-verify", "--json", "--nec-deck", deck}));
    if (at.tube && std::find(hardware.begin(), hardware.end(), "inside") != hardware.end()) {
      args = joined(args, {"--capacitor-tube-length", exact(*at.tube)});
    }
    const ProgramResult result = run_tune(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    const auto alone = nec::run_deck(nec::NecProgram{}, read_file(deck));
    EXPECT_TRUE(alone.ok()) << alone.error().message;
    const std::complex<double> z = alone.value().front().input;
    const auto report = nlohmann::json::parse(result.out);
    const auto& reported = report["nec"]["verify"]["nec"]["input_impedance"];
    EXPECT_NEAR(z.real(), reported["r_ohm"].get<double>(), 1e-9);
    EXPECT_NEAR(z.imag(), reported["x_ohm"].get<double>(), 1e-9);
    return z;
  }
};

TEST_F(NecHardware, EachPieceMovesTheRefinedMatchAsNec2cSays) {
  const std::vector<std::string> coax = {"--capacitor-tube", "0.75", "--dielectric", "ptfe"};
  const std::vector<std::string> inside = joined(coax, {"--capacitor-position", "inside"});
  struct Case {
    const char* name;
    std::vector<std::string> hardware;
    std::vector<std::string> without;
    double rod_moves;  // in, at least
    double pf_moves;
    double ohms_moves = 2.0;  // NEC's input without the piece, from the line's
  };
  const Case cases[] = {
      {"the capacitor inside the rod", inside, coax, 3.0, 20.0},
      // Its load clear of the tube's radius step and the tube sized for
      // the refined capacitor, the tube moves the capacitor by about 1 %.
      {"the tube itself", joined(inside, {"--capacitor-tube-outside", "1"}), inside, 0.2, 0.5, 0.5},
      {"a strap of an eighth of the element", {"--strap-diameter", "0.125"}, {}, 2.0, 2.0},
      {"sea water under the dipole, not poor ground",
       {"--height", "400", "--ground", "sea"},
       {"--height", "400", "--ground", "poor"},
       1.0,
       2.0},
      {"poor ground under it, not free space",
       {"--height", "400", "--ground", "poor"},
       {},
       1.0,
       3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Refined with = refined(c.hardware);
    const Refined without = refined(c.without);
    EXPECT_GE(std::abs(with.rod - without.rod), c.rod_moves) << with.rod << " " << without.rod;
    EXPECT_GE(std::abs(with.pf - without.pf), c.pf_moves) << with.pf << " " << without.pf;
    const std::complex<double> matched = written_deck_input("with", c.hardware, with);
    EXPECT_NEAR(matched.real(), 50.0, 0.05);
    EXPECT_NEAR(matched.imag(), 0.0, 0.05);
    const std::complex<double> moved = written_deck_input("without", c.without, with);
    EXPECT_GT(std::abs(moved - 50.0), c.ohms_moves) << moved;
  }
}

// Stand-ins for nec2c, given the same -i and -o options.
class NecProgramFailures : public gamma_match::testing::ScratchDir {
 protected:
  std::string fake(const std::string& name, const std::string& body) {
    const std::string at = file(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(at.c_str(), 0700);
    return at;
  }
  // Writes a stored output where -o asks ("$2" is -o<path>).
  std::string writes(const std::string& name, const std::string& fixture, int status) {
    return fake(name, "out=${2#-o}\ncp '" + NEC_FIXTURES + "/" + fixture + "' \"$out\"\nexit " +
                          std::to_string(status));
  }
};

TEST_F(NecProgramFailures, EachGetsItsMessageAndStatus) {
  const Refusal failures[] = {
      {"no nec2c on the PATH", joined(DIPOLE, {"--nec2c", "no-such-nec2c"}), 3,
       "no-such-nec2c was not found: install nec2c (Debian: apt install nec2c) or name the "
       "program with --nec2c PROGRAM"},
      {"an error in its output", joined(DIPOLE, {"--nec2c", writes("error", "error.out", 255)}), 3,
       "nec2c stopped with an error: GEOMETRY DATA CARD ERROR / XX   1     2    0.00000    "
       "0.00000    0.00000    0.00000    0.00000    0.00000    0.00000; check the deck (write it "
       "with --nec-deck FILE and open it in a NEC-2 viewer)"},
      {"no impedance line",
       joined(DIPOLE, {"--nec2c", writes("silent", "no_impedance.out", 0), "--nec-verify"}), 3,
       "nec2c's output holds no input impedance: the deck solved no source; check that the source "
       "lies on a wire of the deck"},
      {"a crash", joined(DIPOLE, {"--nec2c", fake("crash", "kill -SEGV $$")}), 3,
       "nec2c was ended by signal 11 (Segmentation fault); run it on the deck by hand to see why"},
      {"a time-out",
       joined(DIPOLE, {"--nec2c", fake("hangs", "exec sleep 600"), "--nec-time-limit", "0.3"}), 4,
       "nec2c ran longer than 0.3 s and was stopped; use coarser segments or a smaller deck, or "
       "allow more time with --nec-time-limit SECONDS"},
  };
  expect_each(failures);
}

// A relative program name means what it means where gamma_tune runs, not in
// nec2c's private folder.
TEST_F(NecProgramFailures, ARelativeProgramIsFoundWhereItWasNamed) {
  const std::string real = nec::find_program(nec::NecProgram{}).value();
  fake("nec2c-wrapper", "exec '" + real + "' \"$@\"");
  const ProgramResult result = run_tune_in(dir(), joined(DIPOLE, {"--nec2c", "./nec2c-wrapper"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"),
            std::string::npos);
}

// On a terminal the refinement shows its progress on standard error, and
// clears it before the report.
TEST(NecProgress, ALineOnATerminalOnly) {
  RunOptions options;
  options.program = GAMMA_TUNE_BINARY;
  options.args = joined(DIPOLE, {"--nec-refine"});
  options.stderr_to_stdout = true;
  PtySession session(options);
  const ProgramResult result = session.finish();
  EXPECT_EQ(result.exit_status, 0);
  const std::string& shown = session.output();
  // The budget's 10 runs and the feed wire's segments' variant beyond it.
  EXPECT_NE(shown.find("\rgamma_tune: NEC-2 refinement, run 1 of at most 11"), std::string::npos)
      << shown;
  // Cleared with as many spaces as the last line had.
  const std::size_t last = shown.rfind("\rgamma_tune: NEC-2 refinement");
  ASSERT_NE(last, std::string::npos) << shown;
  const std::size_t width = shown.find('\r', last + 1) - (last + 1);
  const std::string cleared = "\r" + std::string(width, ' ') + "\rGamma match at 14.2 MHz";
  EXPECT_NE(shown.find(cleared), std::string::npos) << shown;
}

// The manual's examples of the NEC-2 uses run as written, in the folder of
// the files they name.
std::vector<std::vector<std::string>> manual_examples() {
  std::ifstream in(GAMMA_TUNE_MANUAL);
  std::vector<std::vector<std::string>> examples;
  std::string line, command;
  bool in_example = false;
  while (std::getline(in, line)) {
    if (line == ".EX") {
      in_example = true;
      command.clear();
    } else if (line == ".EE") {
      in_example = false;
      command = std::regex_replace(command, std::regex(R"(\\-)"), "-");
      command = std::regex_replace(command, std::regex(R"(\\e\s*)"), " ");
      std::istringstream words(command);
      std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
      if (!args.empty() && args[0] == "gamma_tune") examples.push_back(args);
    } else if (in_example) {
      command += line + " ";
    }
  }
  return examples;
}

// The arguments of the manual's last example with `match` and
// --nec-refine, without the program's name; empty when there is none.
std::vector<std::string> refined_example(const std::string& match) {
  std::vector<std::string> example;
  for (const auto& args : manual_examples()) {
    if (std::find(args.begin(), args.end(), match) != args.end() &&
        std::find(args.begin(), args.end(), "--nec-refine") != args.end()) {
      example.assign(args.begin() + 1, args.end());
    }
  }
  return example;
}

class NecManual : public gamma_match::testing::ScratchDir {};

TEST_F(NecManual, TheExamplesOfTheThreeUsesRun) {
  // The gamma's: the relatives' examples are run with their own tests.
  std::vector<std::vector<std::string>> nec_examples;
  for (const auto& args : manual_examples()) {
    const auto has = [&args](std::initializer_list<const char*> options) {
      return std::find_first_of(args.begin(), args.end(), options.begin(), options.end()) !=
             args.end();
    };
    if (has({"--element-length", "--nec-base"}) && !has({"--omega", "--t-match"})) {
      nec_examples.push_back(args);
    }
  }
  ASSERT_EQ(nec_examples.size(), 4u);
  for (std::vector<std::string> args : nec_examples) {
    const std::string shown = [&] {
      std::string s;
      for (const std::string& a : args) s += a + " ";
      return s;
    }();
    SCOPED_TRACE(shown);
    args.erase(args.begin());
    // The sample files as they lie before installation.
    const std::string installed = "/usr/share/doc/gamma-match/examples/";
    for (std::string& arg : args) {
      if (arg.starts_with(installed)) arg = TUNE_SAMPLES "/" + arg.substr(installed.size());
    }
    const ProgramResult result = run_tune_in(dir(), args);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("\nNEC-2 model: "), std::string::npos);
  }
  EXPECT_NE(read_file(path("dipole.nec")).find("GN 2 0 0 0 13 0.005\n"), std::string::npos);
}

// The manual's T match on the 20 m element in NEC-2, run as written: the
// model's design for NEC-2's bare element, checked and refined, with the
// model's error beside the answer; the JSON of the run gives the same
// figures, and the deck written for the match as built is the one
// checked, nec2c on it alone giving the balanced input the report gives.
TEST_F(NecManual, TheTMatchExampleRunsAsTheManualSays) {
  const std::vector<std::string> example = refined_example("--t-match");
  ASSERT_FALSE(example.empty()) << "no T match example with --nec-refine";
  const ProgramResult result = run_tune(example);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      "T match at 14.2 MHz: antenna 65.10 -29.28j ohms (NEC-2's bare element), fed through a 4:1 "
      "balun from a 50-ohm line\n"
      "D = 1 in, d = 0.375 in, S = 6 in\n"
      "\n"
      "Build to cut and set: NEC-2's refined answer with R x AGT, SWR 1.00 against 50 ohms\n"
      "  Rod length to cut, each side (in)                   47.25\n"
      "  Each capacitor to set (pF)                          62.34\n"
      "  The model's design (rod length 50.58 in each side, capacitors 100.65 pF each)\n"
      "  is a starting point only: the as-built figures and the tuning sensitivity\n"
      "  below are of it.\n"
      "\n"
      "Design\n"
      "  Each side a gamma on half the antenna, 32.55 -14.64j ohms, and half the balanced input, "
      "100 ohms\n"
      "  Gamma length (deg)                                  21.91\n"
      "  Gamma length (feet)                                  4.21\n"
      "  Gamma length (inches)                               50.58\n"
      "  Gamma length (cm)                                  128.47\n"
      "  Gamma capacitor (pF)                               100.65\n"
      "  Gamma capacitor reactance (ohms)                  -111.36j\n"
      "  Equivalent gamma rod shunt reactance (ohms)        143.29j\n"
      "  Equivalent gamma rod shunt inductance (microH)     1.6060\n"
      "  Step Up Value, SU                                    5.72\n"
      "  Stepped Up Antenna Impedance (ohms)                186.32 -83.79j\n"
      "\n"
      "As built: rod length 50.58 in each side (designed), capacitors 100.65 pF each (designed)\n"
      "  (the model's design, a starting point: the build to cut is at the top)\n"
      "  Antenna impedance (ohms)                            65.10 -29.28j\n"
      "  Both rod sections (ohms)                           200.00 +222.71j\n"
      "  Each capacitor's reactance (ohms)                 -111.36j\n"
      "  Balanced input impedance (ohms)                    200.00 +0.00j\n"
      "  Through the 4:1 balun (ohms)                        50.00 +0.00j\n"
      "  SWR (against 50 ohms)                                1.00\n"
      "  Return loss (dB)                               above 60 dB\n"
      "At 100 W\n"
      "  Current in each capacitor (A RMS)                    0.71\n"
      "  Voltage across each capacitor (V RMS)                78.7 (111.4 V peak)\n"
      "\n"
      "Tuning sensitivity of the model's design: SWR at 14.2 MHz, both sides changed alike\n"
      "  rod length      -5 %    -2 %    -1 %    +1 %    +2 %    +5 %\n"
      "  SWR             1.09    1.04    1.02    1.02    1.03    1.09\n"
      "  capacitor      -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
      "  SWR             1.32    1.13    1.06    1.05    1.11    1.20\n"
      "\n"
      "NEC-2 model: straight element 384.43 in long, 1 in in diameter, unbroken, T-fed, in free "
      "space\n"
      "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"
      "\n"
      "NEC-2 check of the T match as built at 14.2 MHz: rods 50.58 in each side, capacitors 100.65 "
      "pF each\n"
      "                                               model            NEC-2\n"
      "  Balanced input impedance (ohms)      200.00 +0.00j  297.40 +160.03j\n"
      "  Through the 4:1 balun (ohms)          50.00 +0.00j    74.35 +40.01j\n"
      "  SWR (against 50 ohms)                         1.00             2.12\n"
      "  Average gain test (AGT)                                      0.8031\n"
      "  R x AGT (ohms)                                               238.84\n"
      "  SWR with R x AGT                                               2.09\n"
      "\n"
      "NEC-2 refinement at 14.2 MHz: 9 nec2c runs\n"
      "  Each side's rod and each capacitor, both sides alike; NEC-2's input is the balanced "
      "input\n"
      "                                      rod (in)  capacitor (pF) NEC-2 input (ohms)  its SWR\n"
      "  Model                                  50.58          100.65\n"
      "  NEC-2 raw (R = 200)                    43.31           68.13      199.99 +0.01j     1.00\n"
      "  NEC-2 corrected (R x AGT = 200)        47.25           62.34      249.43 +0.00j     1.25\n"
      "    its input with R x AGT                                          200.00 +0.00j     1.00\n"
      "    its average gain test (AGT)         0.8018\n"
      "  Model's error (against corrected)     +7.0 %         +61.5 %\n"
      "  Spread over the modelling variants\n"
      "    raw                                +/-0.31         +/-0.16\n"
      "    corrected                          +/-0.11         +/-0.24\n"
      "  S/4 segments\n"
      "    raw                                  43.62           67.98\n"
      "    corrected                            47.30           62.58\n"
      "  feed wire in two more segments\n"
      "    raw                                  43.23           68.19\n"
      "    corrected                            47.14           62.42\n"
      "  feed wire of the rod's diameter: not in the spread, the T's balanced feed is of the "
      "rods' diameter already\n");

  const std::string deck = path("t_match.nec");
  const ProgramResult json = run_tune(joined(example, {"--json", "--nec-deck", deck}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["match"], "t_match");
  const auto& t = j["nec"]["t_match"];
  EXPECT_EQ(t["balun_ratio"], 4.0);
  EXPECT_EQ(t["feed_line_ohm"], 50.0);
  const auto& balanced = j["nec"]["verify"]["nec"]["input_impedance"];
  EXPECT_DOUBLE_EQ(t["verify"]["nec_input_impedance"]["r_ohm"].get<double>(),
                   balanced["r_ohm"].get<double>() / 4.0);
  const auto& error = j["nec"]["refine"]["model_error"];
  EXPECT_EQ(error["against"], "corrected");
  EXPECT_NEAR(error["rod_length_percent"].get<double>(), 7.0, 0.05);
  EXPECT_NEAR(error["capacitance_percent"].get<double>(), 61.5, 0.05);
  EXPECT_NEAR(j["nec"]["refine"]["corrected"]["rod_length_in"].get<double>(), 47.25, 0.005);
  const std::string text = read_file(deck);
  EXPECT_NE(text.find("CM T match for 14.2 MHz by gamma_tune"), std::string::npos) << text;
  const auto alone = nec::run_deck(nec::NecProgram{}, text);
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  EXPECT_NEAR(alone.value().front().input.real(), balanced["r_ohm"].get<double>(), 1e-9);
  EXPECT_NEAR(alone.value().front().input.imag(), balanced["x_ohm"].get<double>(), 1e-9);
}

// The manual's omega on the 20 m element in NEC-2, run as written and
// compared whole: the model's two capacitors for the rod as built checked
// in NEC-2, then NEC-2's own with their check and the model's error.
TEST_F(NecManual, TheOmegaExampleRunsAsTheManualSays) {
  const std::vector<std::string> example = refined_example("--omega");
  ASSERT_FALSE(example.empty()) << "no omega example with --nec-refine";
  const ProgramResult result = run_tune(example);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      "Omega match at 14.2 MHz: antenna 65.10 -29.28j ohms (NEC-2's bare element), feed line 50 "
      "ohms\n"
      "D = 1 in, d = 0.375 in, S = 6 in\n"
      "\n"
      "Build to cut and set: NEC-2's refined answer with R x AGT, SWR 1.00 against 50 ohms\n"
      "  Rod length, the strap where it is (in)              40.00\n"
      "  Series capacitor to set (pF)                       127.02\n"
      "  Shunt capacitor to set (pF)                        175.95\n"
      "  The model's design (rod length 40.00 in, series capacitor 121.59 pF, shunt\n"
      "  capacitor 165.14 pF) is a starting point only: the as-built figures and the\n"
      "  tuning sensitivity below are of it.\n"
      "\n"
      "Design of the gamma alone, without the omega's shunt capacitor\n"
      "  Gamma length (deg)                                  21.03\n"
      "  Gamma length (feet)                                  4.05\n"
      "  Gamma length (inches)                               48.54\n"
      "  Gamma length (cm)                                  123.30\n"
      "  Gamma capacitor (pF)                                79.45\n"
      "  Gamma capacitor reactance (ohms)                  -141.07j\n"
      "  Equivalent gamma rod shunt reactance (ohms)        136.96j\n"
      "  Equivalent gamma rod shunt inductance (microH)     1.5350\n"
      "  Step Up Value, SU                                    5.72\n"
      "  Stepped Up Antenna Impedance (ohms)                372.63 -167.58j\n"
      "\n"
      "Omega match: rod length 40.00 in (given, the strap fixed)\n"
      "  Rod section impedance (ohms)                        32.41 +116.06j\n"
      "  Series capacitor (pF)                              121.59\n"
      "  Series capacitor reactance (ohms)                  -92.18j\n"
      "  Shunt capacitor (pF)                               165.14\n"
      "  Shunt capacitor reactance (ohms)                   -67.87j\n"
      "  Shortest rod, capacitors at most 500 pF (in)        21.42 (series 266.93 pF, shunt 500.00 "
      "pF)\n"
      "  Gamma alone (in)                                    48.54 (capacitor 79.45 pF)\n"
      "\n"
      "As built: rod length 40.00 in, series capacitor 121.59 pF (designed), shunt capacitor "
      "165.14 pF (designed)\n"
      "  (the model's design, a starting point: the build to cut is at the top)\n"
      "  Antenna impedance (ohms)                            65.10 -29.28j\n"
      "  Rod section impedance (ohms)                        32.41 +116.06j\n"
      "  With the series capacitor (ohms)                    32.41 +23.88j\n"
      "  Input impedance (ohms)                              50.00 +0.00j\n"
      "  SWR (against 50 ohms)                                1.00\n"
      "  Return loss (dB)                               above 60 dB\n"
      "At 100 W\n"
      "  Series capacitor current (A RMS)                     1.76\n"
      "  Series capacitor voltage (V RMS)                    161.9 (229.0 V peak)\n"
      "  Shunt capacitor current (A RMS)                      1.04\n"
      "  Shunt capacitor voltage (V RMS)                      70.7 (100.0 V peak)\n"
      "\n"
      "Tuning sensitivity of the model's design: SWR at 14.2 MHz\n"
      "  series         -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
      "  SWR             2.01    1.37    1.16    1.14    1.29    1.60\n"
      "  shunt          -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
      "  SWR             1.16    1.08    1.04    1.04    1.08    1.16\n"
      "\n"
      "NEC-2 model: straight element 384.43 in long, 1 in in diameter, centre-fed, in free space\n"
      "  Bare element at 14.2 MHz (ohms)      65.10 -29.28j\n"
      "\n"
      "NEC-2 check of the omega as built at 14.2 MHz: rod 40.00 in, series capacitor 121.59 pF, "
      "shunt capacitor 165.14 pF\n"
      "                                               model            NEC-2\n"
      "  Input impedance (ohms)                50.00 +0.00j     45.30 -2.23j\n"
      "  SWR (against 50 ohms)                         1.00             1.12\n"
      "  Average gain test (AGT)                                      0.9430\n"
      "  R x AGT (ohms)                                                42.72\n"
      "  SWR with R x AGT                                               1.18\n"
      "\n"
      "NEC-2 refinement of the omega at 14.2 MHz, the strap fixed at 40.00 in: 6 nec2c runs\n"
      "                                               model            NEC-2\n"
      "  Rod section alone (ohms)            32.41 +116.06j   32.81 +112.52j\n"
      "                                     series (pF)  shunt (pF) NEC-2 input (ohms)  its SWR\n"
      "  Model                                   121.59      165.14\n"
      "  NEC-2 raw (R = 50)                      126.26      162.28       49.99 +0.00j     1.00\n"
      "    its average gain test (AGT)           0.9430\n"
      "  NEC-2 corrected (R x AGT = 50)          127.02      175.95       50.61 -2.89j     1.06\n"
      "    its input with R x AGT                                         49.99 +0.00j     1.00\n"
      "    its average gain test (AGT)           0.9430\n"
      "  Model's error (pF)                       -4.67       +2.87\n"
      "  Model's error (%)                         -3.7        +1.8\n"
      "  Spread over the modelling variants\n"
      "    both capacitors                      +/-3.48     +/-5.20\n"
      "    S/4 segments                          127.19      164.54\n"
      "    feed wire in two more segments        129.74      167.47\n"
      "  feed wire of the rod's diameter: not in the spread, NEC-2 gives it an average gain test "
      "outside 0.8 to 1.25\n");
}

// A T on a tapered element: its rods beside the centre tube, each outer
// tube a wire of its own both sides, and the refinement verified.
TEST_F(NecManual, TheTMatchOnATaperedElement) {
  const std::string deck = path("tapered_t.nec");
  const ProgramResult result =
      run_tune({"--frequency", "14.2", "--line", "50", "--element-diameter", "1", "--rod-diameter",
                "0.375", "--spacing", "6", "--t-match", "--element-taper", "120x1,72.2x0.875",
                "--nec-verify", "--nec-refine", "--json", "--nec-deck", deck});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto j = nlohmann::json::parse(result.out);
  EXPECT_NE(j["nec"]["element"]["description"].get<std::string>().find("unbroken, T-fed"),
            std::string::npos)
      << j["nec"]["element"]["description"];
  EXPECT_EQ(j["nec"]["refine"]["verified"], true);
  EXPECT_EQ(j["nec"]["t_match"]["balun_ratio"], 4.0);
  const std::string text = read_file(deck);
  std::size_t wires = 0;
  for (std::size_t at = text.find("\nGW "); at != std::string::npos;
       at = text.find("\nGW ", at + 1)) {
    ++wires;
  }
  EXPECT_EQ(wires, 12u) << text;
  EXPECT_NE(text.find("CM wire 11: element, far half, tube 2\nCM wire 12: element, tube 2\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace gamma_match::tune
