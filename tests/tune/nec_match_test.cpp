// The NEC-2 model of the match with the real nec2c: the figures of the
// designs checked by hand, held to the first careful run.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_base_deck.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "tune/nec_designs.h"
#include "tune/nec_program.h"

namespace gamma_match::tune::nec {
namespace {

constexpr double LENGTH_HELD = 0.05;     // in
constexpr double CAPACITOR_HELD = 0.5;   // pF
constexpr double IMPEDANCE_HELD = 0.05;  // ohms

void expect_impedance(std::complex<double> got, double r, double x) {
  EXPECT_NEAR(got.real(), r, IMPEDANCE_HELD) << got;
  EXPECT_NEAR(got.imag(), x, IMPEDANCE_HELD) << got;
}

TEST(NecMatch, TheCapacitorAddsOnlyItsReactance) {
  struct Case {
    double rod_length, pf;
  };
  // Short rods with large capacitors keep both reactances below 10 ohms,
  // where nec2c's five figures resolve 1e-3 ohm; the design's own rod and
  // a long one are held to what the printed figures resolve.
  const Case cases[] = {{2.0, 3000.0}, {2.0, 6000.0},  {4.0, 6000.0},
                        {6.0, 6000.0}, {48.58, 79.44}, {56.0, 200.0}};
  const NecRunner program = nec2c();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rod_length);
    DeckRequest r = twenty_metres();
    r.gamma.rod_length = c.rod_length;
    r.gamma.capacitance_pf = c.pf;
    const auto with = verify_match(program, r, 50.0);
    r.gamma.capacitance_pf.reset();
    const auto without = verify_match(program, r, 50.0);
    ASSERT_TRUE(with.ok() && without.ok());
    const std::complex<double> z = with.value()[0].nec.input;
    const std::complex<double> bare = without.value()[0].nec.input;
    const std::complex<double> expected =
        bare + std::complex<double>(0.0, capacitor_reactance(14.2, c.pf));
    EXPECT_EQ(z.real(), bare.real());
    EXPECT_NEAR(z.imag(), expected.imag(),
                1e-3 + printed_resolution(z.imag()) + printed_resolution(bare.imag()));
  }
}

// With the capacitor inside the rod, one run of a deck that also solves
// from the capacitor's segment gives four solutions of one frequency, the
// first with the average gain; the two-port they make (not reciprocal:
// NEC-2's matrix between wires of different radii is not quite symmetric)
// gives NEC's input for another capacitor there as a run with it does,
// to what nec2c's five figures resolve.
TEST(NecMatch, TheFourSolutionsGiveTheInputForAnyCapacitorInside) {
  const NecRunner program = nec2c();
  DeckRequest r = twenty_metres();
  r.gamma.rod_length = 52.6;
  r.gamma.capacitor_inside = 18.56;
  r.gamma.capacitance_pf.reset();  // the rod unbroken at the capacitor's segment
  r.load_port = true;
  const auto port = run_deck(program, deck_text(build_gamma_deck(r).value()));
  ASSERT_TRUE(port.ok()) << port.error().message;
  ASSERT_EQ(port.value().size(), 4u);
  for (const NecPoint& p : port.value()) EXPECT_EQ(p.frequency_mhz, 14.2);
  EXPECT_NEAR(port.value()[0].average_gain, 0.94, 0.02);
  EXPECT_TRUE(std::isnan(port.value()[1].average_gain));
  const std::complex<double> y11 = 1.0 / port.value()[0].input;
  const std::complex<double> y22 = 1.0 / port.value()[1].input;
  const std::complex<double> y12 = 1.0 / port.value()[2].input - y11;
  const std::complex<double> y21 = 1.0 / port.value()[3].input - y22;
  EXPECT_GT(std::abs(y12 - y21), 0.05 * std::abs(y12));
  // The capacitor's own figures: the match, and either side of it.
  for (double pf : {40.0, 59.3, 90.0}) {
    SCOPED_TRACE(pf);
    const std::complex<double> load(0.0, capacitor_reactance(14.2, pf));
    const std::complex<double> predicted = 1.0 / (y11 - y12 * y21 * load / (1.0 + y22 * load));
    DeckRequest with = r;
    with.load_port = false;
    with.gamma.capacitance_pf = pf;
    const auto run = run_deck(program, deck_text(build_gamma_deck(with).value()));
    ASSERT_TRUE(run.ok()) << run.error().message;
    ASSERT_EQ(run.value().size(), 1u);
    const std::complex<double> z = run.value().front().input;
    EXPECT_NEAR(predicted.real(), z.real(), 1e-3 * std::abs(z)) << predicted << " " << z;
    EXPECT_NEAR(predicted.imag(), z.imag(), 1e-3 * std::abs(z)) << predicted << " " << z;
  }
}

