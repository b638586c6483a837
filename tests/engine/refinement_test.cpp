// Newton refinement of the match point and of the resistance peak: the
// analytic derivatives, each pass, and where six passes end.

#include "engine/refinement.h"

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "engine/impedance_derivatives.h"
#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

constexpr float TOLERANCE = 9.99999975e-5f;

struct ToleranceCase {
  float test_value;
  bool met;
};

constexpr ToleranceCase TOLERANCE_CASES[] = {
    {TOLERANCE, true},        {one_ulp_further(TOLERANCE), false},
    {3.81469727e-6f, true},   {0.0f, true},
    {0.000122070312f, false}, {FLOAT_NAN, false},
    {FLOAT_INF, false},
};

TEST(Tolerance, MetAtEqualityNeverByNaN) {
  for (const ToleranceCase& c : TOLERANCE_CASES) {
    SCOPED_TRACE(c.test_value);
    EXPECT_EQ(meets_tolerance(c.test_value), c.met);
  }
}

class RefinementTest : public EngineTest {
 protected:
  // The wave quantities, section and stopping step of a design, as the scan
  // hands them to its refinement.
  void start(const DesignInputs& inputs) {
    inputs_ = inputs;
    design_ = compute_design(inputs);
    length_ = design_.outcome.scan.rod_length;
    point_ = design_.outcome.scan.point;
  }
  Complex slope() const {
    return compute_impedance_slope(point_.theta, point_.input_impedance, design_.wave,
                                   design_.section);
  }

  DesignInputs inputs_;
  Design design_;
  float length_ = 0.0f;
  RodPoint point_;
};

struct MatchPassRow {
  float slope_used;
  float length;
  float theta;
  float shunt_reactance;
  Complex input_impedance;
  float match_error;
  bool met;
};

constexpr MatchPassRow WORKED_PASSES[] = {
    {1.50134718f,
     45.4363441f,
     0.343469471f,
     103.62191f,
     {49.9994774f, 65.3913574f},
     0.000522613525f,
     false},
    {1.5044266f,
     45.4366913f,
     0.343472093f,
     103.622765f,
     {49.9999962f, 65.3915024f},
     3.81469727e-6f,
     true},
};

TEST_F(RefinementTest, WorkedMatchPassByPass) {
  start(FIRST_DESIGN);
  ASSERT_EQ(design_.outcome.kind, OutcomeKind::Matched);
  const Complex w = slope();
  EXPECT_SAME_FLOAT(w.re, 1.50134718f);
  EXPECT_SAME_FLOAT(w.im, 0.395286918f);
  for (const MatchPassRow& row : WORKED_PASSES) {
    SCOPED_TRACE(row.length);
    EXPECT_SAME_FLOAT(slope().re, row.slope_used);
    const float match_error =
        match_pass(inputs_.line_impedance, length_, point_, design_.wave, design_.section);
    EXPECT_SAME_FLOAT(length_, row.length);
    EXPECT_SAME_FLOAT(point_.theta, row.theta);
    EXPECT_SAME_FLOAT(point_.shunt_reactance, row.shunt_reactance);
    EXPECT_SAME_FLOAT(point_.input_impedance.re, row.input_impedance.re);
    EXPECT_SAME_FLOAT(point_.input_impedance.im, row.input_impedance.im);
    EXPECT_SAME_FLOAT(point_.input_resistance, row.input_impedance.re);
    EXPECT_SAME_FLOAT(match_error, row.match_error);
    EXPECT_EQ(meets_tolerance(match_error), row.met);
  }
}

struct PeakPassRow {
  float curvature;
  float length;
  float input_resistance;
  float new_slope;
  bool met;
};

constexpr PeakPassRow PEAK_PASSES[] = {
    {-0.55274868f, 106.531425f, 482.454651f, 0.00331981946f, false},
    {-0.565664649f, 106.537292f, 482.454681f, 5.60481931e-6f, true},
};

TEST_F(RefinementTest, PeakDesignPassByPass) {
  start(PEAK_DESIGN);
  ASSERT_EQ(design_.outcome.kind, OutcomeKind::PeakBelowFeed);
  EXPECT_SAME_FLOAT(length_, 107.042252f);
  EXPECT_SAME_FLOAT(point_.input_resistance, 482.383118f);
  Complex w = slope();
  EXPECT_SAME_FLOAT(w.re, -0.28235814f);
  EXPECT_SAME_FLOAT(w.im, -11.5896521f);
  for (const PeakPassRow& row : PEAK_PASSES) {
    SCOPED_TRACE(row.length);
    EXPECT_SAME_FLOAT(
        compute_resistance_curvature(point_.theta, point_.input_impedance, w, design_.wave),
        row.curvature);
    const float slope_magnitude = peak_pass(w, length_, point_, design_.wave, design_.section);
    EXPECT_SAME_FLOAT(length_, row.length);
    EXPECT_SAME_FLOAT(point_.input_resistance, row.input_resistance);
    EXPECT_SAME_FLOAT(w.re, row.new_slope);
    EXPECT_SAME_FLOAT(slope_magnitude, row.new_slope);
    EXPECT_EQ(meets_tolerance(slope_magnitude), row.met);
    // The slope carried into the next pass is the one computed afresh there.
    EXPECT_SAME_FLOAT(slope().re, w.re);
  }
}

// The lengths after each pass until the test is met or six passes are used,
// and what the refinement hands back.
struct TraceCase {
  const char* name;
  DesignInputs inputs;
  std::size_t passes;
  std::array<float, NEWTON_ITERATIONS> lengths;
  float input_resistance;  // at the last length
  bool converged = false;  // match refinements
};

