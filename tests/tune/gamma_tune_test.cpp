// gamma_tune run as a program: its command line, its files and its output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "tune_program.h"
#include "xml_check.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::InputMode;
using gamma_match::testing::ProgramResult;
using gamma_match::testing::RunOptions;

struct Refusal {
  std::vector<std::string> args;
  const char* line;
};

TEST(OptionErrors, OneLineNamingTheOptionAndStatus2) {
  const Refusal refusals[] = {
      {{"--resistance", "25"}, "gamma_tune: --frequency is required"},
      {worked_with("--frequency", "abc"), "gamma_tune: Could not convert: --frequency = abc"},
      {worked_with("--frequency", "-14.2"),
       "gamma_tune: --frequency must be a finite number above 0 (MHz), not -14.2"},
      {worked_with("--frequency", "1e39"),  // beyond single precision
       "gamma_tune: --frequency must be at most 3.4028235e+38, the largest number the design's "
       "single "
       "precision holds (MHz), not 1e+39"},
      {worked_with("--resistance", "0"),
       "gamma_tune: --resistance must be a finite number above 0 (ohms), not 0"},
      {worked_with("--reactance", "nan"),
       "gamma_tune: --reactance must be a finite number (ohms), not nan"},
      {worked_with("--line", "-50"),
       "gamma_tune: --line must be a finite number above 0 (ohms), not -50"},
      {worked_with("--rod-diameter", "0"),
       "gamma_tune: --rod-diameter must be a finite number above 0 (inches), not 0"},
      {worked_with("--spacing", "0.375"),
       "gamma_tune: --spacing: S must be greater than D/2 + d/2 (0.375)"},
      {worked({"--power", "0"}),
       "gamma_tune: --power must be a finite number above 0 (watts), not 0"},
      {worked({"--power", "1e308"}),  // finite, but not in single precision
       "gamma_tune: --power must be at most 3.4028235e+38, the largest number the design's single "
       "precision holds (watts), not 1e+308"},
      {worked_with("--reactance", "-1e300"),
       "gamma_tune: --reactance must be at least -3.4028235e+38, the largest number the design's "
       "single precision holds (ohms), not -1e+300"},
      {worked({"--rod-length", "-1"}),
       "gamma_tune: --rod-length must be a finite number above 0 (inches), not -1"},
      {worked({"--capacitance", "inf"}),
       "gamma_tune: --capacitance must be a finite number above 0 (pF), not inf"},
      {worked({"--sweep", "15:14:0.1"}), "gamma_tune: --sweep 15:14:0.1: TO must be above FROM"},
      {worked({"--sweep", "14"}), "gamma_tune: --sweep 14: expected FROM:TO:STEP in MHz"},
      {worked({"--csv", "out.csv"}), "gamma_tune: --csv requires --sweep"},
      {worked({"--frequency", "7"}), "gamma_tune: --frequency: At Most 1 required but received 2"},
      {worked({"--bogus"}),
       "gamma_tune: unknown option --bogus; gamma_tune --help lists the options"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(r.args, 2, r.line);
  }
}

// Sweeps whose grid collapses or overflows once ran without end or wrote
// rows of repeated, infinite or undefined frequencies with status 0.
TEST(OptionErrors, SweepsTheGridCannotHoldAreRefusedBeforeAnyOutput) {
  const std::string svg = temp_path("refused.svg");
  const Refusal refusals[] = {
      {worked({"--sweep", "14:14.0000000001:0.00000000005", "--svg", svg}),
       "gamma_tune: --sweep 14:14.0000000001:0.00000000005: STEP must be at least 1e-09 MHz "
       "(1 mHz, the resolution of the grid)"},
      {worked({"--sweep", "1:1e308:1e303", "--svg", svg}),
       "gamma_tune: --sweep 1:1e308:1e303: TO must be at most 1000000 MHz"},
      {worked({"--sweep", "1e-10:9e-10:1e-10", "--svg", svg}),
       "gamma_tune: --sweep 1e-10:9e-10:1e-10: FROM must be at least 1e-09 MHz (1 mHz, the "
       "resolution of the grid)"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(r.args, 2, r.line);
    EXPECT_FALSE(std::filesystem::exists(svg));
  }
}

// An empty value, as an unset shell variable gives, is refused naming the
// option rather than taken as the option left out.
TEST(OptionErrors, EmptyValuesAreRefusedNamingTheOption) {
  const std::vector<std::string> sweep = {"--sweep", "14:14.4:0.1"};
  struct Empty {
    std::vector<std::string> args;  // ahead of the option given ""
    const char* option;
    const char* takes;
  };
  const Empty empties[] = {
      {{}, "--antenna", "FILE"},
      {{"--rod-length", "30", "--capacitance", "150"}, "--measured-file", "FILE"},
      {{"--rod-length", "30", "--capacitance", "150", "--measured", "30,5"}, "--cable-s2p", "FILE"},
      {{"--driven-tag", "2"}, "--nec-base", "FILE"},
      {sweep, "--csv", "FILE"},
      {sweep, "--svg", "FILE"},
      {sweep, "--csv-summary", "FILE"},
      {sweep, "--smith", "FILE"},
      {sweep, "--rx-plot", "FILE"},
      {{}, "--tuning-chart", "FILE"},
      {{}, "--nec-deck", "FILE"},
      {{}, "--nec2c", "PROGRAM"},
      {{}, "--cable", "NAME"},
      {{}, "--cable-loss", "DB/100ft@MHZ"},
      {{}, "--band", "FROM:TO"},
      {{}, "--ground", "NAME"},
      {{}, "--sweep", "FROM:TO:STEP"},
      {{"--capacitor-tube", "0.5"}, "--dielectric", "MATERIAL"},
      {{}, "--capacitor-position", "feed|inside|ends"},
  };
  for (const Empty& e : empties) {
    SCOPED_TRACE(e.option);
    expect_refused(
        worked(joined(e.args, {e.option, ""})), 2,
        std::string("gamma_tune: ") + e.option + " has an empty value: it takes " + e.takes);
  }
}

// What the option parser quotes of a value, and every value a message
// quotes, shows control bytes, the controls of bidirectional text and the
// backslash as \xNN: nothing reaches the terminal that acts on it.
TEST(OptionErrors, QuotedValuesCannotActOnTheTerminal) {
  const Refusal refusals[] = {
      {worked({"--power", "\x1b]0;owned\x07"}),
       "gamma_tune: Could not convert: --power = \\x1b]0;owned\\x07"},
      {worked({"--sweep", "\x1b[2J"}),
       "gamma_tune: --sweep \\x1b[2J: expected FROM:TO:STEP in MHz"},
      {worked({"--cable",
               "rg\xe2\x80\xae"
               "8"}),
       "gamma_tune: --cable must be "},
      {worked({"--ground", "a\\b"}), "gamma_tune: --ground must be "},
      {worked({"--bogus\x1b[2J"}), "gamma_tune: unknown option --bogus\\x1b[2J"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    const ProgramResult result = run_tune(r.args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err.rfind(r.line, 0), 0U) << result.err;
    EXPECT_EQ(result.err.find_first_of("\x07\x1b\xe2"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find_first_of('\\'), result.err.find("\\x")) << result.err;
  }
}

// Finite figures that pass the range checks but lie where the model means
// nothing are refused before they reach a formula (once "-nan ohms", a
// tangent's domain error, a loss dozens of digits long).
TEST(OptionErrors, BoundsWhereTheModelHolds) {
  const std::string taper = [] {
    std::string tubes = "72x1";
    for (int i = 1; i < 10000; ++i) tubes += ",72x1";
    return tubes;
  }();
  std::string taper_refusal = "gamma_tune: --element-taper ";
  for (int i = 0; i < 32; ++i) taper_refusal += "72x1,";  // the first 160 bytes
  taper_refusal += "...: at most 16 tubes, not 10000";
  const std::vector<std::string> cable = {"--rod-length",   "30",   "--capacitance", "150",
                                          "--measured",     "30,5", "--cable-vf",    "0.66",
                                          "--cable-length", "100"};
  const Refusal refusals[] = {
      {worked_with("--rod-diameter", "1e-40"),
       "gamma_tune: --rod-diameter must be at least a millionth of the spacing S (3 in), where "
       "the rod and element still form a line, not 1e-40"},
      {worked_with("--element-diameter", "2e-6"),
       "gamma_tune: --element-diameter must be at least a millionth of the spacing S (3 in), "
       "where the rod and element still form a line, not 2e-06"},
      {worked_with("--frequency", "1.42e-10"),
       "gamma_tune: --frequency must be from 0.001 to 1000000 MHz, where the model holds, not "
       "1.42e-10"},
      {worked({"--nec-time-limit", "0.0001"}),
       "gamma_tune: --nec-time-limit must be at least 0.001 seconds, the limit's resolution, not "
       "1e-04"},
      {worked_with("--frequency", "2e6"),
       "gamma_tune: --frequency must be from 0.001 to 1000000 MHz, where the model holds, not "
       "2e+06"},
      {worked(joined(cable, {"--cable-loss", "1e300/100ft@30"})),
       "gamma_tune: --cable-loss 1e300/100ft@30: at most 1000 dB per 100 m (304.8 per 100 ft), "
       "where any signal still reaches the antenna"},
      {worked(joined(cable, {"--cable-loss", "1/100ft@2e6"})),
       "gamma_tune: --cable-loss 1/100ft@2e6: the frequency must be from 0.001 to 1000000 MHz"},
      {{"--frequency", "14.2", "--line", "50", "--element-diameter", "1", "--rod-diameter", "0.375",
        "--spacing", "6", "--element-taper", taper},
       taper_refusal.c_str()},
      // Impedances, capacitors, power and lengths where the model holds
      // (once "-nan ohms" and figures 40 digits long).
      {worked_with("--resistance", "3e38"),
       "gamma_tune: --resistance must be from 0.001 to 1000000 ohms, where the model holds, not "
       "3e+38"},
      {worked_with("--reactance", "-2e6"),
       "gamma_tune: --reactance must be from -1000000 to 1000000 ohms, where the model holds, "
       "not -2e+06"},
      {worked_with("--line", "1e-38"),
       "gamma_tune: --line must be from 1 to 1000000 ohms, where the model holds, not 1e-38"},
      {worked(replaced(cable, "--measured", "1e7,0")),
       "gamma_tune: --measured resistance must be from -1000000 to 1000000 ohms, where the model "
       "holds, not 1e+07"},
      {worked({"--rod-length", "30", "--capacitance", "1e-38"}),
       "gamma_tune: --capacitance must be from 0.001 to 1000000000 pF, where the model holds, "
       "not 1e-38"},
      {worked({"--power", "3e38"}),
       "gamma_tune: --power must be at most 10000000 watts, where the model holds, not 3e+38"},
      {worked(replaced(cable, "--cable-length", "1e30")),
       "gamma_tune: --cable-length must be at most 100 km (3.93701e+06 in), where the model "
       "holds, not 1e+30"},
      {worked({"--rod-length", "1e12", "--capacitance", "150"}),
       "gamma_tune: --rod-length must be at most a wavelength at the design frequency (831.18 "
       "in), where the model holds, not 1e+12"},
      {worked(joined(cable, {"--cable-loss", "1/100ft@1e-30"})),
       "gamma_tune: --cable-loss 1/100ft@1e-30: the frequency must be from 0.001 to 1000000 MHz"},
      // Whole numbers in decimal digits alone: "0x2" once read as 2 (and
      // " 2" too, though "2 " was refused).
      {worked({"--nec-base", "/dev/null", "--driven-tag", "0x2"}),
       "gamma_tune: --driven-tag: must be a whole number in decimal digits, not \"0x2\""},
      {worked({"--nec-base", "/dev/null", "--driven-tag", " 2"}),
       "gamma_tune: --driven-tag: must be a whole number in decimal digits, not \" 2\""},
      {worked({"--watch", "--antenna-analyzer", "/dev/null", "--watch-count", "+3"}),
       "gamma_tune: --watch-count: must be a whole number in decimal digits, not \"+3\""},
      // A tube of no length or no thickness (once "check that the source
      // lies on a wire").
      {{"--frequency", "14.2", "--line", "50", "--element-diameter", "1", "--rod-diameter", "0.375",
        "--spacing", "6", "--element-taper", "72x1,1e-300x0.875"},
       "gamma_tune: --element-taper 72x1,1e-300x0.875: tube 2's length must be at least its "
       "diameter (0.875), not 1e-300"},
      {{"--frequency", "14.2", "--line", "50", "--element-diameter", "1", "--rod-diameter", "0.375",
        "--spacing", "6", "--element-taper", "72x1,60x1e-300"},
       "gamma_tune: --element-taper 72x1,60x1e-300: tube 2's diameter must be at least a "
       "millionth of the wavelength (0.00083118 in), where NEC-2's thin wire still models it, "
       "not 1e-300"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(r.args, 2, r.line);
  }
}

// A figure too large for its cell is written as the bound it passes, so
// that no cell runs into the next (a capacitor of 0.001 pF once printed
// "SWR  55112993851.1152096354750.39...").
TEST(FigureWidths, AFigureBeyondItsCellIsABound) {
  const ProgramResult result =
      run_tune(worked({"--capacitance", "0.001", "--sweep", "14:14.4:0.1"}));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::string bounds = " >999999 >999999 >999999 >999999 >999999 >999999\n";
  EXPECT_NE(result.out.find("  rod length      -5 %    -2 %    -1 %    +1 %    +2 %    +5 %\n"
                            "  SWR         " +
                            bounds),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  SWR (against 50 ohms)                          >999999999\n"),
            std::string::npos);
  EXPECT_NE(
      result.out.find("          14.0      25.00     -10.00      48.75  -11368139 >999999999\n"),
      std::string::npos);
  // A capacitor that is there never reads as none.
  EXPECT_NE(result.out.find("capacitor <0.01 pF (given)\n"), std::string::npos) << result.out;
  for (const char* undefined : {"nan", "inf"}) {
    EXPECT_EQ(result.out.find(undefined), std::string::npos) << undefined;
  }
}

// Mutations of the worked runs to the edges of every bound the options
// keep, each run as text and as JSON with every file written: each ends
// with status 0 or 2, and no output holds an undefined figure ("nan",
// "inf") or a figure that runs past any cell (13 digits in a row, as
// "1564921298460988669952.0 V peak" once did). The CSV and JSON files
// carry full precision by design and are left to their own tests.
TEST(FigureWidths, NoRunawayFigureAtTheEdgesOfTheBounds) {
  const std::string dir = temp_path("runaway");
  std::filesystem::create_directories(dir);
  const std::vector<std::string> files = {"--sweep",        "14:14.4:0.1",  "--svg",
                                          dir + "/swr.svg", "--smith",      dir + "/smith.svg",
                                          "--rx-plot",      dir + "/rx.svg"};
  const std::vector<std::string> built = {"--rod-length", "30", "--capacitance", "150"};
  struct Base {
    const char* name;
    std::vector<std::string> args;
  };
  const Base bases[] = {
      {"the design", worked(files)},
      {"as built, charted",
       worked(joined(joined(built, files), {"--tuning-chart", dir + "/chart.svg"}))},
      {"a coaxial capacitor",
       worked(joined(built, {"--capacitor-tube", "1", "--permittivity", "2.1"}))},
      {"a reading through a cable",
       worked(joined(built, {"--measured", "30,5", "--cable-vf", "0.66", "--cable-length", "100",
                             "--cable-loss", "1/100ft@30"}))},
      {"an omega", worked({"--omega", "--rod-length", "20", "--sweep", "14:14.4:0.1"})},
      {"a T match", worked({"--t-match", "--sweep", "14:14.4:0.1"})},
  };
  struct Mutation {
    const char* option;
    std::vector<const char*> values;
  };
  const Mutation mutations[] = {
      {"--frequency", {"0.001", "1000000"}},
      {"--resistance", {"0.001", "1000000"}},
      {"--reactance", {"-1000000", "1000000", "1e-30"}},
      {"--line", {"1", "1000000"}},
      {"--element-diameter", {"3e-6"}},
      {"--rod-diameter", {"3e-6"}},
      {"--spacing", {"0.3750001", "3e5"}},
      {"--rod-length", {"1e-38", "1e-6", "831"}},
      {"--capacitance", {"0.001", "1000000000"}},
      {"--power", {"10000000"}},
      {"--measured", {"1000000,-1000000", "-1000000,0", "0,0"}},
      {"--cable-length", {"3937007"}},
      {"--cable-loss", {"1000/100m@0.001", "1e-30/100ft@30"}},
  };
  const std::regex undefined("(^|[^a-z])(-?nan|inf)([^a-z]|$)", std::regex::icase);
  const std::regex runaway("[0-9]{13}");
  int runs = 0;
  for (const Base& base : bases) {
    for (const Mutation& m : mutations) {
      for (const char* value : m.values) {
        const std::vector<std::string> args = replaced(base.args, m.option, value);
        if (args == base.args && std::string(m.option) != "--frequency") continue;
        for (const bool json : {false, true}) {
          SCOPED_TRACE(std::string(base.name) + ": " + m.option + " " + value +
                       (json ? " --json" : ""));
          for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::filesystem::remove(entry.path());
          }
          const ProgramResult result = run_tune(json ? joined(args, {"--json"}) : args);
          ++runs;
          EXPECT_TRUE(result.exit_status == 0 || result.exit_status == 2)
              << result.exit_status << "\n"
              << result.err;
          std::vector<std::pair<std::string, std::string>> outputs = {{"stderr", result.err}};
          if (!json) outputs.emplace_back("stdout", result.out);
          for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(entry.path());
            outputs.emplace_back(entry.path().filename().string(),
                                 std::string(std::istreambuf_iterator<char>(in), {}));
          }
          if (json && result.exit_status == 0) {
            const nlohmann::json report = nlohmann::json::parse(result.out);
            for (const auto& w : report["warnings"]) outputs.emplace_back("warning", w);
          }
          for (const auto& [name, text] : outputs) {
            std::smatch found;
            EXPECT_FALSE(std::regex_search(text, found, undefined)) << name << ": " << found[0];
            EXPECT_FALSE(std::regex_search(text, found, runaway)) << name << ": " << found[0];
          }
        }
      }
    }
  }
  EXPECT_GT(runs, 100);
  std::filesystem::remove_all(dir);
}

TEST(OptionErrors, SpacingJustAboveTheBoundIsAccepted) {
  // 0.38 exceeds D/2 + d/2 = 0.375: the design runs and is reported.
  const ProgramResult result = run_tune(worked_with("--spacing", "0.38"));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("\nDesign\n  Gamma length (deg)"), std::string::npos) << result.out;
}

TEST(HelpAndVersion, ExitZeroOnStandardOutput) {
  const ProgramResult version = run_tune({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "gamma_tune " GAMMA_TUNE_VERSION "\n");
  const ProgramResult help = run_tune({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option : {"--frequency",
                             "--resistance",
                             "--reactance",
                             "--line",
                             "--element-diameter",
                             "--rod-diameter",
                             "--spacing",
                             "--rod-length",
                             "--capacitance",
                             "--power",
                             "--sweep",
                             "--antenna",
                             "--csv",
                             "--svg",
                             "--smith",
                             "--rx-plot",
                             "--csv-summary",
                             "--json",
                             "--version",
                             "--unit",
                             "--measured",
                             "--measured-file",
                             "--capacitor-tube",
                             "--capacitor-rod",
                             "--dielectric",
                             "--permittivity"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// The long names of the options in text, in the order they come, roff's
// escaped minus read as a minus; from the lines that start with `lead` when
// it is given.
std::vector<std::string> long_options(std::string text, const std::string& lead = "") {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(lead)) continue;
    const std::regex option(R"(--[a-z0-9]+(-[a-z0-9]+)*)");
    for (std::sregex_iterator at(line.begin(), line.end(), option), end; at != end; ++at) {
      names.push_back(at->str());
      if (!lead.empty()) break;  // the line's own option
    }
  }
  return names;
}

std::string page_section(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t start = page.find(from);
  return start == std::string::npos ? "" : page.substr(start, page.find(to, start) - start);
}

// --help follows the manual: its groups are the sections of OPTIONS in
// their order, every option it shows is in the SYNOPSIS and has an entry
// of its own, requirements stand on lines of their own, and it ends with
// examples and the manual's name.
TEST(HelpAndVersion, HelpFollowsTheManual) {
  const ProgramResult help = run_tune({"--help"});
  ASSERT_EQ(help.exit_status, 0);
  const std::string page = read_all(GAMMA_TUNE_MANUAL);
  const std::string options = page_section(page, ".SH OPTIONS", ".SH FILES");
  std::vector<std::string> titles;
  std::istringstream lines(options);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SS ")) titles.push_back(line.substr(4));
  }
  ASSERT_EQ(titles.size(), 15u);
  std::size_t at = 0;
  for (const std::string& title : titles) {
    at = help.out.find("\n" + title + ":\n", at);
    EXPECT_NE(at, std::string::npos) << title << " in\n" << help.out;
  }
  EXPECT_EQ(help.out.find("Other options:"), std::string::npos);

  const std::vector<std::string> shown = long_options(help.out, "  -");
  std::vector<std::string> synopsis = long_options(page_section(page, ".SH SYNOPSIS", ".SH DESC"));
  std::vector<std::string> entries;
  std::istringstream entry_lines(std::regex_replace(options, std::regex(R"(\\-)"), "-"));
  for (std::string line, before; std::getline(entry_lines, line); before = line) {
    if (before == ".TP") {
      for (const std::string& name : long_options(line)) entries.push_back(name);
    }
  }
  ASSERT_GE(shown.size(), 60u) << help.out;
  std::vector<std::string> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  std::sort(synopsis.begin(), synopsis.end());
  synopsis.erase(std::unique(synopsis.begin(), synopsis.end()), synopsis.end());
  EXPECT_EQ(sorted, synopsis);
  for (const std::string& name : shown) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
  }

  const std::string column(30, ' ');
  for (const char* piece :
       {"  --measured R,X              Impedance read at the gamma's input at the design\n",
        "frequency, as built (ohms)\n                              Needs: --rod-length "
        "--capacitance\n                              Excludes: --measured-file --antenna\n",
        "  --frequency MHZ             Design frequency (MHz)\n                              "
        "Required\n",
        "  --unit UNIT                 Unit of every length: in, cm, mm or m\n"
        "                              Default: in\n",
        "\nExamples:\n  The worked design at 1500 W:\n    gamma_tune --frequency 14.2 ",
        "\nThe manual page gamma_tune(1) (man gamma_tune) describes each option in the\n"
        "section of the same name, the report and the files.\n"}) {
    EXPECT_NE(help.out.find(piece), std::string::npos) << piece << " in\n" << help.out;
  }
  std::istringstream help_lines(help.out);
  for (std::string line; std::getline(help_lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// An option gamma_tune does not have is named as unknown, before a required
// one is missed, with the nearest where one is close; an option's value is
// no option.
TEST(OptionErrors, UnknownOptionNamedWithTheNearest) {
  const std::string tail = " gamma_tune --help lists the options\n";
  const Refusal refusals[] = {
      {{"--lien", "50"}, "unknown option --lien; did you mean --line?"},
      {worked({"--frequncy", "14"}), "unknown option --frequncy; did you mean --frequency?"},
      {worked({"--nec-verfy"}), "unknown option --nec-verfy; did you mean --nec-verify?"},
      {worked({"--swep=14:14.35:0.05"}), "unknown option --swep; did you mean --sweep?"},
      {worked({"--tuning"}), "unknown option --tuning; did you mean --tuning-chart?"},
      {worked({"--xyzzy"}), "unknown option --xyzzy;"},
      {worked({"--li\x01ne"}), "unknown option --li\\x01ne; did you mean --line?"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    const ProgramResult result = run_tune(r.args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "gamma_tune: " + std::string(r.line) + tail);
    EXPECT_EQ(result.out, "");
  }
  // A value that looks like an option is the option's value.
  EXPECT_EQ(run_tune(worked({"--antenna", "--lien"})).err,
            "gamma_tune: cannot read --lien: No such file or directory\n");
}

TEST(AntennaFileErrors, RefusedWithTheLineNumber) {
  const std::string malformed = FIXTURES + "/malformed.s1p";
  const ProgramResult result = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", malformed}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err, "gamma_tune: " + malformed + ": line 5: \"-O.08\" is not a number\n");
  EXPECT_EQ(result.out, "");
}

TEST(AntennaFileErrors, SweepOutsideTheFileRange) {
  const std::string file = FIXTURES + "/s_ma_ghz.s1p";
  const ProgramResult result = run_tune(worked({"--sweep", "13.9:14.4:0.1", "--antenna", file}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err, "gamma_tune: --sweep 13.9 to 14.4 MHz reaches outside " + file +
                            ", which covers 14 to 14.4 MHz\n");
}

TEST(AntennaFileErrors, MissingFile) {
  const std::string file = FIXTURES + "/missing.csv";
  const ProgramResult result = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", file}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err, "gamma_tune: cannot read " + file + ": No such file or directory\n");
}

// Antenna files that once gave misleading messages or wrong figures: each
// is refused with its own message before any output, or read as the clean
// file it stands for, giving the same report byte for byte.
TEST(AntennaFileErrors, HostileFilesGetTrueMessages) {
  constexpr char NUL_ROW[] = "MHz,R,X\n14,2\0005,0\n";  // a NUL byte in a field
  const std::string folder = temp_path("hostile");
  std::filesystem::create_directory(folder);
  const auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const std::string too_long = ": line 1: longer than 4096 bytes, more than any antenna file holds";
  struct Refused {
    std::string path;  // an existing file, or a name in the folder written with bytes
    std::string bytes;
    std::string err;
  };
  for (const Refused& r : std::vector<Refused>{
           {FIXTURES, "", "cannot read " + FIXTURES + ": Is a directory"},
           {"/dev/zero", "", "/dev/zero" + too_long},
           {"nul.csv", std::string(NUL_ROW, sizeof NUL_ROW - 1),
            "line 2: \"2\\x005\" is not a number"},
           {"twice.csv", "MHz,R,X\n14.2,25,-10\n14.0,20,-15\n14.4,31,-4\n14.2,25,-11\n",
            "lines 2 and 5 both give the frequency 14.2 MHz: give each frequency once"},
           {"inf.csv", "GHz,R,X\n1e308,25,0\n",
            "line 2: the frequency 1e308 is beyond any finite frequency"},
           {"long.s1p", std::string(5000, '!'), ""},
       }) {
    const bool named = r.path.find('/') == std::string::npos;
    const std::string path = named ? folder + "/" + r.path : r.path;
    if (named) write(path, r.bytes);
    SCOPED_TRACE(path);
    const ProgramResult result = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", path}));
    EXPECT_EQ(result.exit_status, 2);
    const std::string err = r.err.empty()               ? path + too_long
                            : r.err.starts_with("line") ? path + ": " + r.err
                                                        : r.err;
    EXPECT_EQ(result.err, "gamma_tune: " + err + "\n");
    EXPECT_EQ(result.out, "");
  }
  struct Read {
    std::string bytes;
    std::string err;  // the warnings
  };
  const std::string clean = read_all(FIXTURES + "/antenna.csv");
  const std::string path = folder + "/antenna.csv";
  write(path, clean);
  const ProgramResult reference = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", path}));
  for (const Read& r : std::vector<Read>{
           {"MHz,R,X\r14.0,20,-15\r14.2,25,-10\r14.4,31,-4\r", ""},
           {"\xef\xbb\xbf\"Freq (kHz)\",\"R\",X\r\n\"14000\",20,-15\r\n14200,25,-10\r\n14400,31,-4",
            ""},
           {"MHz,R,X\n14.0,20,-15\n14.2,25,-10\n14.4,31,-4\n14.6,-1,0\n14.8,-2,0\n",
            "gamma_tune: warning: " + path +
                ": line 5: the resistance -1 ohms is negative (and 1 more line like it, the last "
                "line 6)\n"},
           // Files as analyzers and their programs write them.
           {"MHz,R,X\n14.2,25,-10\n14.4,31,-4\n14.0,20,-15\n",
            "gamma_tune: warning: " + path +
                ": line 4: the frequency is below the one before it: the rows are sorted by "
                "frequency\n"},
           {"14.0,20,-15\n14.2,25,-10\n14.4,31,-4\n",
            "gamma_tune: warning: " + path +
                ": line 1: no header row: the columns are read as MHz, R, X\n"},
           // An analyzer that writes its last point twice.
           {"MHz,R,X\n14.0,20,-15\n14.2,25,-10\n14.4,31,-4\n14.4,31,-4\n",
            "gamma_tune: warning: " + path +
                ": line 5: the row repeats line 4 exactly: it is taken once\n"},
           {"\xef\xbb\xbf"
            "14400000,31,-4\r\n14000000,20,-15\r\n14200000,25,-10\r\n",
            "gamma_tune: warning: " + path +
                ": line 1: no header row: the columns are read as Hz, R, X (every frequency is "
                "above 100000)\n"
                "gamma_tune: warning: " +
                path +
                ": line 2: the frequency is below the one before it: the rows are sorted by "
                "frequency\n"},
       }) {
    SCOPED_TRACE(r.bytes);
    write(path, r.bytes);
    const ProgramResult result = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", path}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.out, reference.out);
  }
  std::filesystem::remove_all(folder);
}

// A file of one frequency gives the design without --sweep, the same as the
// impedance typed but for the heading that names the file; a sweep or a
// design frequency beyond it is refused, saying the file has one frequency.
TEST(AntennaFileOfOneFrequency, GivesTheDesignAndRefusesASweep) {
  const std::string path = temp_path("one.csv");
  std::ofstream(path) << "MHz,R,X\n14.2,25,-10\n";
  const ProgramResult typed = run_tune(WORKED);
  const ProgramResult from_file = run_tune(joined(WORKED_GEOMETRY, {"--antenna", path}));
  EXPECT_EQ(from_file.exit_status, 0);
  EXPECT_EQ(from_file.err, "");
  const auto body = [](const std::string& out) { return out.substr(out.find('\n')); };
  EXPECT_EQ(body(from_file.out), body(typed.out));
  EXPECT_EQ(
      from_file.out.substr(0, from_file.out.find('\n')),
      "Gamma match at 14.2 MHz: antenna 25.00 -10.00j ohms (from " + path + "), feed line 50 ohms");
  struct Refusal {
    std::vector<std::string> more;
    std::string err;
  };
  for (const Refusal& r : std::vector<Refusal>{
           {{"--sweep", "14:14.4:0.1"},
            "gamma_tune: --sweep 14 to 14.4 MHz reaches outside " + path +
                ", which has one frequency, 14.2 MHz\n"},
           {{"--frequency", "14.1"},
            "gamma_tune: --frequency 14.1 MHz lies outside " + path +
                ", which has one frequency, 14.2 MHz\n"},
       }) {
    SCOPED_TRACE(r.err);
    std::vector<std::string> args = joined(WORKED_GEOMETRY, {"--antenna", path});
    if (r.more.front() == "--frequency") {
      args = replaced(args, "--frequency", r.more.back());
    } else {
      args = joined(args, r.more);
    }
    const ProgramResult result = run_tune(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.out, "");
  }
  std::filesystem::remove(path);
}

// An inductive element no gamma of the geometry matches is told how far its
// reactance must come down, and the bound holds: at it the design matches,
// a hundredth of an ohm above it not.
TEST(NoMatch, AnInductiveElementIsToldHowFarToShortenIt) {
  const auto element = [](const char* x) {
    return joined(WORKED_GEOMETRY, {"--resistance", "7.3", "--reactance", x});
  };
  const ProgramResult inductive = run_tune(element("20.9"));
  EXPECT_EQ(inductive.exit_status, 2);
  EXPECT_EQ(inductive.err,
            "gamma_tune: no gamma match is possible with these parameters (largest feed line "
            "impedance possible is 37.7123 ohms): the element's reactance, +20.90 ohms, is more "
            "inductive than this gamma can take: shorten the element until it is at most -4.14 "
            "ohms at 14.2 MHz, or give --rod-length and --capacitance\n");
  EXPECT_EQ(run_tune(element("-4.14")).exit_status, 0);
  EXPECT_EQ(run_tune(element("-4.13")).exit_status, 2);
}

// A feed line of 5000 ohms cannot be matched: the built values must be given.
TEST(NoMatch, BuiltValuesAreRequired) {
  const ProgramResult result = run_tune(worked_with("--line", "5000"));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_TRUE(
      result.err.starts_with("gamma_tune: no gamma match is possible with these "
                             "parameters (largest feed line impedance possible is "))
      << result.err;
  EXPECT_TRUE(result.err.ends_with(" ohms): give --rod-length and --capacitance\n")) << result.err;
}

// The output files with every option at once, the built values given.
class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    result_ = run_tune(worked({"--rod-length",  "31.67",
                               "--capacitance", "158.22",
                               "--power",       "1500",
                               "--sweep",       "14:14.4:0.02",
                               "--antenna",     FIXTURES + "/antenna.csv",
                               "--csv",         csv_,
                               "--svg",         svg_,
                               "--smith",       smith_,
                               "--csv-summary", summary_,
                               "--rx-plot",     rx_,
                               "--json"}));
  }
  void TearDown() override {
    for (const std::string* path : {&csv_, &svg_, &smith_, &summary_, &rx_, &png_}) {
      std::filesystem::remove(*path);
    }
  }
  // The drawing is well-formed to xmllint and renders to a PNG.
  void expect_lints_and_renders(const std::string& svg) {
    const std::string xmllint = find_tool("xmllint");
    const std::string rsvg = find_tool("rsvg-convert");
    ASSERT_FALSE(xmllint.empty() || rsvg.empty()) << "xmllint or rsvg-convert is not installed";
    const ProgramResult lint = run_tune({"--noout", svg}, xmllint);
    EXPECT_EQ(lint.exit_status, 0) << lint.err;
    EXPECT_EQ(lint.err, "");
    const ProgramResult render = run_tune({"--format", "png", "--output", png_, svg}, rsvg);
    ASSERT_EQ(render.exit_status, 0) << render.err;
    EXPECT_TRUE(read_all(png_).starts_with("\x89PNG\r\n\x1a\n"));
  }
  std::string csv_ = temp_path("sweep.csv");
  std::string svg_ = temp_path("swr.svg");
  std::string smith_ = temp_path("smith.svg");
  std::string summary_ = temp_path("summary.csv");
  std::string rx_ = temp_path("rx.svg");
  std::string png_ = temp_path("swr.png");
  ProgramResult result_;
};

TEST_F(OutputFiles, JsonDocument) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  EXPECT_EQ(result_.err, "");
  const auto j = nlohmann::json::parse(result_.out);
  for (const char* section :
       {"inputs", "design", "as_built", "sensitivity", "sweep", "bandwidth"}) {
    EXPECT_TRUE(j.contains(section)) << section;
  }
  for (const char* key : {"swr", "capacitor_voltage_v", "capacitor_current_a", "input_impedance",
                          "return_loss_db", "reflection_coefficient"}) {
    EXPECT_TRUE(j["as_built"].contains(key)) << key;
  }
  EXPECT_TRUE(j["bandwidth"].contains("swr_2_mhz"));
  EXPECT_TRUE(j["bandwidth"].contains("swr_1_5_mhz"));
  EXPECT_EQ(j["inputs"]["power_w"], 1500.0);
  EXPECT_EQ(j["as_built"]["rod_length_source"], "given");
  EXPECT_EQ(j["sweep"]["points"].size(), 21u);
  EXPECT_EQ(j["sweep"]["antenna_source"], "antenna_file");
  EXPECT_EQ(j["sweep"]["antenna_file"], FIXTURES + "/antenna.csv");
  EXPECT_EQ(j["sweep"]["points"][10]["frequency_mhz"], 14.2);
  EXPECT_NEAR(j["sweep"]["points"][5]["antenna_impedance"]["r_ohm"].get<double>(), 22.5,
              1e-12);  // interpolated
}

TEST_F(OutputFiles, CsvSweep) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  std::istringstream csv(read_all(csv_));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "mhz,antenna_r_ohm,antenna_x_ohm,input_r_ohm,input_x_ohm,swr");
  std::vector<std::string> rows;
  while (std::getline(csv, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_TRUE(rows.front().starts_with("14,20,-15,")) << rows.front();
  EXPECT_TRUE(rows.back().starts_with("14.4,31,-4,")) << rows.back();
  for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), ','), 5);
}

TEST_F(OutputFiles, SvgWellFormedAndRenders) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  const std::string svg = read_all(svg_);
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
  for (const char* piece :
       {"Frequency (MHz)", ">SWR<", "SWR 2:1", "SWR 1.5:1", "design 14.2 MHz"}) {
    EXPECT_NE(svg.find(piece), std::string::npos) << piece;
  }
  expect_lints_and_renders(svg_);
}