TEST(NecMatch, TwentyMetreElementAsBuiltToTheModel) {
  const NecRunner program = nec2c();
  const auto bare = element_impedance(program, twenty_metres());
  ASSERT_TRUE(bare.ok()) << bare.error().message;
  expect_impedance(bare.value()[0].input, 65.102, -29.278);
  EXPECT_NEAR(bare.value()[0].average_gain, 1.000, 0.001);

  const auto verified = verify_match(program, twenty_metres(), 50.0);
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  const MatchCheck& c = verified.value()[0];
  expect_impedance(c.nec.input, 52.197, -1.605);
  EXPECT_NEAR(c.mismatch.swr, 1.055, 0.002);
  EXPECT_NEAR(c.nec.average_gain, 0.9430, 0.0005);
  EXPECT_TRUE(c.agt_applies);
  EXPECT_NEAR(c.corrected_resistance, 52.197 * 0.9430, IMPEDANCE_HELD);
}

// The deck's average gain test, extrapolated from its grids of 10 and 20
// degrees, lies closer to a grid of 1 degree than a grid of 5 degrees
// does, and within 1e-4 of it: on the 20 m dipole, its capacitor inside
// the rod (further excitations after the pattern) and the 2 m element.
TEST(NecMatch, TheAverageGainTestLiesCloseToAFineGrid) {
  constexpr double MM = 1.0 / 25.4;
  DeckRequest inside = twenty_metres();
  inside.gamma.capacitor_inside = 18.5587;
  DeckRequest two_metres = twenty_metres();
  two_metres.element = free_element(980.0 * MM, 10.0 * MM);
  two_metres.gamma = {6.0 * MM, 30.0 * MM, 194.2 * MM, 8.07};
  two_metres.frequencies = {146.0, 0.0, 1};
  const NecRunner program = nec2c();
  // The deck with one pattern card in place of its own.
  const auto gain_on = [&program](std::string deck, const std::string& card) {
    const std::size_t from = deck.find("\nRP ") + 1;
    const std::size_t to = deck.find("\n", deck.find("\nRP ", from) + 1) + 1;
    deck.replace(from, to - from, card + "\n");
    const auto solved = run_deck(program, deck);
    EXPECT_TRUE(solved.ok()) << solved.error().message;
    return solved.ok() ? solved.value()[0].average_gain : NAN;
  };
  for (const DeckRequest& request : {twenty_metres(), inside, two_metres}) {
    const std::string deck = deck_text(build_gamma_deck(request).value());
    SCOPED_TRACE(deck);
    const auto solved = run_deck(program, deck);
    ASSERT_TRUE(solved.ok()) << solved.error().message;
    const double agt = solved.value()[0].average_gain;
    const double fine = gain_on(deck, "RP 0 181 361 1002 0 0 1 1");
    const double five = gain_on(deck, "RP 0 37 73 1002 0 0 5 5");
    EXPECT_LE(std::abs(agt - fine), std::abs(five - fine)) << agt << " " << fine << " " << five;
    EXPECT_LT(std::abs(agt - fine), 1e-4) << agt << " " << fine;
  }
}

