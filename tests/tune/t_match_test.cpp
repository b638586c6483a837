// The T match as two gammas on half the element: its balanced input by a
// second route, and the half's request.
#include "gamma_match/tune/analysis/matches/t_match.h"

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/model/design.h"

namespace gamma_match::tune {
namespace {

// The T written as one balanced network, with no call into the model: the
// antenna stepped up by SU, in parallel with the two shorted rod sections
// in series (2 j Z0 tan(beta l)), and the two series capacitors in series
// with that (2 / (j w C)). The constants are the engine's, as the model
// takes them.
Impedance balanced_route(const LineGeometry& g, const BuiltMatch& b, double f_mhz, Impedance za) {
  const double pi = engine::PI_SINGLE;
  const double wavelength_m = double{engine::SPEED_OF_LIGHT} / (f_mhz * 1e6);
  const double beta_l =
      2.0 * pi * (b.rod_length_in * double{engine::CM_PER_INCH} / 100.0) / wavelength_m;
  const double w = 2.0 * pi * f_mhz * 1e6;
  const Impedance rods(0.0, 2.0 * g.section_impedance * std::tan(beta_l));
  const Impedance stepped = g.step_up * za;
  const Impedance capacitors(0.0,
                             -2.0 / (w * b.capacitance_pf / double{engine::PICOFARADS_PER_FARAD}));
  return stepped * rods / (stepped + rods) + capacitors;
}

AnalysisRequest t_request(double r, double x, double line, double ratio) {
  AnalysisRequest q;
  q.frequency_mhz = 14.2;
  q.impedance = Impedance(r, x);
  q.line_impedance = line;
  q.element_diameter = 1.0;
  q.rod_diameter = 0.375;
  q.spacing = 6.0;
  q.match = TMatchRequest{ratio};
  q.power_w = 1500.0;
  return q;
}

engine::DesignInputs inputs_of(const AnalysisRequest& q) {
  return {static_cast<float>(q.frequency_mhz),
          static_cast<float>(q.impedance->real()),
          static_cast<float>(q.impedance->imag()),
          static_cast<float>(q.line_impedance),
          static_cast<float>(q.element_diameter),
          static_cast<float>(q.rod_diameter),
          static_cast<float>(q.spacing)};
}

// The engine's design of the half, put into the balanced network, matches
// the balanced input n Zf; off the design the two routes agree too.
TEST(TMatch, HalfDesignMatchesTheBalancedInputBySecondRoute) {
  const struct {
    double r, x, line, ratio;
  } cases[] = {
      {35, -10, 50, 4}, {40, 0, 50, 4}, {60, 15, 75, 3}, {70, -20, 300, 1}, {45, 5, 50, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    const AnalysisRequest t = t_request(c.r, c.x, c.line, c.ratio);
    const AnalysisRequest half = half_of_t_match(t);
    ASSERT_NE(half.kind<TMatchRequest>(), nullptr);
    EXPECT_DOUBLE_EQ(half.kind<TMatchRequest>()->balun_ratio, c.ratio);
    EXPECT_DOUBLE_EQ(half.line_impedance, c.line * c.ratio / 2.0);
    EXPECT_DOUBLE_EQ(half.power_w, 750.0);
    const EngineDesign design = run_engine_design(inputs_of(half));
    ASSERT_TRUE(design.matched());
    const LineGeometry g = geometry_of(design);
    const Impedance za(c.r, c.x);
    const Impedance zt = balanced_route(g, designed_match(design), 14.2, za);
    // The engine designs in single precision.
    EXPECT_NEAR(zt.real(), c.ratio * c.line, 1e-3 * c.ratio * c.line);
    EXPECT_NEAR(zt.imag(), 0.0, 1e-3 * c.ratio * c.line);
    for (const double off : {0.8, 1.25}) {
      const BuiltMatch built{designed_match(design).rod_length_in * off,
                             designed_match(design).capacitance_pf / off};
      const Impedance twice_half = 2.0 * evaluate_model(g, built, 14.1, 0.5 * za).input;
      const Impedance want = balanced_route(g, built, 14.1, za);
      EXPECT_LT(std::abs(twice_half - want) / std::abs(want), 1e-9) << off;
    }
  }
}

// A reading at the feed line's end of the balun becomes the half's by
// n / 2, and so does a file of readings; an antenna file halves.
TEST(TMatch, ReadingsAndFilesScaleToTheHalf) {
  AnalysisRequest t = t_request(35, -10, 50, 4);
  t.reading = Impedance(60, 10);
  const AntennaTable table({{14.0, {50, 5}}, {14.4, {40, -5}}});
  t.antenna = AntennaFile{"antenna.csv", table, {}};
  t.readings = AntennaFile{"readings.csv", table, {}};
  const AnalysisRequest half = half_of_t_match(t);
  EXPECT_EQ(*half.reading, Impedance(120, 20));
  EXPECT_EQ(*half.impedance, Impedance(17.5, -5.0));
  EXPECT_EQ(half.readings->table.points()[1].impedance, Impedance(80, -10));
  EXPECT_EQ(half.antenna->table.points()[1].impedance, Impedance(20, -2.5));
  EXPECT_EQ(half.antenna->name, "antenna.csv");
}

// A request asks for one match: another kind given replaces the first, and
// the analysis reports the one it holds.
TEST(TMatch, ARequestHoldsOneMatch) {
  AnalysisRequest both = t_request(35, -10, 50, 4);
  both.match = OmegaMatchRequest{};
  both.rod_length_in = 25.0;
  EXPECT_EQ(both.kind<TMatchRequest>(), nullptr);
  const Analysis omega = analyse(both);
  ASSERT_TRUE(omega.ok()) << omega.failure->message;
  EXPECT_NE(omega.report.kind<OmegaReport>(), nullptr);
  EXPECT_EQ(omega.report.kind<TMatchReport>(), nullptr);
}

// A T on NEC-2's element: each side's request carries the balun, so that
// NEC-2 models the whole T, and its element as given.
TEST(TMatch, EachSideOfATInNecKnowsItsBalun) {
  AnalysisRequest t = t_request(35, -10, 50, 2);
  t.nec = NecRequest{};
  t.nec->element_length_in = 384.0;
  t.nec->verify = true;
  const AnalysisRequest half = half_of_t_match(t);
  ASSERT_TRUE(half.nec.has_value());
  ASSERT_NE(half.kind<TMatchRequest>(), nullptr);
  const nec::NecFeed feed = kind_nec_feed(*half.kind<TMatchRequest>());
  EXPECT_EQ(feed.balun_ratio, 2.0);
  EXPECT_EQ(feed.share, 0.5);
  EXPECT_EQ(feed.deck_shape, &nec::T_MATCH_SHAPE);
  EXPECT_EQ(half.nec->element_length_in, 384.0);
  EXPECT_TRUE(half.nec->verify);
  EXPECT_FALSE(half_of_t_match(t_request(35, -10, 50, 2)).nec.has_value());
}

// A reading no antenna gives, taken at a T's balun, is warned of once: the
// T's analysis is one side's, and the warnings are the T's.
TEST(TMatch, ASuspectReadingIsWarnedOfOnce) {
  AnalysisRequest t = t_request(35, -10, 50, 4);
  t.rod_length_in = 30.0;
  t.capacitance_pf = 150.0;
  t.reading = Impedance(0.01, 500);
  const Analysis analysis = analyse(t);
  ASSERT_TRUE(analysis.ok()) << analysis.failure->message;
  int suspect = 0;
  for (const std::string& warning : analysis.report.warnings) {
    suspect += warning.rfind("check the strap", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(suspect, 1);
}

}  // namespace
}  // namespace gamma_match::tune