TEST_F(OutputFiles, SmithChartWellFormedAndRenders) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  const std::string svg = read_all(smith_);
  for (const char* piece : {">SWR 1.5:1<", ">SWR 2:1<", ">14 MHz<", ">14.4 MHz<",
                            ">design 14.2 MHz<", "normalised to the feed line of 50 ohms"}) {
    EXPECT_NE(svg.find(piece), std::string::npos) << piece;
  }
  expect_lints_and_renders(smith_);
}

// The lowest SWR and the bandwidths are one set of figures in every output.
// The R and X plot: the antenna's and the gamma input's curves, resistance
// solid and reactance dashed, the feed line and the design frequency.
TEST_F(OutputFiles, RxPlotWellFormedAndRenders) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  const std::string drawing = read_all(rx_);
  EXPECT_EQ(xml_check::problem(drawing), "");
  for (const char* piece :
       {">Resistance and reactance from 14 to 14.4 MHz</text>", ">antenna impedance from ",
        ">antenna R</text>", ">antenna X</text>", ">gamma input R</text>", ">gamma input X</text>",
        ">feed line 50 ohms</text>", ">design 14.2 MHz</text>", ">20 m band</text>",
        "stroke=\"#a0522d\" stroke-width=\"2\" stroke-dasharray=\"7 4\""}) {
    EXPECT_NE(drawing.find(piece), std::string::npos) << piece;
  }
  expect_lints_and_renders(rx_);
}

