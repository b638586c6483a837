// gamma_tune's relatives of the gamma run as a program: the omega match
// the T match and the shunt-fed tower designed, checked as built and
// corrected, and the runs each refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

const std::vector<std::string> OMEGA = {"--omega", "--rod-length", "24"};

// The worked design as an omega on a 24-inch rod at 1500 W, whole.
TEST(Omega, WorkedDesignWhole) {
  const ProgramResult result = run_tune(worked(joined(OMEGA, {"--power", "1500"})));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "Omega match at 14.2 MHz: antenna 25 -10j ohms, feed line 50 ohms\n"
            "D = 0.5 in, d = 0.25 in, S = 3 in\n"
            "\n"
            "Design of the gamma alone, without the omega's shunt capacitor\n"
            "  Gamma length (deg)                                  13.72\n"
            "  Gamma length (feet)                                  2.64\n"
            "  Gamma length (inches)                               31.67\n"
            "  Gamma length (cm)                                   80.45\n"
            "  Gamma capacitor (pF)                               158.22\n"
            "  Gamma capacitor reactance (ohms)                   -70.84j\n"
            "  Equivalent gamma rod shunt reactance (ohms)         82.76j\n"
            "  Equivalent gamma rod shunt inductance (microH)     0.9276\n"
            "  Step Up Value, SU                                    5.18\n"
            "  Stepped Up Antenna Impedance (ohms)                129.62 -51.85j\n"
            "\n"
            "Omega match: rod length 24.00 in (given, the strap fixed)\n"
            "  Rod section impedance (ohms)                        29.65 +59.82j\n"
            "  Series capacitor (pF)                              317.86\n"
            "  Series capacitor reactance (ohms)                  -35.26j\n"
            "  Shunt capacitor (pF)                               185.72\n"
            "  Shunt capacitor reactance (ohms)                   -60.35j\n"
            "  Shortest rod, capacitors at most 500 pF (in)        17.30 (series 500.00 pF, shunt "
            "337.59 pF)\n"
            "  Gamma alone (in)                                    31.67 (capacitor 158.22 pF)\n"
            "\n"
            "As built: rod length 24.00 in, series capacitor 317.86 pF (designed), shunt capacitor "
            "185.72 pF (designed)\n"
            "  Antenna impedance (ohms)                            25.00 -10.00j\n"
            "  Rod section impedance (ohms)                        29.65 +59.82j\n"
            "  With the series capacitor (ohms)                    29.65 +24.56j\n"
            "  Input impedance (ohms)                              50.00 +0.00j\n"
            "  SWR (against 50 ohms)                                1.00\n"
            "  Return loss (dB)                               above 60 dB\n"
            "At 1500 W\n"
            "  Series capacitor current (A RMS)                     7.11\n"
            "  Series capacitor voltage (V RMS)                    250.8 (354.7 V peak)\n"
            "  Shunt capacitor current (A RMS)                      4.54\n"
            "  Shunt capacitor voltage (V RMS)                     273.9 (387.3 V peak)\n"
            "\n"
            "Tuning sensitivity: SWR at 14.2 MHz\n"
            "  series         -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
            "  SWR             1.34    1.14    1.06    1.06    1.11    1.22\n"
            "  shunt          -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
            "  SWR             1.18    1.09    1.04    1.04    1.09    1.18\n");
}

// A reading of the build as given: the antenna behind it, and the two
// capacitors it needs with the strap where it is; a reading whose antenna
// needs a shorter rod says so and where the gamma alone would be.
TEST(Omega, CorrectionByTheTwoCapacitorsAlone) {
  const std::vector<std::string> built =
      worked(joined(OMEGA, {"--capacitance", "300", "--shunt-capacitance", "200"}));
  const ProgramResult fits = run_tune(joined(built, {"--measured", "40,5"}));
  EXPECT_EQ(fits.exit_status, 0);
  EXPECT_EQ(fits.err, "");
  const std::string correction =
      "Correction for the reading 40.00 +5.00j ohms at 14.2 MHz, the strap where it is\n"
      "  Antenna impedance behind the reading (ohms)         30.38 -5.83j\n"
      "  Series capacitor needed (pF)                       345.43\n"
      "  Shunt capacitor needed (pF)                        237.21\n"
      "  Set the series capacitor to 345.43 pF (45.43 pF more than built).\n"
      "  Set the shunt capacitor to 237.21 pF (37.21 pF more than built).\n";
  EXPECT_TRUE(fits.out.ends_with(correction)) << fits.out;
  // The as-built input impedance is the reading itself.
  EXPECT_NE(fits.out.find("  Input impedance (ohms)                              40.00 +5.00j\n"),
            std::string::npos)
      << fits.out;

  const ProgramResult too_long = run_tune(joined(built, {"--measured", "46.2947,-39.8842"}));
  EXPECT_EQ(too_long.exit_status, 0);
  EXPECT_TRUE(too_long.out.ends_with(
      "  Antenna impedance behind the reading (ohms)         12.00 -14.00j\n"
      "   *** The rod of 24.00 in is too long for an omega at 14.2 MHz: its section alone "
      "gives 60.47 +72.30j ohms, a resistance not below the 50-ohm line, and the shunt "
      "capacitor can only step the resistance up; the gamma alone would be 22.19 in with "
      "161.02 pF; the shortest omega rod for capacitors of at most 500 pF is 14.17 in\n"))
      << too_long.out;
}