TEST(NecMatch, TwentyMetreElementRefined) {
  const NecRunner program = nec2c();
  RefineOptions options;
  options.start_length = 48.58;
  int calls = 0;
  int last = 0;
  options.progress = [&](int done, int most) {
    ++calls;
    EXPECT_EQ(done, last + 1);
    // The budget, and the feed wire's segments' variant beyond it.
    EXPECT_EQ(most, MAX_REFINE_RUNS + 1);
    last = done;
  };
  const auto refined = refine_match(program, twenty_metres(), options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  const Refinement& r = refined.value();
  EXPECT_NEAR(r.raw.rod_length, 47.746, LENGTH_HELD);
  EXPECT_NEAR(r.raw.capacitance_pf, 81.957, CAPACITOR_HELD);
  EXPECT_LT(r.raw.check.mismatch.swr, 1.01);
  ASSERT_TRUE(r.corrected.has_value());
  EXPECT_NEAR(r.corrected->rod_length, 48.899, LENGTH_HELD);
  EXPECT_NEAR(r.corrected->capacitance_pf, 79.752, CAPACITOR_HELD);
  EXPECT_NEAR(r.corrected->check.corrected_resistance, 50.0, 0.1);
  EXPECT_NEAR(r.corrected->check.nec.input.imag(), 0.0, 0.1);
  EXPECT_LE(r.runs, 10);
  EXPECT_EQ(calls, r.runs);
  // The feed wire of the rod's diameter gives an average gain test of
  // 0.77 here, no sound solution: named, and left out of the spread.
  ASSERT_EQ(r.variants.size(), 2u);
  ASSERT_EQ(r.not_cut.size(), 1u);
  EXPECT_EQ(r.not_cut[0].reason, "NEC-2 gives it an average gain test outside 0.8 to 1.25");
  EXPECT_LT(r.corrected_spread.rod_length, 0.5);
  // Five feed-wire segments where the baseline has three: the capacitor
  // 1 % up, the rod 0.4 in longer.
  EXPECT_EQ(r.variants[1].name, "feed wire in two more segments");
  EXPECT_NEAR(r.variants[1].rod_length, 48.13, 0.02);
  EXPECT_NEAR(r.variants[1].capacitance_pf, 82.77, 0.02);
}

// The capacitor inside the rod, its tube modelled as itself (1 in over
// the 0.375 in rod): refined at S/3, S/4 and S/5, the capacitor holds to
// 2 % and the rod to 1 %. With the load on the segment at the tube's
// mouth, beside the radius step, it fell from 52.0 to 43.0 pF.
TEST(NecMatch, TheCapacitorInsideTheTubeConvergesOverSegmentations) {
  const NecRunner program = nec2c();
  struct Answer {
    double per_spacing, rod, pf;
  };
  std::vector<Answer> answers;
  // At S/6 the element's segments, fitted at 2 radii, are too short for a
  // search that holds them while the rod moves.
  for (const double per_spacing : {3.0, 4.0, 5.0}) {
    SCOPED_TRACE(per_spacing);
    DeckRequest r = twenty_metres();
    r.gamma.capacitor_inside = 18.5587;
    r.gamma.tube_diameter = 1.0;
    r.variant = {per_spacing, false, "S/" + std::to_string(static_cast<int>(per_spacing))};
    RefineOptions options;
    options.start_length = 48.54;
    options.variants = false;
    const auto refined = refine_match(program, r, options);
    ASSERT_TRUE(refined.ok()) << refined.error().message;
    const Refinement& a = refined.value();
    EXPECT_LT(a.raw.check.mismatch.swr, 1.01);
    answers.push_back({per_spacing, a.raw.rod_length, a.raw.capacitance_pf});
  }
  EXPECT_NEAR(answers[0].rod, 52.97, LENGTH_HELD);
  EXPECT_NEAR(answers[0].pf, 57.90, CAPACITOR_HELD);
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.per_spacing);
    EXPECT_NEAR(a.pf, answers[0].pf, 0.02 * answers[0].pf) << a.pf;
    EXPECT_NEAR(a.rod, answers[0].rod, 0.01 * answers[0].rod) << a.rod;
  }
}