TEST_F(OutputFiles, MinimumAndBandsAgreeAcrossOutputs) {
  ASSERT_EQ(result_.exit_status, 0) << result_.err;
  const auto bandwidth = nlohmann::json::parse(result_.out)["bandwidth"];
  ASSERT_TRUE(bandwidth["minimum_swr"].is_number());
  const double swr = bandwidth["minimum_swr"];
  const double mhz = bandwidth["minimum_swr_mhz"];
  std::istringstream summary(read_all(summary_));
  std::string header, row, field;
  std::getline(summary, header);
  std::getline(summary, row);
  EXPECT_EQ(header,
            "minimum_swr,minimum_swr_mhz,swr_2_low_mhz,swr_2_high_mhz,swr_2_mhz,"
            "swr_2_low_at_sweep_end,swr_2_high_at_sweep_end,swr_1_5_low_mhz,swr_1_5_high_mhz,"
            "swr_1_5_mhz,swr_1_5_low_at_sweep_end,swr_1_5_high_at_sweep_end");
  std::vector<std::string> fields;
  std::istringstream cells(row);
  while (std::getline(cells, field, ',')) fields.push_back(field);
  ASSERT_EQ(fields.size(), 12u) << row;
  const std::vector<nlohmann::json> expected = {
      swr,
      mhz,
      bandwidth["swr_2"]["low_mhz"],
      bandwidth["swr_2"]["high_mhz"],
      bandwidth["swr_2"]["width_mhz"],
      bandwidth["swr_2"]["low_at_sweep_end"],
      bandwidth["swr_2"]["high_at_sweep_end"],
      bandwidth["swr_1_5"]["low_mhz"],
      bandwidth["swr_1_5"]["high_mhz"],
      bandwidth["swr_1_5"]["width_mhz"],
      bandwidth["swr_1_5"]["low_at_sweep_end"],
      bandwidth["swr_1_5"]["high_at_sweep_end"],
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].is_boolean()) {
      EXPECT_EQ(fields[i], expected[i].get<bool>() ? "true" : "false");
    } else {
      // The summary holds the report's figures to 7 significant digits.
      char written[40];
      std::snprintf(written, sizeof written, "%.7g", expected[i].get<double>());
      EXPECT_EQ(fields[i], written);
    }
  }
  char label[80];
  std::snprintf(label, sizeof label, "lowest %.2f at %.4f MHz</text>", swr, mhz);
  EXPECT_NE(read_all(svg_).find(label), std::string::npos) << label;
  const ProgramResult text =
      run_tune(worked({"--rod-length", "31.67", "--capacitance", "158.22", "--sweep",
                       "14:14.4:0.02", "--antenna", FIXTURES + "/antenna.csv"}));
  std::snprintf(label, sizeof label, "\n  %-47s%10.2f at %.4f MHz\n", "Lowest SWR", swr, mhz);
  EXPECT_NE(text.out.find(label), std::string::npos) << label << "\nin\n" << text.out;
}