// The omega swept: its shunt capacitor with it, so the match holds at the
// design frequency; after a file of readings, the corrected capacitors.
TEST(Omega, SweptWithItsShuntCapacitor) {
  const ProgramResult designed = run_tune(worked(joined(OMEGA, {"--sweep", "14:14.4:0.1"})));
  EXPECT_EQ(designed.exit_status, 0);
  EXPECT_NE(designed.out.find("          14.2      25.00     -10.00      50.00       0.00       "
                              "1.00\n"),
            std::string::npos)
      << designed.out;
  const std::string readings = temp_path("omega_readings.csv");
  {
    std::ofstream file(readings);
    file << "MHz,R,X\n14,55,-8\n14.2,50,2\n14.4,48,12\n";
  }
  const ProgramResult corrected =
      run_tune(worked(joined(OMEGA, {"--capacitance", "300", "--shunt-capacitance", "200",
                                     "--sweep", "14:14.4:0.1", "--measured-file", readings})));
  std::filesystem::remove(readings);
  EXPECT_EQ(corrected.exit_status, 0);
  for (const char* line :
       {"Corrected build: rod length 24.00 in, series capacitor 299.66 pF, shunt capacitor "
        "208.93 pF\n",
        "          14.2      27.88     -12.15      50.00       0.00       1.00\n"}) {
    EXPECT_NE(corrected.out.find(line), std::string::npos) << line << "in\n" << corrected.out;
  }
}

