// Every figure of the reports at the precision it holds: one row per
// figure, the real program run and the line it writes compared whole.
#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "gamma_match/tune/sweep/sweep.h"
#include "gamma_match/tune/text/figures.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

struct FigureCase {
  const char* figure;
  std::vector<std::string> args;
  std::string file;  // the output written there, or standard output when empty
  std::string line;  // a whole line of it, line end included
};

// The worked design at 12.7 mm and its dipole, in centimetres, for NEC-2's deck.
const std::vector<std::string> DIPOLE_CM = {
    "--frequency",    "14.2",   "--line",    "50",    "--element-diameter", "2.54",
    "--rod-diameter", "0.9525", "--spacing", "15.24", "--element-length",   "976.45",
    "--unit",         "cm"};

TEST(Figures, EachAtItsPrecision) {
  const std::string summary = temp_path("figures_summary.csv");
  const std::string deck = temp_path("figures_deck.nec");
  const std::string readings = temp_path("figures_readings.csv");
  std::ofstream(readings) << "MHz,R,X\n14,45,5\n14.05,48,2\n14.1,52,-1\n";
  const std::vector<std::string> read_back = {
      "--frequency",     "14.05", "--resistance",       "25",  "--reactance",    "-10",
      "--line",          "50",    "--element-diameter", "0.5", "--rod-diameter", "0.25",
      "--spacing",       "3",     "--rod-length",       "31",  "--capacitance",  "150",
      "--measured-file", readings};
  const FigureCase cases[] = {
      {"a reflection that rounds to zero has no angle", worked({}), "",
       "  Reflection coefficient                             0.0000\n"},
      {"a reflection with a magnitude keeps its angle", worked({"--rod-length", "30"}), "",
       "  Reflection coefficient                             0.0526 at -157.4 deg\n"},
      {"a perfect match's return loss is above the limit", worked({}), "",
       "  Return loss (dB)                               above 60 dB\n"},
      {"a return loss below the limit to the hundredth", worked({"--rod-length", "30"}), "",
       "  Return loss (dB)                                    25.58\n"},
      {"the sweep's range as typed", worked({"--sweep", "14:14.350:0.05"}), "",
       "Band sweep 14 to 14.350 MHz in steps of 0.05 MHz\n"},
      {"the sweep's first frequency with the step's decimals",
       worked({"--sweep", "14:14.350:0.05"}), "",
       "         14.00      25.00     -10.00      48.75      -1.47       1.04\n"},
      {"a frequency on a whole tenth keeps the column's decimals",
       worked({"--sweep", "14:14.350:0.05"}), "",
       "         14.10      25.00     -10.00      49.37      -0.73       1.02\n"},
      {"a step typed with an exponent", worked({"--sweep", "14:14.2:5e-2"}), "",
       "Band sweep 14 to 14.2 MHz in steps of 5e-2 MHz\n"},
      {"a step typed with an exponent gives its decimals", worked({"--sweep", "14:14.2:5e-2"}), "",
       "         14.05      25.00     -10.00      49.06      -1.10       1.03\n"},
      {"the summary's computed figures to 7 significant digits",
       worked({"--sweep", "14:14.35:0.05", "--csv-summary", summary}), summary,
       "1,14.2,14,14.35,0.35,true,true,14,14.35,0.35,true,true\n"},
      {"the deck's comment with the lengths in the builder's unit",
       joined(DIPOLE_CM, {"--nec-deck", deck}), deck,
       "CM rod 123.30 cm of 0.9525 cm diameter at 15.24 cm, capacitor 79.45 pF; the\n"
       "CM deck's lengths in inches\n"},
      {"the deck's comment with the rod and capacitor as the builder gave them",
       joined(DIPOLE_CM, {"--rod-length", "123.456", "--capacitance", "79.4", "--nec-deck", deck}),
       deck,
       "CM rod 123.456 cm of 0.9525 cm diameter at 15.24 cm, capacitor 79.4 pF; the\n"
       "CM deck's lengths in inches\n"},
      {"the readings' frequencies with the decimals of the most precise", read_back, "",
       "         14.00      27.25     -16.01      32.61     135.86\n"},
      {"a reading on a whole tenth keeps the column's decimals", read_back, "",
       "         14.10      23.62     -12.73      30.38     153.59\n"},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.figure);
    const gamma_match::testing::ProgramResult result = run_tune(c.args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string written = c.file.empty() ? result.out : read_all(c.file);
    EXPECT_NE(("\n" + written).find("\n" + c.line), std::string::npos) << written;
  }
  std::remove(summary.c_str());
  std::remove(deck.c_str());
  std::remove(readings.c_str());
}

TEST(Figures, TypedDecimals) {
  const struct {
    const char* typed;
    int decimals;
  } cases[] = {{"14", 0},     {"14.350", 3}, {" 0.05 ", 2}, {"5e-2", 2}, {"1.5e-2", 3}, {"2e3", 0},
               {"1.25E1", 1}, {"-0.5", 1},   {"14.", 0},    {"abc", 0},  {"1e-30", 17}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(typed_decimals(c.typed), c.decimals) << c.typed;
}

TEST(Figures, ComputedAndLimitedFigures) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  EXPECT_EQ(significant(0.34999999999999964, 7), "0.35");
  EXPECT_EQ(significant(14.200000243457168, 7), "14.2");
  EXPECT_EQ(significant(1296.0004, 7), "1296");
  EXPECT_EQ(significant(-0.0, 7), "0");
  EXPECT_EQ(significant(INF, 7), "inf");
  EXPECT_EQ(reflection_text({0.00004, 0.00001}), "0.0000");
  EXPECT_EQ(reflection_text({0.0, 0.00006}), "0.0001 at 90.0 deg");
  EXPECT_EQ(return_loss_text(INF), "above 60 dB");
  EXPECT_EQ(return_loss_text(60.0), "60.00");
  EXPECT_EQ(return_loss_text(60.01), "above 60 dB");
  const SweepRange untyped{14.0, 14.35, 0.05, {}, {}, {}};
  EXPECT_EQ(sweep_range_text(untyped), "14 to 14.35 MHz in steps of 0.05 MHz");
  EXPECT_EQ(grid_frequency_text(untyped, 14.1), "14.10");
}

}  // namespace
}  // namespace gamma_match::tune