// A dip between two sweep frequencies: a step of 0.05 MHz finds the band
// edges and the lowest SWR that a step of 0.01 finds, for a sharp element
// read from a file (its 1.5:1 band misses every point of the coarse grid)
// and for the model with the antenna held.
TEST(SweepStep, CoarseStepFindsWhatAFineOneFinds) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // all but --sweep
    std::string range;              // FROM:TO: and the step
  };
  const Case cases[] = {
      // Designed from the file's impedance at 14.225 MHz, between the
      // coarse grid's 14.2 and 14.25.
      {"a sharp element from a file",
       {"--frequency", "14.225", "--line", "50", "--element-diameter", "0.5", "--rod-diameter",
        "0.25", "--spacing", "3", "--antenna", FIXTURES + "/sharp_element.csv"},
       "13.9:14.5:"},
      {"the model, antenna held", WORKED, "10:22:"},
  };
  const auto bandwidth = [](const Case& c, const std::string& step) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sweep", c.range + step, "--json"});
    const ProgramResult result = run_tune(args);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return nlohmann::json::parse(result.out)["bandwidth"];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto coarse = bandwidth(c, "0.05");
    const auto fine = bandwidth(c, "0.01");
    for (const char* band : {"swr_2", "swr_1_5"}) {
      SCOPED_TRACE(band);
      ASSERT_EQ(coarse[band]["found"], true);
      ASSERT_EQ(fine[band]["found"], true);
      EXPECT_EQ(coarse[band]["low_at_sweep_end"], false);
      EXPECT_EQ(coarse[band]["high_at_sweep_end"], false);
      for (const char* edge : {"low_mhz", "high_mhz", "width_mhz"}) {
        EXPECT_NEAR(coarse[band][edge].get<double>(), fine[band][edge].get<double>(), 1e-4) << edge;
      }
    }
    EXPECT_NEAR(coarse["minimum_swr"].get<double>(), fine["minimum_swr"].get<double>(), 1e-6);
    EXPECT_NEAR(coarse["minimum_swr_mhz"].get<double>(), fine["minimum_swr_mhz"].get<double>(),
                1e-4);
  }
}