TEST(NecMatch, YagiDriverRefinedInItsArray) {
  const NecRunner program = nec2c();
  const auto base = parse_base_deck(yagi_deck(), 2);
  ASSERT_TRUE(base.ok()) << base.error().message;
  DeckRequest r = base_deck_request(base.value());
  r.gamma = {0.375, 4.0, 15.69, 60.84};
  r.frequencies = {28.0, 0.0, 1};
  const auto bare = element_impedance(program, r);
  ASSERT_TRUE(bare.ok()) << bare.error().message;
  expect_impedance(bare.value()[0].input, 30.058, -24.951);
  RefineOptions options;
  options.start_length = 15.69;
  const auto refined = refine_match(program, r, options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  EXPECT_NEAR(refined.value().raw.rod_length, 17.896, LENGTH_HELD);
  EXPECT_NEAR(refined.value().raw.capacitance_pf, 40.289, CAPACITOR_HELD);
  ASSERT_TRUE(refined.value().corrected.has_value());
  EXPECT_NEAR(refined.value().corrected->rod_length, 18.338, LENGTH_HELD);
  EXPECT_NEAR(refined.value().corrected->capacitance_pf, 39.146, CAPACITOR_HELD);
  // The budget's ten, and the feed wire's segments' variant beyond them.
  EXPECT_LE(refined.value().runs, MAX_REFINE_RUNS + 1);
}

TEST(NecMatch, OverGroundTheAverageGainIsNoTest) {
  const NecRunner program = nec2c();
  DeckRequest r = twenty_metres();
  r.element = free_element(384.43, 1.0, 400.0);
  r.ground = ground_named("average");
  const auto verified = verify_match(program, r, 50.0);
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  EXPECT_FALSE(verified.value()[0].agt_applies);
  EXPECT_DOUBLE_EQ(verified.value()[0].corrected_resistance, verified.value()[0].nec.input.real());
  RefineOptions options;
  options.start_length = 48.58;
  options.variants = false;
  const auto refined = refine_match(program, r, options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  EXPECT_FALSE(refined.value().corrected.has_value());
  EXPECT_NEAR(refined.value().raw.check.nec.input.real(), 50.0, 0.1);
  EXPECT_LE(refined.value().runs, 10);
}

// The 2 m element whose S / 3 is one element diameter: D 10 mm, d 6 mm,
// S 30 mm at 146 MHz, its segments fitted to the wires' radii (10 mm, the
// two radii NEC-2 allows at the least). A convergence run from segments of
// 12 and 11 mm moves neither answer's rod by more than 0.5 % nor its
// capacitor by more than 1 %.
TEST(NecMatch, TwoMetreElementFittedAndConverged) {
  const NecRunner program = nec2c();
  constexpr double MM = 1.0 / 25.4;
  DeckRequest r;
  r.element = free_element(980.0 * MM, 10.0 * MM);
  r.gamma = {6.0 * MM, 30.0 * MM, 180.0 * MM, 8.0};
  r.frequencies = {146.0, 0.0, 1};
  EXPECT_TRUE(fitted_segments(r));
  EXPECT_DOUBLE_EQ(gamma_segment_length(r), 10.0 * MM);
  const auto deck = build_gamma_deck(r);
  ASSERT_TRUE(deck.ok()) << deck.error().message;
  EXPECT_GE(deck.value().smallest_segment_ratio, REFUSED_SEGMENT_RATIO);
  EXPECT_TRUE(deck.value().extended_kernel);
  RefineOptions options;
  options.start_length = 194.2 * MM;
  options.variants = false;
  const auto fitted = refine_match(program, r, options);
  ASSERT_TRUE(fitted.ok()) << fitted.error().message;
  EXPECT_LE(fitted.value().runs, 10);
  ASSERT_TRUE(fitted.value().corrected.has_value());
  for (double segment_mm : {12.0, 11.0}) {
    SCOPED_TRACE(segment_mm);
    DeckRequest coarser = r;
    coarser.variant = {30.0 / segment_mm, false, "coarser"};
    EXPECT_NEAR(gamma_segment_length(coarser), segment_mm * MM, 1e-12);
    const auto x = refine_match(program, coarser, options);
    ASSERT_TRUE(x.ok()) << x.error().message;
    EXPECT_LE(x.value().runs, 10);
    const std::pair<RefinedMatch, RefinedMatch> answers[] = {
        {fitted.value().raw, x.value().raw}, {*fitted.value().corrected, *x.value().corrected}};
    for (const auto& [a, b] : answers) {
      EXPECT_LE(std::abs(a.rod_length - b.rod_length), 0.005 * a.rod_length);
      EXPECT_LE(std::abs(a.capacitance_pf - b.capacitance_pf), 0.01 * a.capacitance_pf);
    }
  }
}

// A strap of an eighth of the element's diameter: NEC-2's matching rod
// and capacitor move (the corrected ones by about a tenth of an inch and
// under a picofarad here, the raw rod by inches as the average gain moves
// further from 1).
TEST(NecMatch, TheStrapsDiameterMovesTheMatch) {
  const NecRunner program = nec2c();
  RefineOptions options;
  options.start_length = 48.58;
  options.variants = false;
  const auto element_strap = refine_match(program, twenty_metres(), options);
  DeckRequest thin = twenty_metres();
  thin.gamma.strap_diameter = 0.125;
  const auto deck = build_gamma_deck(thin);
  ASSERT_TRUE(deck.ok()) << deck.error().message;
  for (const NecWire& w : deck.value().wires) {
    EXPECT_DOUBLE_EQ(w.radius, w.name == "shorting strap" ? 0.0625
                               : w.name == "gamma rod"    ? 0.1875
                                                          : 0.5)
        << w.name;
  }
  const auto thin_strap = refine_match(program, thin, options);
  ASSERT_TRUE(element_strap.ok() && thin_strap.ok());
  const Refinement& a = element_strap.value();
  const Refinement& b = thin_strap.value();
  EXPECT_LE(a.runs, 10);
  EXPECT_LE(b.runs, 10);
  EXPECT_GT(b.raw.rod_length - a.raw.rod_length, 2.0);
  EXPECT_GT(b.corrected->rod_length - a.corrected->rod_length, 0.05);
  EXPECT_LT(b.corrected->rod_length - a.corrected->rod_length, 0.5);
  EXPECT_GT(b.corrected->capacitance_pf - a.corrected->capacitance_pf, 0.3);
  EXPECT_LT(b.corrected->capacitance_pf - a.corrected->capacitance_pf, 3.0);
  EXPECT_GT(std::abs(b.corrected->check.nec.average_gain - 1.0),
            std::abs(a.corrected->check.nec.average_gain - 1.0));
}

TEST(NecMatch, OneSweepRunAgreesWithSingleRuns) {
  const NecRunner program = nec2c();
  DeckRequest r = twenty_metres();
  r.frequencies = {14.0, 0.1, 4};
  const auto swept = verify_match(program, r, 50.0);
  ASSERT_TRUE(swept.ok()) << swept.error().message;
  ASSERT_EQ(swept.value().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    DeckRequest one = twenty_metres();
    one.frequencies = {14.0 + 0.1 * i, 0.0, 1};
    const auto single = verify_match(program, one, 50.0);
    ASSERT_TRUE(single.ok());
    EXPECT_NEAR(swept.value()[i].nec.frequency_mhz, 14.0 + 0.1 * i, 1e-9);
    EXPECT_EQ(swept.value()[i].nec.input, single.value()[0].nec.input);
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
