// gamma_tune's shunt-fed tower in NEC-2 run as a program with the real
// nec2c: the 160 m case designed, checked and refined over radials and
// over real ground, its deck, the ground options, and the tower too short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

// A 135 ft tower of 18 in face at 1.83 MHz: a triangular lattice tower acts
// as a round conductor of 0.4214 of its face in radius (an equilateral
// triangle's equivalent radius), 15.2 in in diameter. The gamma wire is
// 1/2 in at 18 in from its axis; 1500 W.
const std::vector<std::string> TOWER_160M = {
    "--frequency", "1.83", "--line",  "50",   "--element-diameter", "15.2", "--rod-diameter", "0.5",
    "--spacing",   "18",   "--power", "1500", "--tower-height",     "1620"};
const std::vector<std::string> RADIALS = {"--radials", "60", "--radial-length", "1560"};

// The tower section whole, from the design through NEC-2's check of it to
// its refinement, the tower model's spread, the model's error and the
// capacitor's duty on NEC-2's answer: over 60 radials (the manual's
// example) and over average ground alone, whose base does not settle with
// the segments and is said so.
TEST(TowerNec, DesignedCheckedAndRefined) {
  const struct {
    std::vector<std::string> ground;
    std::string section;
    std::string err;
    std::string opening;  // the build to cut, after the dimensions
  } cases[] = {
      {RADIALS,
       "Tower: 1620.00 in high (0.251 wavelengths), equivalent diameter 15.2 in\n"
       "  Base impedance (ohms)                               44.93 +18.31j (NEC-2, 60 radials of "
       "1560.00 in over average ground)\n"
       "  Base impedance, segments halved (ohms)              46.45 +19.15j (3.6 % apart)\n"
       "  Strap height (in)                                  846.21 (52.2 % of the tower)\n"
       "  Gamma wire                                          0.5 in at 18 in from the tower's "
       "axis\n"
       "  NEC-2's input impedance, as built (ohms)            62.82 +17.38j\n"
       "  NEC-2's SWR (against 50 ohms)                        1.47\n"
       "\n"
       "NEC-2 refinement of the feed at 1.83 MHz: 8 nec2c runs (at most 16)\n"
       "                                                 strap (in)  capacitor (pF)\n"
       "  Model                                              846.21          300.76\n"
       "  NEC-2                                              784.32          315.03\n"
       "  Tower model's spread                           16 wires: 793.91 in, 311.15 pF (+1.2 %, "
       "-1.2 %)\n"
       "  Model's error                                  +61.89 in (+7.9 %), -14.27 pF (-4.5 %)\n"
       "  NEC-2's input impedance, refined (ohms)             50.00 +0.00j\n"
       "  NEC-2's SWR, refined (against 50 ohms)               1.00\n"
       "At 1500 W, on NEC-2's answer\n"
       "  Capacitor current (A RMS)                            5.48\n"
       "  Capacitor voltage (V RMS)                          1512.1 (2138.4 V peak)\n"
       "  (above the 1000 V peak a common air variable is rated for: use a transmitting\n"
       "  capacitor of wider spacing, a vacuum one or a coaxial one, --capacitor-tube)\n"
       "\n",
       "",
       "Build to cut and set: NEC-2's refined answer, SWR 1.00 against 50 ohms\n"
       "  Strap height to cut (in)                           784.32\n"
       "  Capacitor to set (pF)                              315.03\n"
       "  The model's design (strap height 846.21 in, capacitor 300.76 pF) is a\n"
       "  starting point only: the as-built figures and the tuning sensitivity below\n"
       "  are of it.\n"},
      {{},
       "Tower: 1620.00 in high (0.251 wavelengths), equivalent diameter 15.2 in\n"
       "  Base impedance (ohms)                              204.89 -20.86j (NEC-2, over average "
       "ground)\n"
       "  Base impedance, segments halved (ohms)             253.82 -36.71j (25.0 % apart: does "
       "not settle)\n"
       "  Strap height (in)                                 1127.83 (69.6 % of the tower)\n"
       "  Gamma wire                                          0.5 in at 18 in from the tower's "
       "axis\n"
       "  NEC-2's input impedance, as built (ohms)            43.55 +44.94j\n"
       "  NEC-2's SWR (against 50 ohms)                        2.56\n"
       "\n"
       "NEC-2 refinement of the feed at 1.83 MHz: 8 nec2c runs (at most 16)\n"
       "                                                 strap (in)  capacitor (pF)\n"
       "  Model                                             1127.83          149.65\n"
       "  NEC-2                                             1155.64          129.74\n"
       "  Tower model's spread                           16 wires: 1160.77 in, 129.25 pF (+0.4 %, "
       "-0.4 %)\n"
       "  Model's error                                  -27.82 in (-2.4 %), +19.91 pF (+15.3 %)\n"
       "  NEC-2's input impedance, refined (ohms)             50.00 -0.01j\n"
       "  NEC-2's SWR, refined (against 50 ohms)               1.00\n"
       "At 1500 W, on NEC-2's answer\n"
       "  Capacitor current (A RMS)                            5.48\n"
       "  Capacitor voltage (V RMS)                          3671.7 (5192.5 V peak)\n"
       "  (above the 1000 V peak a common air variable is rated for: use a transmitting\n"
       "  capacitor of wider spacing, a vacuum one or a coaxial one, --capacitor-tube)\n"
       "\n",
       "gamma_tune: warning: NEC-2's base impedance of the tower over average ground does not "
       "settle with its segments: 204.89 -20.86j ohms at 40 segments a wavelength, 253.82 -36.71j "
       "ohms at 80, 25 % apart; the design is no closer (it rests on the ground's loss at the "
       "foot: give --radials)\n",
       "Build to cut and set: NEC-2's refined answer, SWR 1.00 against 50 ohms\n"
       "  Strap height to cut (in)                          1155.64\n"
       "  Capacitor to set (pF)                              129.74\n"
       "  The model's design (strap height 1127.83 in, capacitor 149.65 pF) is a\n"
       "  starting point only: the as-built figures and the tuning sensitivity below\n"
       "  are of it.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section.substr(0, 140));
    const ProgramResult result =
        run_tune(joined(joined(TOWER_160M, c.ground), {"--nec-verify", "--nec-refine"}));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(result.out.find("\n" + c.section + "As built: strap height "), std::string::npos)
        << result.out;
    // The report opens with NEC-2's strap and capacitor; the model's
    // sections say they are of the model's design, and strap height.
    EXPECT_NE(result.out.find("S = 18 in\n\n" + c.opening + "\nDesign\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("(designed)\n"
                              "  (the model's design, a starting point: the build to cut is at "
                              "the top)\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("Tuning sensitivity of the model's design: SWR at 1.83 MHz\n"
                              "  strap height    -5 %"),
              std::string::npos);
  }
}

class TowerNecDeck : public gamma_match::testing::ScratchDir {};

// --nec-deck writes the feed as built: the tower as a cage of thin wires
// on a stub from the radials' hub, bonded by spokes, the source and the
// capacitor on the one-segment feed wire from the cage's nearest wire, the
// strap at the height designed for the tower's base over this ground, the
// pieces tapered from the feed, over the ground given.
TEST_F(TowerNecDeck, TheFeedAsBuilt) {
  const ProgramResult result = run_tune(
      joined(joined(TOWER_160M, RADIALS), {"--ground", "poor", "--nec-deck", path("tower.nec")}));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  const std::string deck = read_all(path("tower.nec"));
  for (const char* cards : {
           "CM shunt-fed tower of 1620.00 in as a cage of 8 wires of 1 in on 8.33 in, with\n"
           "CM 60 radials of 1560.00 in over poor ground (relative permittivity 13, 0.002\n"
           "CM S/m); gamma wire of 0.5 in at 18 in, strap at 830.10 in, 310.55 pF, by\n"
           "CM gamma_tune\n"
           "CM wire 1: the feed wire, source and capacitor on its one segment; 2: the strap;\n",
           "CE\nGW 1 1 8.32982 0 18 18 0 18 0.25\nGW 2 1 18 0 830.102 8.32982 0 830.102 0.25\n"
           "GW 3 1 0 0 6 0 0 12 0.5\nGW 4 1 0 0 12 8.32982 0 12 0.5\n"
           "GW 5 1 0 0 12 5.89007 5.89007 12 0.5\nGW 6 1 0 0 12 0 8.32982 12 0.5\n",
           "GN 2 0 0 0 13 0.002\nLD 0 1 1 1 0 0 3.105521e-10\nEX 0 1 1 0 1 0\n"
           "FR 0 1 0 0 1.83 0\nXQ\nEN\n",
       }) {
    EXPECT_NE(deck.find(cards), std::string::npos) << cards << "in\n" << deck;
  }
}

// --ground applies to the tower by name or by its constants, its base
// given with segments halved beside it; over poor ground alone the base
// does not settle, which a warning says; a tower in free space is refused.
TEST(TowerNec, TheGroundGiven) {
  const struct {
    std::vector<std::string> args;
    std::string lines;
    bool settles;
  } grounds[] = {
      {{"--ground", "poor"},
       "  Base impedance (ohms)                              320.57 -178.82j (NEC-2, over poor "
       "ground (relative permittivity 13, 0.002 S/m))\n"
       "  Base impedance, segments halved (ohms)             402.01 -244.70j (28.5 % apart: does "
       "not settle)\n",
       false},
      {joined(RADIALS, {"--ground-permittivity", "20", "--ground-conductivity", "0.01"}),
       "  Base impedance (ohms)                               45.45 +20.02j (NEC-2, 60 radials of "
       "1560.00 in over ground (relative permittivity 20, 0.01 S/m))\n"
       "  Base impedance, segments halved (ohms)              47.00 +20.97j (3.7 % apart)\n",
       true},
      {{"--ground", "perfect"},
       "  Base impedance (ohms)                               40.54 +23.19j (NEC-2, over perfect "
       "ground)\n"
       "  Base impedance, segments halved (ohms)              41.28 +23.83j (2.1 % apart)\n",
       true},
  };
  for (const auto& g : grounds) {
    SCOPED_TRACE(g.lines);
    const ProgramResult result = run_tune(joined(TOWER_160M, g.args));
    EXPECT_EQ(result.exit_status, 0);
    if (g.settles) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find("does not settle with its segments: 320.57 -178.82j ohms at 40 "
                                "segments a wavelength, 402.01 -244.70j ohms at 80, 29 % apart"),
                std::string::npos)
          << result.err;
    }
    EXPECT_NE(result.out.find(g.lines), std::string::npos) << result.out;
  }
  expect_refused(joined(TOWER_160M, {"--ground", "free", "--nec-refine"}), 2,
                 "gamma_tune: --ground free: a tower stands on the ground");
}