// Every write to standard output is checked: a full device is status 1 with
// the system's reason, for --help and --version as for the report.
TEST(StandardOutputErrors, FullDeviceIsStatus1WithTheReason) {
  const std::vector<std::string> runs[] = {{"--help"}, {"--version"}, WORKED, worked({"--json"})};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.front());
    RunOptions options;
    options.program = GAMMA_TUNE_BINARY;
    options.args = args;
    const ProgramResult result = gamma_match::testing::run_program_with_fds(
        ::open("/dev/null", O_RDONLY | O_CLOEXEC), "/dev/full", options);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "gamma_tune: cannot write to standard output: No space left on device\n");
  }
}

// Running out of memory ends with a message and status 3, not an abort. A
// build whose sanitizers cannot start under the address space limit skips.
// gamma_tune in an address space of 12 MB.
ProgramResult limited(const std::vector<std::string>& args) {
  std::string command = "ulimit -v 12000 && exec " + std::string(GAMMA_TUNE_BINARY);
  for (const std::string& arg : args) command += " " + arg;
  return run_tune({"-c", command}, "/bin/sh");
}

TEST(UnexpectedFailures, OutOfMemoryIsStatus3WithAMessage) {
  if (limited({"--version"}).exit_status != 0) {
    GTEST_SKIP() << "this build does not start in a 12 MB address space";
  }
  const ProgramResult result = limited(worked({"--sweep", "1:101:0.001"}));
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.err, "gamma_tune: out of memory\n");
}