constexpr TraceCase MATCH_TRACES[] = {
    {"worked example", FIRST_DESIGN, 2, {45.4363441f, 45.4366913f}, 49.9999962f, true},
    // The first step is zero: R is Zf exactly.
    {"Zf = R of step 65",
     with_line_impedance(FIRST_DESIGN, 50.5079117f),
     1,
     {45.7746468f},
     50.5079117f,
     true},
    // One unit of L moves R by more than twice the tolerance.
    {"Zf = 300, alternating",
     {14.2f, 10.0f, -40.0f, 300.0f, 0.5f, 0.25f, 2.0f},
     6,
     {70.0039978f, 69.9964066f, 69.9963989f, 69.9964066f, 69.9963989f, 69.9964066f},
     300.000153f,
     false},
    {"Zf = 600, stuck",
     {14.2f, 10.0f, -40.0f, 600.0f, 0.5f, 0.25f, 2.0f},
     6,
     {78.2878723f, 78.2857132f, 78.2857132f, 78.2857132f, 78.2857132f, 78.2857132f},
     599.999878f,
     false},
    // R grows with the square of a short rod's length.
    {"Zf = 0, halving",
     with_line_impedance(FIRST_DESIGN, 0.0f),
     4,
     {0.352073729f, 0.176031977f, 0.0880153775f, 0.044007618f},
     6.85514606e-5f,
     true},
    // No length gives a negative resistance; no bound holds L.
    {"Zf = -5, through negative lengths",
     with_line_impedance(FIRST_DESIGN, -5.0f),
     6,
     {-99.9623337f, 74.6859283f, -14.8595867f, -1.83061647f, 37.7248039f, 9.60052776f},
     3.19676661f,
     false},
    // The scan stepped past the peak; the slope is negative there.
    {"match beyond the peak",
     BEYOND_PEAK,
     4,
     {15.4615583f, 15.4098129f, 15.3983335f, 15.3976908f},
     450.0f,
     true},
    {"worked design", WORKED_DESIGN, 1, {31.674963f}, 49.9999962f, true},
};

TEST_F(RefinementTest, MatchRefinementTraces) {
  for (const TraceCase& c : MATCH_TRACES) {
    SCOPED_TRACE(c.name);
    start(c.inputs);
    ASSERT_EQ(design_.outcome.kind, OutcomeKind::Matched);
    std::size_t passes = 0;
    bool met = false;
    while (passes < NEWTON_ITERATIONS && !met) {
      met = meets_tolerance(
          match_pass(inputs_.line_impedance, length_, point_, design_.wave, design_.section));
      EXPECT_SAME_FLOAT(length_, c.lengths[passes]);
      ++passes;
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_SAME_FLOAT(point_.input_resistance, c.input_resistance);
    // The scan's own refinement ends at the same point.
    EXPECT_EQ(design_.outcome.converged, c.converged);
    EXPECT_SAME_FLOAT(design_.outcome.refined_length, c.lengths[c.passes - 1]);
    EXPECT_SAME_FLOAT(design_.outcome.refined.input_resistance, c.input_resistance);
  }
}

constexpr TraceCase PEAK_TRACES[] = {
    {"peak design", PEAK_DESIGN, 2, {106.531425f, 106.537292f}, 482.454681f},
    // The resistance falls from step 1; the refinement finds the peak at 0.
    {"R = -25",
     {14.2f, -25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     2,
     {-0.00249644951f, 7.08287179e-11f},
     -1.77574256e-22f},
    // A positive curvature drives each pass away from the peak.
    {"sharp resonance",
     SHARP_RESONANCE,
     6,
     {191.862946f, 192.280991f, 192.838364f, 193.58165f, 194.573029f, 195.895554f},
     19.9953384f},
    {"worked design, Zf = 5000",
     with_line_impedance(WORKED_DESIGN, 5000.0f),
     1,
     {110.710228f},
     150.361481f},
};

TEST_F(RefinementTest, PeakRefinementTraces) {
  for (const TraceCase& c : PEAK_TRACES) {
    SCOPED_TRACE(c.name);
    start(c.inputs);
    ASSERT_EQ(design_.outcome.kind, OutcomeKind::PeakBelowFeed);
    Complex w = slope();
    std::size_t passes = 0;
    bool met = false;
    while (passes < NEWTON_ITERATIONS && !met) {
      met = meets_tolerance(peak_pass(w, length_, point_, design_.wave, design_.section));
      EXPECT_SAME_FLOAT(length_, c.lengths[passes]);
      ++passes;
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_SAME_FLOAT(point_.input_resistance, c.input_resistance);
    EXPECT_SAME_FLOAT(design_.outcome.largest_feed_impedance, c.input_resistance);
    EXPECT_SAME_FLOAT(design_.outcome.refined_length, c.lengths[c.passes - 1]);
  }
}

TEST_F(RefinementTest, SharpResonanceSlopeNeverMeetsTheTolerance) {
  start(SHARP_RESONANCE);
  Complex w = slope();
  EXPECT_SAME_FLOAT(
      compute_resistance_curvature(point_.theta, point_.input_impedance, w, design_.wave),
      4259.91455f);
  for (int pass = 1; pass <= NEWTON_ITERATIONS; ++pass) {
    EXPECT_GE(peak_pass(w, length_, point_, design_.wave, design_.section), 7.5f);
  }
}

TEST_F(RefinementTest, SlopeAtTheMatchBeyondThePeakIsNegative) {
  start(BEYOND_PEAK);
  EXPECT_SAME_FLOAT(slope().re, -1.97103345f);
}

}  // namespace
}  // namespace gamma_match::engine::test
