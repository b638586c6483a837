// The shunt-fed tower refined in NEC-2 with the real nec2c: the 160 m case
// over radials and over real ground, its base and its answer held against
// finer segments and a cage of twice the wires.
#include "gamma_match/tune/nec/tower_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "tune/nec_program.h"

namespace gamma_match::tune::nec {
namespace {

// A 135 ft tower of 18 in face at 1.83 MHz. A triangular lattice tower
// acts as a round conductor of 0.4214 of its face in radius (the
// equivalent radius of an equilateral triangle), 15.2 in in diameter;
// the gamma wire is 1/2 in at 18 in from its axis.
constexpr double FACE_IN = 18.0;
const double EQUIVALENT_DIAMETER_IN = std::round(2.0 * 0.4214 * FACE_IN * 10.0) / 10.0;

TowerModel tower_160m(int radials) {
  TowerModel t;
  t.height_in = 1620.0;
  t.diameter_in = EQUIVALENT_DIAMETER_IN;
  t.radials = radials;
  t.radial_length_in = radials > 0 ? 1560.0 : 0.0;
  t.frequency_mhz = 1.83;
  return t;
}

// The tower's base in NEC-2 as a cage, at 40, 80 and 160 segments a
// wavelength (the tapers at the foot finer too): over 60 radials and over
// perfect ground it settles, each halving moving it less, within 6 %; over
// average ground alone it does not, as it rests on the ground's loss at
// the foot, and moves by more than a fifth.
TEST(TowerRefine, TheBaseSettlesOverRadialsNotOverTheGroundAlone) {
  const struct {
    int radials;
    std::optional<Ground> ground;
    bool settles;
  } cases[] = {
      {60, std::nullopt, true},
      {0, ground_named("perfect"), true},
      {0, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radials);
    std::vector<std::string> decks;
    for (const double per_wavelength : {40.0, 80.0, 160.0}) {
      TowerModel t = tower_160m(c.radials);
      t.ground = c.ground;
      t.segments_per_wavelength = per_wavelength;
      const NecOutcome<std::string> deck = tower_base_deck(t);
      ASSERT_TRUE(deck.ok()) << deck.error().message;
      decks.push_back(deck.value());
    }
    std::vector<std::complex<double>> z;
    for (const auto& run : run_decks(nec2c(), decks)) {
      ASSERT_TRUE(run.ok()) << run.error().message;
      z.push_back(run.value().front().input / double(tower_base_share(tower_160m(c.radials))));
    }
    if (c.settles) {
      EXPECT_LT(std::abs(z[2] - z[1]), std::abs(z[1] - z[0]));
    }
    for (const std::complex<double>& finer : {z[1], z[2]}) {
      if (c.settles) {
        EXPECT_LE(std::abs(finer - z[0]), 0.06 * std::abs(z[0])) << z[0] << " against " << finer;
      } else {
        EXPECT_GT(std::abs(finer - z[0]), 0.2 * std::abs(z[0])) << z[0] << " against " << finer;
      }
    }
  }
}

// The bar of the tower's model: over 60 radials and over average ground
// alone, the 8-wire cage's refinement settles within its runs, its own
// check matches the line; a cage of 16 wires gives the strap and the
// capacitor within 5 %; the spread the refinement states is the 16-wire
// cage's own answer within 1 %; and over radials segments half as long
// give both within 3 %, and the answer is an independent cage deck's
// (779.99 in, 323.56 pF) within 5 %. (Over the ground alone the answer
// rests on the ground's loss at the foot, as the base does, and finer
// segments there move it.)
TEST(TowerRefine, TheCageHoldsAgainstTwiceTheWiresAndFinerSegments) {
  const ShuntFeed feed{0.5, 18.0, 0.0, 0.0};
  TowerRefineOptions options;
  options.start_strap_in = 846.21;  // the line model's strap
  for (const int radials : {60, 0}) {
    SCOPED_TRACE(radials);
    const TowerModel baseline = tower_160m(radials);
    TowerModel finer = baseline;
    finer.segments_per_wavelength = 2.0 * baseline.segments_per_wavelength;
    TowerModel twice = baseline;
    twice.cage_wires = 2 * baseline.cage_wires;
    const NecOutcome<TowerRefinement> a = refine_tower(nec2c(), baseline, feed, options);
    const NecOutcome<TowerRefinement> b = refine_tower(nec2c(), finer, feed, options);
    const NecOutcome<TowerRefinement> c = refine_tower(nec2c(), twice, feed, options);
    ASSERT_TRUE(a.ok()) << a.error().message;
    ASSERT_TRUE(b.ok()) << b.error().message;
    ASSERT_TRUE(c.ok()) << c.error().message;
    for (const TowerRefinement* r : {&a.value(), &b.value(), &c.value()}) {
      EXPECT_TRUE(r->closed);
      EXPECT_EQ(r->miss, "");
      EXPECT_LE(r->runs, MAX_TOWER_REFINE_RUNS);
      EXPECT_LE(r->check.mismatch.swr, MAX_VERIFIED_SWR);
    }
    const TowerRefinement& r = a.value();
    EXPECT_NEAR(r.strap_in, c.value().strap_in, 0.05 * c.value().strap_in);
    EXPECT_NEAR(r.capacitance_pf, c.value().capacitance_pf, 0.05 * c.value().capacitance_pf);
    ASSERT_TRUE(r.spread.has_value());
    EXPECT_EQ(r.spread->cage_wires, 16);
    EXPECT_NEAR(r.spread->strap_in, c.value().strap_in, 0.01 * c.value().strap_in);
    EXPECT_NEAR(r.spread->capacitance_pf, c.value().capacitance_pf,
                0.01 * c.value().capacitance_pf);
    if (radials > 0) {
      EXPECT_NEAR(r.strap_in, b.value().strap_in, 0.03 * b.value().strap_in);
      EXPECT_NEAR(r.capacitance_pf, b.value().capacitance_pf, 0.03 * b.value().capacitance_pf);
      EXPECT_NEAR(r.strap_in, 779.99, 0.05 * 779.99);
      EXPECT_NEAR(r.capacitance_pf, 323.56, 0.05 * 323.56);
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