// An endless antenna file is read in a few kilobytes: refused for its
// line's length, not for the memory it would take whole.
TEST(UnexpectedFailures, EndlessAntennaFileInASmallAddressSpace) {
  if (limited({"--version"}).exit_status != 0) {
    GTEST_SKIP() << "this build does not start in a 12 MB address space";
  }
  const ProgramResult result =
      limited(worked({"--sweep", "14:14.4:0.1", "--antenna", "/dev/zero"}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err,
            "gamma_tune: /dev/zero: line 1: longer than 4096 bytes, more than any antenna file "
            "holds\n");
  EXPECT_EQ(result.out, "");
}

// An antenna file whose name is not UTF-8 or holds control characters: the
// JSON document stays valid JSON and the SVG well-formed XML.
TEST(HostileNames, EveryOutputStaysValid) {
  const std::string folder = temp_path("names");
  std::filesystem::create_directories(folder);
  const std::string svg = folder + "/swr.svg";
  const std::string smith = folder + "/smith.svg";
  for (const std::string name :
       {"\xff\xfe.csv", "bell\a\x01\x7f.csv", "cut\xe2\x82.csv", "amp & <lt> \"quote\".csv"}) {
    SCOPED_TRACE(name);
    const std::string antenna = folder + "/" + name;
    std::filesystem::copy_file(FIXTURES + "/antenna.csv", antenna,
                               std::filesystem::copy_options::overwrite_existing);
    const ProgramResult json = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", antenna,
                                                "--json", "--svg", svg, "--smith", smith}));
    EXPECT_EQ(json.exit_status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    ASSERT_TRUE(nlohmann::json::accept(json.out)) << json.out.substr(0, 200);
    const std::string shown = nlohmann::json::parse(json.out)["sweep"]["antenna_file"];
    EXPECT_TRUE(shown.starts_with(folder + "/")) << shown;
    EXPECT_EQ(xml_check::problem(read_all(svg)), "");
    EXPECT_EQ(xml_check::problem(read_all(smith)), "");
    const ProgramResult text = run_tune(worked({"--sweep", "14:14.4:0.1", "--antenna", antenna}));
    EXPECT_EQ(text.exit_status, 0);
    EXPECT_EQ(text.out.find_first_of("\x01\x07\x7f\xff"), std::string::npos);
    std::filesystem::remove(antenna);
  }
  std::filesystem::remove_all(folder);
}

