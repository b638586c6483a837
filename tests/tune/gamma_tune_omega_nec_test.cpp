// gamma_tune's omega in NEC-2 run as a program with the real nec2c: on a
// base deck's wire, its deck, and the runs NEC-2 refuses (the manual's
// worked example runs with the manual's other NEC-2 examples).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

// The 20 m dipole of the manual's example: 384.43 in of 1 in tube, its
// 0.375 in rod at 6 in strapped at 40 in, short of the gamma's 48.54 in.
const std::vector<std::string> OMEGA_DIPOLE = {
    "--frequency",    "14.2",  "--line",    "50", "--element-diameter", "1",
    "--rod-diameter", "0.375", "--spacing", "6",  "--element-length",   "384.43",
    "--rod-length",   "40",    "--omega"};

// The omega on the driven wire of a user's own deck: the rest of the array
// stays in NEC-2's model, and the refinement answers there.
TEST(OmegaNec, TheDrivenWireOfABaseDeck) {
  const ProgramResult result =
      run_tune({"--frequency", "28", "--line", "50", "--element-diameter", "0.5", "--rod-diameter",
                "0.375", "--spacing", "4", "--nec-base", FIXTURES + "/nec/yagi28.nec",
                "--driven-tag", "2", "--rod-length", "12", "--omega", "--nec-refine"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  for (const std::string& line :
       {"NEC-2 model: wire 2 of " + FIXTURES + "/nec/yagi28.nec, in free space\n",
        std::string("  Rod section alone (ohms)             26.65 +72.63j    19.78 +87.93j\n"),
        std::string("  NEC-2 raw (R = 50)                       89.54      140.52       50.00 "
                    "+0.00j     1.00\n")}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "in\n" << result.out;
  }
}

class OmegaNecDeck : public gamma_match::testing::ScratchDir {};

// The deck of the omega as built: both capacitors on the feed wire's middle
// segment, the series one as a load and the shunt one as a network across
// the source, once per frequency of a sweep.
TEST_F(OmegaNecDeck, BothCapacitorsOnTheSourceSegment) {
  const ProgramResult result =
      run_tune(joined(OMEGA_DIPOLE, {"--capacitance", "126.26", "--shunt-capacitance", "162.28",
                                     "--sweep", "14.1:14.3:0.1", "--nec-deck", path("omega.nec")}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  const std::string deck = read_all(path("omega.nec"));
  for (const char* card :
       {"CM rod 40 in of 0.375 in diameter at 6 in, series capacitor 126.26 pF, shunt\n"
        "CM capacitor 162.28 pF across the feed (a network on the source segment); the\n",
        "CM wire 5: feed wire, source, series and shunt capacitors on its middle segment\n",
        "EX 0 5 2 0 1 0\nLD 0 5 2 2 0 0 1.2626e-10\n"
        "NT 5 2 5 2 0 0.0143768584 0 0 0 0\nFR 0 1 0 0 14.1 0\nRP 0 19 19 1002 0 0 10 20\nRP 0 10 "
        "19 1002 0 0 20 20\n"
        "NT 5 2 5 2 0 0.0144788219 0 0 0 0\nFR 0 1 0 0 14.2 0\nRP 0 19 19 1002 0 0 10 20\nRP 0 10 "
        "19 1002 0 0 20 20\n"
        "NT 5 2 5 2 0 0.0145807854 0 0 0 0\nFR 0 1 0 0 14.3 0\nRP 0 19 19 1002 0 0 10 20\nRP 0 10 "
        "19 1002 0 0 20 20\nEN\n"}) {
    EXPECT_NE(deck.find(card), std::string::npos) << card << "in\n" << deck;
  }
}

// What NEC-2 says of a rod no omega serves ends the run with status 2 and
// the way the strap must go; the refinement never comes back as an answer.
TEST(OmegaNec, RodsNecTakesNoOmegaForAreRefused) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refusals[] = {
      {joined(replaced(OMEGA_DIPOLE, "--rod-length", "56"),
              {"--capacitance", "80", "--shunt-capacitance", "20", "--nec-refine"}),
       "gamma_tune: NEC-2 gives the rod section of 56 in alone 74.71 +163.07j ohms, a "
       "resistance not below the 50-ohm line: the rod is too long for an omega, which can only "
       "step the resistance up; shorten the rod (move the strap in)"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.line);
    expect_refused(r.args, 2, r.line);
  }
}

}  // namespace
}  // namespace gamma_match::tune