// No strap on the tower brings NEC-2's resistance up to a 2000-ohm line:
// refused with the range searched, in the unit given, and what to try,
// after the warning that its base over the ground alone does not settle.
TEST(TowerNec, NoStrapMatchesRefusedWithWhatToTry) {
  expect_refused(
      {"--frequency", "1.83", "--line", "2000", "--element-diameter", "38.6", "--rod-diameter",
       "1.27", "--spacing", "45.72", "--tower-height", "4114.8", "--unit", "cm", "--nec-refine"},
      2,
      "gamma_tune: warning: NEC-2's base impedance of the tower over average ground does not "
      "settle with its segments: 204.91 -20.87j ohms at 40 segments a wavelength, 253.85 -36.72j "
      "ohms at 80, 25 % apart; the design is no closer (it rests on the ground's loss at the foot: "
      "give --radials)\n"
      "gamma_tune: NEC-2's input resistance of the shunt feed does not reach 2000 ohms "
      "for any strap from 194.30 cm to 3705.25 cm (the highest seen is 504.8 ohms): no "
      "match by this gamma wire; try a wider --spacing or a thinner wire");
}

// The 100 ft tower at 1.8 MHz is refused before NEC-2 refines anything,
// saying it is too short and what would help.
TEST(TowerNec, TooShortRefusedBeforeTheRefinement) {
  expect_refused(
      joined(replaced(replaced(TOWER_160M, "--tower-height", "1200"), "--frequency", "1.8"),
             joined(RADIALS, {"--nec-refine"})),
      2,
      "gamma_tune: the 1200.00 in tower is 0.183 wavelengths at 1.8 MHz, too short for a shunt "
      "feed by a gamma wire alone: its base impedance of 16.70 -102.26j ohms needs the strap at "
      "1265.93 in, above the top; top loading (a beam or a top hat) to raise its electrical "
      "height towards a quarter wave would help; so would a taller tower: NEC-2's model of one "
      "1236.00 in high over the same ground (36.00 in taller, to within 12.00 in) is matched "
      "with the strap at 1221.45 in");
}

}  // namespace
}  // namespace gamma_match::tune