TEST(OutputFileErrors, UnwritableFileIsStatus1) {
  const ProgramResult result =
      run_tune(worked({"--rod-length", "31.67", "--capacitance", "158.22", "--sweep", "14:14.4:0.1",
                       "--csv", "/nonexistent/dir/sweep.csv"}));
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "gamma_tune: cannot write /nonexistent/dir/sweep.csv: No such file or directory\n");
}

TEST(ManualPage, RendersWithoutWarnings) {
  const std::string groff = find_tool("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  const ProgramResult result = run_tune({"-man", "-ww", "-z", GAMMA_TUNE_MANUAL}, groff);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
}

// The manual page's example of the pictures, run as the page writes it
// with its files in a scratch folder: the figures the page quotes are the
// program's, and every file it names is written.
TEST(ManualPage, PicturesExampleRuns) {
  const std::string page = read_all(GAMMA_TUNE_MANUAL);
  std::string block;
  for (std::size_t at = page.find(".EX\n"); at != std::string::npos;
       at = page.find(".EX\n", at + 1)) {
    const std::size_t end = page.find(".EE\n", at);
    ASSERT_NE(end, std::string::npos);
    block = page.substr(at + 4, end - at - 4);
    if (block.find("\\-\\-smith") != std::string::npos) break;
    block.clear();
  }
  ASSERT_FALSE(block.empty()) << "no example with --smith";
  // The roff escapes the example uses: \- for a minus, \e for the
  // backslash that continues the line.
  std::string command;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block.compare(i, 2, "\\-") == 0) {
      command += '-';
      ++i;
    } else if (block.compare(i, 3, "\\e\n") == 0) {
      command += ' ';
      i += 2;
    } else {
      command += block[i];
    }
  }
  std::istringstream words(command);
  std::vector<std::string> args;
  for (std::string word; words >> word;) args.push_back(word);
  ASSERT_FALSE(args.empty());
  ASSERT_EQ(args.front(), "gamma_tune");
  args.erase(args.begin());

  const std::string folder = temp_path("example");
  std::filesystem::create_directories(folder);
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--antenna") {
      // The sample file as it lies before installation.
      const std::string installed = "/usr/share/doc/gamma-match/examples/";
      ASSERT_TRUE(args[i + 1].starts_with(installed)) << args[i + 1];
      args[i + 1] = TUNE_SAMPLES "/" + args[i + 1].substr(installed.size());
      continue;
    } else if (option != "--svg" && option != "--smith" && option != "--csv-summary") {
      continue;
    } else {
      outputs.push_back(folder + "/" + args[i + 1]);
    }
    args[i + 1] = folder + "/" + args[i + 1];
  }
  const ProgramResult result = run_tune(args);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(page.find("0.0292 MHz wide"), std::string::npos);
  EXPECT_NE(result.out.find("  SWR 1.5:1 bandwidth (MHz)                          0.0292 ("),
            std::string::npos)
      << result.out;
  EXPECT_NE(page.find("1.00 at 14.2250 MHz"), std::string::npos);
  EXPECT_NE(result.out.find("  Lowest SWR                                           1.00 at "
                            "14.2250 MHz\n"),
            std::string::npos)
      << result.out;
  ASSERT_EQ(outputs.size(), 3u);
  for (const std::string& output : outputs) {
    SCOPED_TRACE(output);
    const std::string contents = read_all(output);
    if (output.ends_with(".svg")) {
      EXPECT_EQ(xml_check::problem(contents), "");
    } else {
      EXPECT_TRUE(contents.starts_with("minimum_swr,")) << contents;
    }
  }
  std::filesystem::remove_all(folder);
}