// The omega's series capacitor as a coaxial one, sized as the gamma's is:
// for the capacitor as designed, and for the one its reading asks for, each
// at its own peak voltage; a tube too wide for the rod is warned of.
TEST(Omega, SeriesCapacitorAsACoaxialOne) {
  const struct {
    std::vector<std::string> args;
    std::string section;
  } cases[] = {
      {{"--power", "1500", "--capacitor-tube", "0.3", "--dielectric", "ptfe"},
       "Coaxial capacitor of 317.86 pF: inner conductor 0.25 in, tube bore 0.3 in, ptfe (er 2.1)\n"
       "  Rod inside the tube (in)                            19.53\n"
       "  Capacitance per in (pF)                            16.276\n"
       "At 1500 W, 354.7 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.613\n"
       "  Breakdown field (kV/mm)                            19.700\n"
       "  Margin                                              32.15\n"},
      {{"--power", "1500", "--capacitance", "300", "--shunt-capacitance", "200", "--measured",
        "40,5", "--capacitor-tube", "0.4", "--dielectric", "ptfe"},
       "Coaxial capacitor of 345.43 pF (corrected): inner conductor 0.25 in, tube bore 0.4 in, "
       "ptfe (er 2.1)\n"
       "  Rod inside the tube (in)                            54.71\n"
       "  Capacitance per in (pF)                             6.314\n"
       "   *** Longer than the gamma rod (24.00 in): use a narrower tube or a dielectric of "
       "higher permittivity\n"
       "At 1500 W, 365.9 V peak\n"
       "  Peak field at the inner conductor (kV/mm)           0.245\n"
       "  Breakdown field (kV/mm)                            19.700\n"
       "  Margin                                              80.34\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const ProgramResult result = run_tune(worked(joined(OMEGA, c.args)));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.ends_with("\n" + c.section)) << result.out;
  }
}

// Each run the omega cannot serve, refused before any output.
TEST(Omega, RefusedRunsSayWhy) {
  const std::string shortest =
      "; the shortest omega rod for capacitors of at most 500 pF is 17.30 in; or give "
      "--capacitance and --shunt-capacitance to check a build";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refusals[] = {
      {{"--omega"}, "gamma_tune: --omega requires --rod-length"},
      {{"--shunt-capacitance", "100"}, "gamma_tune: --shunt-capacitance requires --omega"},
      {joined(OMEGA, {"--capacitance", "300", "--measured", "40,5"}),
       "gamma_tune: --measured with --omega needs --shunt-capacitance, the shunt capacitor as "
       "built"},
      {joined(OMEGA, {"--capacitor-limit", "0"}),
       "gamma_tune: --capacitor-limit must be a finite number above 0 (pF), not 0"},
      {{"--omega", "--rod-length", "40"},
       "gamma_tune: --omega: the rod of 40.00 in is too long for an omega at 14.2 MHz: its "
       "section alone gives 73.56 +75.16j ohms, a resistance not below the 50-ohm line, and the "
       "shunt capacitor can only step the resistance up; the gamma alone would be 31.67 in with "
       "158.22 pF" +
           shortest},
      {{"--omega", "--rod-length", "500"},
       "gamma_tune: --omega: the rod of 500.00 in is too long for an omega at 14.2 MHz: a "
       "quarter wave (207.80 in) or more is no inductor; the gamma alone would be 31.67 in with "
       "158.22 pF" +
           shortest},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(worked(r.args), 2, r.line);
  }
}

// A 20 m element for the T match: each side a gamma on 17.5 - j5 ohms.
const std::vector<std::string> T_ELEMENT = {
    "--frequency",        "14.2", "--resistance",   "35",    "--reactance", "-10", "--line",   "50",
    "--element-diameter", "1",    "--rod-diameter", "0.375", "--spacing",   "6",   "--t-match"};

// The T through the default 4:1 balun at 1500 W, whole: each side's rod
// and capacitor, the balanced input of 200 ohms and 50 ohms through the
// balun, each capacitor's current.
TEST(TMatch, DesignWhole) {
  const ProgramResult result = run_tune(joined(T_ELEMENT, {"--power", "1500"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      "T match at 14.2 MHz: antenna 35 -10j ohms, fed through a 4:1 balun from a 50-ohm line\n"
      "D = 1 in, d = 0.375 in, S = 6 in\n"
      "\n"
      "Design\n"
      "  Each side a gamma on half the antenna, 17.50 -5.00j ohms, and half the balanced input, "
      "100 ohms\n"
      "  Gamma length (deg)                                  27.89\n"
      "  Gamma length (feet)                                  5.37\n"
      "  Gamma length (inches)                               64.39\n"
      "  Gamma length (cm)                                  163.55\n"
      "  Gamma capacitor (pF)                               388.00\n"
      "  Gamma capacitor reactance (ohms)                   -28.89j\n"
      "  Equivalent gamma rod shunt reactance (ohms)        188.56j\n"
      "  Equivalent gamma rod shunt inductance (microH)     2.1134\n"
      "  Step Up Value, SU                                    5.72\n"
      "  Stepped Up Antenna Impedance (ohms)                100.17 -28.62j\n"
      "\n"
      "As built: rod length 64.39 in each side (designed), capacitors 388.00 pF each (designed)\n"
      "  Antenna impedance (ohms)                            35.00 -10.00j\n"
      "  Both rod sections (ohms)                           200.00 +57.77j\n"
      "  Each capacitor's reactance (ohms)                  -28.89j\n"
      "  Balanced input impedance (ohms)                    200.00 +0.00j\n"
      "  Through the 4:1 balun (ohms)                        50.00 +0.00j\n"
      "  SWR (against 50 ohms)                                1.00\n"
      "  Return loss (dB)                               above 60 dB\n"
      "At 1500 W\n"
      "  Current in each capacitor (A RMS)                    2.74\n"
      "  Voltage across each capacitor (V RMS)                79.1 (111.9 V peak)\n"
      "\n"
      "Tuning sensitivity: SWR at 14.2 MHz, both sides changed alike\n"
      "  rod length      -5 %    -2 %    -1 %    +1 %    +2 %    +5 %\n"
      "  SWR             1.04    1.01    1.01    1.01    1.01    1.03\n"
      "  capacitor      -20 %   -10 %    -5 %    +5 %   +10 %   +20 %\n"
      "  SWR             1.07    1.03    1.02    1.01    1.03    1.05\n");
}

// A reading through the balun of the build as designed gives the antenna
// back and leaves both sides as they are; another moves both straps alike.
TEST(TMatch, CorrectionOnEachSide) {
  const std::vector<std::string> built =
      joined(T_ELEMENT, {"--rod-length", "64.39", "--capacitance", "388"});
  const ProgramResult same = run_tune(joined(built, {"--measured", "50,0"}));
  EXPECT_EQ(same.exit_status, 0);
  EXPECT_TRUE(same.out.ends_with(
      "Correction for the reading 50.00 +0.00j ohms at 14.2 MHz, through the balun\n"
      "  Antenna impedance behind the reading (ohms)         35.00 -10.00j\n"
      "  Rod length needed, each side (in)                   64.39\n"
      "  Each capacitor needed (pF)                         388.00\n"
      "  On each side: leave the strap where it is (rod 64.39 in).\n"
      "  On each side: leave the capacitor at 388.00 pF.\n"))
      << same.out;
  const ProgramResult moved = run_tune(joined(built, {"--measured", "60,10"}));
  EXPECT_TRUE(moved.out.ends_with(
      "  On each side: move the strap 13.33 in towards the feed point (rod 51.06 in).\n"
      "  On each side: set the capacitor to 177.40 pF (210.60 pF less than built).\n"))
      << moved.out;
}

TEST(TMatch, RefusedRunsSayWhy) {
  expect_refused(worked({"--t-match"}), 2,
                 "gamma_tune: no T match is possible with these parameters: the two sections "
                 "reach a balanced input of at most 150.3615 ohms, below the 200 ohms of the 4:1 "
                 "balun; use a balun of a ratio of at most 3.00, or give --rod-length and "
                 "--capacitance");
  expect_refused(worked({"--t-match", "--omega", "--rod-length", "24"}), 2,
                 "gamma_tune: --omega excludes --t-match");
  expect_refused(worked({"--balun", "2"}), 2, "gamma_tune: --balun requires --t-match");
  expect_refused(joined(T_ELEMENT, {"--element-length", "384", "--capacitor-tube", "0.5",
                                    "--dielectric", "ptfe", "--capacitor-position", "inside"}),
                 2,
                 "gamma_tune: --t-match has its capacitors on the balanced feed: not "
                 "--capacitor-position inside");
}

// A 160 m shunt-fed tower: 135 ft of 18 in equivalent diameter, a gamma
// wire of 1/2 in at 18 in from its axis.
const std::vector<std::string> TOWER = {"--frequency",        "1.83", "--line",         "50",
                                        "--element-diameter", "18",   "--rod-diameter", "0.5",
                                        "--spacing",          "18",   "--power",        "1500"};

// The base impedance given: the strap height and the capacitor's voltage,
// which at 1500 W runs to kilovolts.
TEST(Tower, BaseImpedanceGiven) {
  const ProgramResult result = run_tune(
      joined(TOWER, {"--tower-height", "1620", "--resistance", "40", "--reactance", "15"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* line : {
           "Shunt-fed tower at 1.83 MHz: base impedance 40 +15j ohms, feed line 50 ohms\n",
           "Tower: 1620.00 in high (0.251 wavelengths), equivalent diameter 18 in\n"
           "  Base impedance (ohms)                               40.00 +15.00j (given)\n",
           "  Gamma wire                                          0.5 in at 18 in from the "
           "tower's axis\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "in\n" << result.out;
  }
}

// NEC-2 gives the base impedance over 60 radials, and the report builds on it.
TEST(Tower, BaseImpedanceFromNecOverRadials) {
  const ProgramResult result = run_tune(
      joined(TOWER, {"--tower-height", "1620", "--radials", "60", "--radial-length", "1560"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* line : {
           "Shunt-fed tower at 1.83 MHz: base impedance 44.79 +18.06j ohms (NEC-2's tower), "
           "feed line 50 ohms\n",
           "  Base impedance (ohms)                               44.79 +18.06j (NEC-2, 60 "
           "radials of 1560.00 in over average ground)\n"
           "  Base impedance, segments halved (ohms)              48.18 +19.58j (7.7 % apart)\n",
           "  Strap height (in)                                  946.66 (58.4 % of the tower)\n",
           "  Capacitor voltage (V RMS)                          1868.5 (2642.5 V peak)\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "in\n" << result.out;
  }
}

// NEC-2 checks the shunt feed as built over the same radials, the tower a
// cage of thin wires: near the line model's match.
TEST(Tower, ShuntFeedCheckedInNec) {
  const ProgramResult result = run_tune(joined(TOWER, {"--tower-height", "1620", "--radials", "60",
                                                       "--radial-length", "1560", "--nec-verify"}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("  NEC-2's input impedance, as built (ohms)            61.41 "
                            "+21.25j\n"
                            "  NEC-2's SWR (against 50 ohms)                        1.54\n"),
            std::string::npos)
      << result.out;
}

// A 100 ft tower at 1.8 MHz is too short for a gamma wire alone: refused,
// with what would help, whether NEC-2 or the builder gives its base; where
// NEC-2 gives it, also the height at which NEC-2's model of the tower is
// matched, and the report at that height holds the strap below the top.
TEST(Tower, TooShortRefusedWithWhatWouldHelp) {
  const std::string help =
      ", above the top; top loading (a beam or a top hat) to raise its electrical height "
      "towards a quarter wave would help";
  const std::vector<std::string> short_tower =
      joined(replaced(TOWER, "--frequency", "1.8"), {"--tower-height", "1200"});
  expect_refused(joined(short_tower, {"--radials", "60", "--radial-length", "1560"}), 2,
                 "gamma_tune: the 1200.00 in tower is 0.183 wavelengths at 1.8 MHz, too short "
                 "for a shunt feed by a gamma wire alone: its base impedance of 16.49 -96.14j "
                 "ohms needs the strap at 1328.93 in" +
                     help +
                     "; so would a taller tower: NEC-2's model of one 1272.00 in high over the "
                     "same ground (72.00 in taller, to within 12.00 in) is matched with the strap "
                     "at 1245.70 in");
  const ProgramResult taller = run_tune(joined(replaced(short_tower, "--tower-height", "1272"),
                                               {"--radials", "60", "--radial-length", "1560"}));
  EXPECT_EQ(taller.exit_status, 0) << taller.err;
  EXPECT_NE(taller.out.find("  Strap height (in)                                 1245.70 (97.9 % "
                            "of the tower)\n"),
            std::string::npos)
      << taller.out;
  expect_refused(joined(short_tower, {"--resistance", "20", "--reactance", "-95"}), 2,
                 "gamma_tune: the 1200.00 in tower is 0.183 wavelengths at 1.8 MHz, too short "
                 "for a shunt feed by a gamma wire alone: its base impedance of 20.00 -95.00j "
                 "ohms needs the strap at 1304.46 in" +
                     help);
}

TEST(Tower, RefusedOptions) {
  const struct {
    std::vector<std::string> args;
    const char* line;
  } refusals[] = {
      {{"--radials", "60"}, "gamma_tune: --radials requires --tower-height"},
      {{"--tower-height", "1620", "--omega", "--rod-length", "500"},
       "gamma_tune: --tower-height excludes --omega"},
      {{"--tower-height", "1620", "--element-length", "300"},
       "gamma_tune: --tower-height is the element: give none of --element-length, --element-taper "
       "and --nec-base"},
      {{"--tower-height", "1620", "--radials", "200", "--radial-length", "100"},
       "gamma_tune: --radials must be 1 to 120, not 200"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(joined(TOWER, r.args), 2, r.line);
  }
}

// Each match's pictures name it: in the titles of the SWR plot and the
// Smith chart, and in the R and X plot's curve of its input.
TEST(Relatives, PicturesNameTheMatch) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* match;
    const char* input;
  };
  const Case cases[] = {
      {"omega", worked(OMEGA), "omega match", "omega input"},
      {"T match", joined(T_ELEMENT, {}), "T match", "T match input"},
      {"tower",
       joined(TOWER, {"--tower-height", "1620", "--resistance", "40", "--reactance", "15"}),
       "shunt feed", "shunt feed input"},
  };
  const std::string swr = temp_path("relatives_swr.svg");
  const std::string smith = temp_path("relatives_smith.svg");
  const std::string rx = temp_path("relatives_rx.svg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sweep = c.args[1] == "1.83" ? "1.8:1.9:0.01" : "14:14.4:0.1";
    const ProgramResult result = run_tune(
        joined(c.args, {"--sweep", sweep, "--svg", swr, "--smith", smith, "--rx-plot", rx}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string from = sweep.substr(0, sweep.find(':'));
    const std::string to =
        sweep.substr(sweep.find(':') + 1, sweep.rfind(':') - sweep.find(':') - 1);
    const std::string span = std::string(c.match) + " from " + from + " to " + to + " MHz";
    EXPECT_NE(read_all(swr).find(">SWR of the " + span + "<"), std::string::npos);
    EXPECT_NE(read_all(smith).find(">Input impedance of the " + span + "<"), std::string::npos);
    for (const char* part : {" R<", " X<"}) {
      EXPECT_NE(read_all(rx).find('>' + std::string(c.input) + part), std::string::npos) << part;
    }
  }
  for (const std::string& path : {swr, smith, rx}) std::filesystem::remove(path);
}

}  // namespace
}  // namespace gamma_match::tune
