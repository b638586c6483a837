// The omega in NEC-2 with the real nec2c: its shunt capacitor held to the
// lumped one across the feed, and the refinement of its two capacitors.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "gamma_match/tune/nec/omega_refine.h"
#include "tune/nec_designs.h"
#include "tune/nec_program.h"

namespace gamma_match::tune::nec {
namespace {

// nec2c prints impedances and currents to five figures.
constexpr double PRINTED = 1e-4;

// The omega's input from its own deck against the lumped route: NEC-2's
// gamma section alone (the rod and series capacitor), the shunt capacitor
// put in parallel by hand; at one frequency and across a sweep, in free
// space and over ground, with the series capacitor on the source segment
// and inside the rod.
TEST(NecOmega, TheShuntCapacitorIsTheLumpedOneAcrossTheFeed) {
  struct Case {
    const char* name;
    double rod, series_pf, shunt_pf;
    FrequencyPlan frequencies;
    double height;  // over average ground; 0: free space
    std::optional<double> inside;
  };
  const Case cases[] = {
      {"designed omega", 40.0, 121.59, 165.14, {14.2, 0.0, 1}, 0.0, {}},
      {"short rod, large capacitors", 24.0, 400.0, 450.0, {14.2, 0.0, 1}, 0.0, {}},
      {"long rod, small shunt", 46.0, 90.0, 20.0, {14.2, 0.0, 1}, 0.0, {}},
      {"swept", 40.0, 121.59, 165.14, {13.9, 0.15, 5}, 0.0, {}},
      {"over ground", 40.0, 121.59, 165.14, {14.2, 0.0, 1}, 400.0, {}},
      {"series capacitor inside the rod", 40.0, 121.59, 165.14, {14.2, 0.0, 1}, 0.0, 10.0},
  };
  const NecRunner program = nec2c();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRequest r = twenty_metres();
    r.frequencies = c.frequencies;
    if (c.height > 0.0) {
      raise(r, c.height);
      r.ground = ground_named("average");
    }
    r.gamma.rod_length = c.rod;
    r.gamma.capacitance_pf = c.series_pf;
    r.gamma.capacitor_inside = c.inside;
    const auto gamma = verify_match(program, r, 50.0);
    r.gamma.shunt_pf = c.shunt_pf;
    const auto omega = verify_match(program, r, 50.0);
    ASSERT_TRUE(gamma.ok() && omega.ok());
    ASSERT_EQ(omega.value().size(), static_cast<std::size_t>(c.frequencies.count));
    ASSERT_EQ(gamma.value().size(), omega.value().size());
    for (std::size_t k = 0; k < omega.value().size(); ++k) {
      const double f = c.frequencies.start_mhz + k * c.frequencies.step_mhz;
      SCOPED_TRACE(f);
      EXPECT_NEAR(omega.value()[k].nec.frequency_mhz, f, 1e-6);
      const std::complex<double> by_hand =
          with_shunt_capacitor(gamma.value()[k].nec.input, f, c.shunt_pf);
      const std::complex<double> z = omega.value()[k].nec.input;
      EXPECT_LE(std::abs(z - by_hand), 3.0 * PRINTED * std::abs(gamma.value()[k].nec.input))
          << z << " against " << by_hand;
      // A lossless capacitor changes nothing NEC-2 radiates.
      EXPECT_NEAR(omega.value()[k].nec.average_gain, gamma.value()[k].nec.average_gain, 2e-5);
    }
  }
}

RefineOptions line_50() {
  RefineOptions options;
  options.line_impedance = 50.0;
  return options;
}

DeckRequest omega_on_twenty_metres(double rod) {
  DeckRequest r = twenty_metres();
  r.gamma.rod_length = rod;
  r.gamma.capacitance_pf.reset();
  return r;
}

// With the strap fixed, NEC-2's rod section gives the two capacitors at
// once: one run per modelling variant, then the checks of the raw and the
// corrected answer, which match.
TEST(NecOmega, TwentyMetreElementRefinedInOneRoundAndItsCheck) {
  const NecRunner program = nec2c();
  RefineOptions options = line_50();
  int last = 0;
  options.progress = [&](int done, int most) {
    EXPECT_EQ(done, last + 1);
    EXPECT_EQ(most, 6);
    last = done;
  };
  const auto refined = refine_omega(program, omega_on_twenty_metres(40.0), options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  const OmegaRefinement& r = refined.value();
  EXPECT_EQ(r.runs, 6);
  EXPECT_EQ(last, r.runs);
  EXPECT_TRUE(r.miss.empty()) << r.miss;
  EXPECT_NEAR(r.rod_section.input.real(), 32.807, 0.001);
  EXPECT_NEAR(r.rod_section.input.imag(), 112.52, 0.01);
  EXPECT_NEAR(r.capacitors.series_pf, 126.26, 0.01);
  EXPECT_NEAR(r.capacitors.shunt_pf, 162.28, 0.01);
  // The lumped network makes the check exact to NEC-2's printed figures.
  EXPECT_NEAR(r.check.nec.input.real(), 50.0, 0.01);
  EXPECT_NEAR(r.check.nec.input.imag(), 0.0, 0.01);
  EXPECT_LT(r.check.mismatch.swr, 1.001);
  EXPECT_TRUE(r.check.agt_applies);
  // In free space the answer for R x AGT, checked beside the raw one: its
  // input with the gamma section's R x AGT is the line.
  ASSERT_TRUE(r.corrected.has_value());
  EXPECT_NEAR(r.corrected->capacitors.series_pf, 127.02, 0.01);
  EXPECT_NEAR(r.corrected->capacitors.shunt_pf, 175.95, 0.01);
  EXPECT_NEAR(r.corrected->corrected_input.real(), 50.0, 0.02);
  EXPECT_NEAR(r.corrected->corrected_input.imag(), 0.0, 0.02);
  EXPECT_LT(r.corrected->corrected_swr, 1.001);
  EXPECT_NEAR(r.corrected->check.nec.average_gain, r.check.nec.average_gain, 1e-4);
  // The feed wire of the rod's diameter gives no sound solution of the rod
  // section here: named, and left out of the spread.
  ASSERT_EQ(r.variants.size(), 2u);
  ASSERT_EQ(r.not_cut.size(), 1u);
  EXPECT_EQ(r.not_cut[0].reason, "NEC-2 gives it an average gain test outside 0.8 to 1.25");
  for (const OmegaVariantAnswer& v : r.variants) {
    EXPECT_LE(std::abs(v.capacitors.series_pf - r.capacitors.series_pf), r.series_spread_pf);
    EXPECT_LE(std::abs(v.capacitors.shunt_pf - r.capacitors.shunt_pf), r.shunt_spread_pf);
  }
}

// The answer does not hang on the segmentation: a second refinement with
// segments half as long gives both capacitors within 3 percent.
TEST(NecOmega, FinerSegmentsAgreeWithinThreePercent) {
  struct Case {
    const char* name;
    DeckRequest request;
  };
  DeckRequest ten_metres;
  ten_metres.element = free_element(196.0, 0.75);
  ten_metres.gamma = {0.375, 4.0, 18.0, {}};
  ten_metres.frequencies = {28.5, 0.0, 1};
  DeckRequest raised = omega_on_twenty_metres(36.0);
  raise(raised, 400.0);
  raised.ground = ground_named("average");
  const Case cases[] = {
      {"20 m element, 40 in rod", omega_on_twenty_metres(40.0)},
      {"20 m element, 30 in rod", omega_on_twenty_metres(30.0)},
      {"20 m element over ground, 36 in rod", raised},
      {"10 m element, 18 in rod", ten_metres},
  };
  const NecRunner program = nec2c();
  RefineOptions options = line_50();
  options.variants = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto coarse = refine_omega(program, c.request, options);
    DeckRequest finer_request = c.request;
    finer_request.variant = {6.0, false, "S/6 segments"};
    const auto finer = refine_omega(program, finer_request, options);
    ASSERT_TRUE(coarse.ok()) << coarse.error().message;
    ASSERT_TRUE(finer.ok()) << finer.error().message;
    const OmegaCapacitors& a = coarse.value().capacitors;
    const OmegaCapacitors& b = finer.value().capacitors;
    EXPECT_LE(std::abs(a.series_pf - b.series_pf), 0.03 * b.series_pf) << a.series_pf;
    EXPECT_LE(std::abs(a.shunt_pf - b.shunt_pf), 0.03 * b.shunt_pf) << a.shunt_pf;
    EXPECT_TRUE(coarse.value().miss.empty() && finer.value().miss.empty());
    // Over ground the average gain holds the ground's losses: no R x AGT.
    EXPECT_EQ(coarse.value().corrected.has_value(), !over_ground(c.request));
  }
}

// A rod that NEC-2 finds too long or too short for an omega is no answer,
// and says which way the strap must go: too long where its section alone
// reaches the line's resistance, too short where, on a high-impedance
// line, it is not inductive enough for a series capacitor.
TEST(NecOmega, RodsNecTakesNoOmegaForSayWhy) {
  struct Case {
    double rod, line;
    std::string says;
  };
  const Case cases[] = {
      {56.0, 50.0,
       "NEC-2 gives the rod section of 56 in alone 74.71 +163.07j ohms, a resistance not below "
       "the 50-ohm line: the rod is too long for an omega, which can only step the resistance "
       "up; shorten the rod (move the strap in)"},
      {40.0, 600.0,
       "NEC-2 gives the rod section of 40 in alone 32.81 +112.52j ohms, not inductive enough for "
       "a series capacitor: the rod is too short for an omega; lengthen the rod (move the strap "
       "out)"},
  };
  const NecRunner program = nec2c();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rod);
    RefineOptions options = line_50();
    options.line_impedance = c.line;
    const auto refined = refine_omega(program, omega_on_twenty_metres(c.rod), options);
    ASSERT_FALSE(refined.ok());
    EXPECT_EQ(refined.error().kind, NecErrorKind::NoMatch);
    EXPECT_EQ(refined.error().message, c.says);
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
