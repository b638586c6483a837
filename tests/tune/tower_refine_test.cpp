// The shunt-fed tower refined in NEC-2 with the real nec2c: the 160 m case
// over radials and over real ground, its base and its answer held against
// finer segments and a cage of twice the wires.
#include "gamma_match/tune/nec/tower_refine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
  t.cage_wires = tower_cage_wires(t.diameter_in, 18.0);
  return t;
}

// The tower's base in NEC-2, as a cage over 60 radials and over average
// ground alone, settles with the segments: within 3 % from 40 to 160 a
// wavelength.
TEST(TowerRefine, TheBaseSettlesWithTheSegments) {
  for (const int radials : {60, 0}) {
    SCOPED_TRACE(radials);
    std::vector<std::string> decks;
    for (const double per_wavelength : {40.0, 80.0, 160.0}) {
      TowerModel t = tower_160m(radials);
      t.segments_per_wavelength = per_wavelength;
      const NecOutcome<std::string> deck = tower_base_deck(t);
      ASSERT_TRUE(deck.ok()) << deck.error().message;
      decks.push_back(deck.value());
    }
    std::vector<std::complex<double>> z;
    for (const auto& run : run_decks(nec2c(), decks)) {
      ASSERT_TRUE(run.ok()) << run.error().message;
      z.push_back(run.value().front().input / double(tower_base_share(tower_160m(radials))));
    }
    for (const std::complex<double>& finer : {z[1], z[2]}) {
      EXPECT_LE(std::abs(finer - z[0]), 0.03 * std::abs(z[0])) << z[0] << " against " << finer;
    }
  }
}

// The bar of the tower's model: over 60 radials and over average ground
// alone, the 8-wire cage's refinement settles within its runs, its own
// check matches the line; a cage of 16 wires, and segments half as long,
// give the strap and the capacitor within 5 % and 3 %; the spread the
// refinement states is the 16-wire cage's own answer within 1 %; and over
// radials the answer is an independent cage deck's (779.99 in, 323.56 pF)
// within 5 %.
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
    EXPECT_NEAR(r.strap_in, b.value().strap_in, 0.03 * b.value().strap_in);
    EXPECT_NEAR(r.capacitance_pf, b.value().capacitance_pf, 0.03 * b.value().capacitance_pf);
    ASSERT_TRUE(r.spread.has_value());
    EXPECT_EQ(r.spread->cage_wires, 16);
    EXPECT_NEAR(r.spread->strap_in, c.value().strap_in, 0.01 * c.value().strap_in);
    EXPECT_NEAR(r.spread->capacitance_pf, c.value().capacitance_pf,
                0.01 * c.value().capacitance_pf);
    if (radials > 0) {
      EXPECT_NEAR(r.strap_in, 779.99, 0.05 * 779.99);
      EXPECT_NEAR(r.capacitance_pf, 323.56, 0.05 * 323.56);
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