// A peak capacitor voltage above a common air variable's rating gets a
// remark beneath it, in the text as in the JSON: the worked design's
// capacitor of 70.84 ohms has 1001.8 V peak across it at 5000 W.
TEST(WorkedDesign, CapacitorVoltageAboveAnAirVariablesRating) {
  const std::string remark =
      "  Capacitor voltage (V RMS)                           708.4 (1001.8 V peak)\n"
      "  (above the 1000 V peak a common air variable is rated for: use a transmitting\n"
      "  capacitor of wider spacing, a vacuum one or a coaxial one, --capacitor-tube)\n";
  for (const auto& [power, above] : {std::pair{"100", false}, {"4900", false}, {"5000", true}}) {
    SCOPED_TRACE(power);
    const ProgramResult text = run_tune(worked({"--power", power}));
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_EQ(text.out.find("common air variable") != std::string::npos, above) << text.out;
    if (above) {
      EXPECT_NE(text.out.find(remark), std::string::npos) << text.out;
    }
    const ProgramResult json = run_tune(worked({"--power", power, "--json"}));
    EXPECT_EQ(nlohmann::json::parse(json.out)["as_built"]["capacitor_above_air_variable"], above);
  }
}

// --power is the power into the match; where the SWR shows above 1.00 the
// report also gives what a transmitter of that power puts into the match,
// P (1 - |reflection|^2), and the capacitor's current and voltage at it, in
// the text as in the JSON. A matched build says nothing more.
TEST(WorkedDesign, TheCapacitorFromATransmitterOfThePowerAtTheSwr) {
  const struct {
    std::vector<std::string> build;
    std::string lines;  // empty: none told
    double delivered_w;
  } cases[] = {
      {{}, "", 100.0},
      {{"--rod-length", "30", "--capacitance", "150"},
       "At 100 W into the match\n"
       "  Capacitor current (A RMS)                            1.49\n"
       "  Capacitor voltage (V RMS)                           111.0 (156.9 V peak)\n"
       "From a 100 W transmitter at SWR 1.17: 99.40 W into the match\n"
       "  Capacitor current, transmitter (A RMS)               1.48\n"
       "  Capacitor voltage, transmitter (V RMS)              110.6 (156.5 V peak)\n",
       99.40},
      // Nearly all reflected: the current into the match is a sixteenth.
      {{"--rod-length", "10", "--capacitance", "20"},
       "From a 100 W transmitter at SWR 1176.20: 0.34 W into the match\n"
       "  Capacitor current, transmitter (A RMS)               0.26\n"
       "  Capacitor voltage, transmitter (V RMS)              147.7 (208.9 V peak)\n",
       0.34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const ProgramResult text = run_tune(worked(c.build));
    ASSERT_EQ(text.exit_status, 0) << text.err;
    if (c.lines.empty()) {
      EXPECT_EQ(text.out.find("transmitter"), std::string::npos) << text.out;
      EXPECT_NE(text.out.find("\nAt 100 W\n"), std::string::npos) << text.out;
    } else {
      EXPECT_NE(text.out.find(c.lines), std::string::npos) << text.out;
    }
    const ProgramResult json = run_tune(worked(joined(c.build, {"--json"})));
    const nlohmann::json a = nlohmann::json::parse(json.out)["as_built"];
    EXPECT_NEAR(a["transmitter_power_into_match_w"].get<double>(), c.delivered_w, 0.005);
    EXPECT_NEAR(a["transmitter_capacitor_current_a"].get<double>(),
                a["capacitor_current_a"].get<double>() * std::sqrt(c.delivered_w / 100.0), 0.005);
  }
}

// The worked design end to end: the acceptance figures.
TEST(WorkedDesign, WorkedDesignJson) {
  const ProgramResult result = run_tune(worked({"--power", "1500", "--json"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const auto j = nlohmann::json::parse(result.out);
  const auto& d = j["design"];
  EXPECT_EQ(d["outcome"], "matched");
  EXPECT_EQ(d["converged"], true);
  EXPECT_NEAR(d["rod_length_deg"].get<double>(), 13.72, 0.005);
  EXPECT_NEAR(d["rod_length_in"].get<double>(), 31.67, 0.005);
  EXPECT_NEAR(d["capacitance_pf"].get<double>(), 158.22, 0.005);
  EXPECT_NEAR(d["capacitor_reactance_ohm"].get<double>(), -70.84, 0.005);
  EXPECT_NEAR(d["shunt_reactance_ohm"].get<double>(), 82.76, 0.005);
  // Engine values read back as the very floats the engine stored.
  EXPECT_EQ(static_cast<float>(d["section_impedance_ohm"].get<double>()), 339.018799f);
  EXPECT_EQ(static_cast<float>(d["step_up"].get<double>()), 5.18487883f);
  const auto& a = j["as_built"];
  EXPECT_EQ(a["rod_length_source"], "designed");
  EXPECT_LT(a["swr"].get<double>(), 1.005);
  EXPECT_NEAR(a["capacitor_current_a"].get<double>(), 5.48, 0.005);
  EXPECT_NEAR(a["capacitor_voltage_v"].get<double>(), 388.0, 0.5);
  EXPECT_TRUE(j["bandwidth"]["swr_2_mhz"].is_null());  // no sweep asked
  EXPECT_TRUE(j["bandwidth"]["minimum_swr"].is_null());
  EXPECT_TRUE(j["bandwidth"]["minimum_swr_mhz"].is_null());
}

TEST(WorkedDesign, WorkedDesignText) {
  const ProgramResult result = run_tune(worked({"--sweep", "13.6:14.8:0.05"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  for (const char* line : {
           "  Gamma length (deg)                                  13.72\n",
           "  Gamma length (feet)                                  2.64\n",
           "  Gamma length (inches)                               31.67\n",
           "  Gamma length (cm)                                   80.45\n",
           "  Gamma capacitor (pF)                               158.22\n",
           "  Gamma capacitor reactance (ohms)                   -70.84j\n",
           "  Equivalent gamma rod shunt reactance (ohms)         82.76j\n",
           "  Equivalent gamma rod shunt inductance (microH)     0.9276\n",
           "  Step Up Value, SU                                    5.18\n",
           "  Stepped Up Antenna Impedance (ohms)                129.62 -51.85j\n",
           "  SWR (against 50 ohms)                                1.00\n",
           "Antenna impedance held at 25 -10j ohms across the band\n",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\nin\n" << result.out;
  }
  EXPECT_NE(result.out.find("  SWR 2:1 bandwidth (MHz)"), std::string::npos);
}

TEST(WorkedDesign, NoMatchReportWithGivenValues) {
  const ProgramResult result =
      run_tune({"--frequency", "14.2", "--resistance", "25", "--reactance", "-10", "--line", "5000",
                "--element-diameter", "0.5", "--rod-diameter", "0.25", "--spacing", "3",
                "--rod-length", "31.67", "--capacitance", "158.22"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("       Largest feed line impedance possible is 150.3615 ohms\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace gamma_match::tune
