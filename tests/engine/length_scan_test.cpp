// Input impedance versus rod length, the scan's two tests, and where the
// scan stops.

#include "engine/length_scan.h"

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input_impedance.h"
#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

// Checks the length scan from the inside out: first one evaluated rod point, then the two
// comparisons that stop the scan, then whole designs run through compute_design. Most expectations
// sit in tables that a loop walks, with SCOPED_TRACE naming the failing row. Floats are compared
// bit for bit, so a reordered or differently rounded operation in the engine shows up here even
// when the result is numerically close. Tests that run a scan use LengthScanTest, whose fixture
// turns a rejected math argument into an exception.
struct PointCase {
  float rod_length;
  RodPoint point;  // theta, tan_theta, shunt_reactance, input_impedance, R
};

// The first design (Zs = 135.520966, Z0 = 289.733734) at its steps 1, 65
// and 294.
constexpr PointCase FIRST_DESIGN_POINTS[] = {
    {0.704225361f,
     {0.00532348966f, 0.00532353995f, 1.54240906f, {0.0175523963f, 1.54220927f}, 0.0175523963f}},
    {45.7746468f,
     {0.346026838f, 0.360532433f, 104.458405f, {50.5079117f, 65.5273361f}, 50.5079117f}},
    {207.042252f,
     {1.56510603f, 175.735992f, 50916.6445f, {135.520004f, 0.360703319f}, 135.520004f}},
};

// The rod lengths are multiples of 10 / 14.2 = 0.704225 inches, so step 65 is 45.7746. There theta
// is 2 pi * 45.7746 / 831.18 = 0.34603, and the shunt reactance is 289.733734 * tan(theta) =
// 104.458. By step 294 the shunt is over 50000 ohms and hardly loads the element, so R has come
// close to Zs.
TEST(EvaluateAtLength, FirstDesignSteps) {
  const WaveQuantities wave = compute_wave_quantities(FIRST_DESIGN.frequency_mhz);
  const GammaSection section = compute_gamma_section(FIRST_DESIGN, wave);
  for (const PointCase& c : FIRST_DESIGN_POINTS) {
    SCOPED_TRACE(c.rod_length);
    const RodPoint p = evaluate_at_length(c.rod_length, wave, section);
    EXPECT_SAME_FLOAT(p.theta, c.point.theta);
    EXPECT_SAME_FLOAT(p.tan_theta, c.point.tan_theta);
    EXPECT_SAME_FLOAT(p.shunt_reactance, c.point.shunt_reactance);
    EXPECT_SAME_FLOAT(p.input_impedance.re, c.point.input_impedance.re);
    EXPECT_SAME_FLOAT(p.input_impedance.im, c.point.input_impedance.im);
    // R is stored apart from the complex value and must hold the same bits as its real part.
    EXPECT_SAME_FLOAT(p.input_resistance, c.point.input_resistance);
  }
}

TEST(InputImpedanceAt, InfiniteShuntLeavesTheReciprocalOfTheStoredAdmittance) {
  // D = 0 makes the shunt infinite: the rod's admittance vanishes and Zin is
  // 1 / ys with ys = 1/Zs already rounded (1/25 is not a float).
  const Complex zin = input_impedance_at(FLOAT_INF, {25.0f, 0.0f});
  EXPECT_SAME_FLOAT(zin.re, 24.9999994f);
  // The sign of zero is compared too, so a result of -0 would fail.
  EXPECT_SAME_FLOAT(zin.im, 0.0f);
}

// One row type serves both predicates, since each takes the current resistance first and the value
// to compare it with second.
struct TestCase {
  float resistance;
  float other;  // previous resistance or Zf
  bool fires;
};

// The peak test fires when the resistance is at most the previous one. The first row is step 152
// of the peak design against step 151. Writing the test as "not greater than" would look
// equivalent but would fire on the NaN rows.
constexpr TestCase PEAK_TESTS[] = {
    {482.383118f, 482.44342f, true},
    {1.0f, 1.0f, true},
    {-1.0f, -1.0f, true},
    {2.0f, 1.0f, false},
    {FLOAT_NAN, 1.0f, false},
    {1.0f, FLOAT_NAN, false},
    {-FLOAT_INF, -FLOAT_INF, true},
    {FLOAT_INF, FLOAT_NAN, false},
};

// The match test fires when the resistance is at least Zf. The first and third rows are steps 65
// and 64 of the first design, on either side of 50 ohms. Zero and negative zero compare equal, so
// that row counts as a tie.
constexpr TestCase MATCH_TESTS[] = {
    {50.5079117f, 50.0f, true}, {50.0f, 50.0f, true},      {49.4483833f, 50.0f, false},
    {FLOAT_NAN, 50.0f, false},  {50.0f, FLOAT_NAN, false}, {FLOAT_INF, 50.0f, true},
    {0.0f, -0.0f, true},        {-5.0f, -5.0f, true},
};

// Ties must fire because a feed impedance equal to a step's resistance has to stop the scan at
// that very step. NaN must not fire, which lets a design with undefined resistances run to the
// last step instead of reporting a false match or peak.
TEST(ScanTests, TiesFireAndNaNNeverFires) {
  for (const TestCase& c : PEAK_TESTS) {
    SCOPED_TRACE(testing::Message() << "peak " << c.resistance << " vs " << c.other);
    EXPECT_EQ(resistance_stopped_rising(c.resistance, c.other), c.fires);
  }
  for (const TestCase& c : MATCH_TESTS) {
    SCOPED_TRACE(testing::Message() << "match " << c.resistance << " vs " << c.other);
    EXPECT_EQ(resistance_reaches_feed(c.resistance, c.other), c.fires);
  }
}

struct StopCase {
  const char* name;
  DesignInputs inputs;
  OutcomeKind kind;
  int step_number;
  float rod_length;
  float input_resistance;  // at the stopping step
};

// Several rows come in pairs: setting Zf to exactly the resistance of the step before moves the
// stop one step earlier, as from 152 to 151 in the peak design. With R = -25, step 1 gives about
// -0.0176, still above the initial -1, so the peak test fires only at step 2, where -0.0702 is
// lower than -0.0176.
constexpr StopCase STOP_CASES[] = {
    {"first design", FIRST_DESIGN, OutcomeKind::Matched, 65, 45.7746468f, 50.5079117f},
    // A feed impedance equal to a step's resistance stops the scan there.
    {"Zf = R of step 64", with_line_impedance(FIRST_DESIGN, 49.4483833f), OutcomeKind::Matched, 64,
     45.0704231f, 49.4483833f},
    {"Zf = R of step 1", with_line_impedance(FIRST_DESIGN, 0.0175523963f), OutcomeKind::Matched, 1,
     0.704225361f, 0.0175523963f},
    {"Zf = 0", with_line_impedance(FIRST_DESIGN, 0.0f), OutcomeKind::Matched, 1, 0.704225361f,
     0.0175523963f},
    {"first design, Zf = 300", with_line_impedance(FIRST_DESIGN, 300.0f),
     OutcomeKind::NoSolutionInQuarterWave, 294, 207.042252f, 135.520004f},
    {"peak design", PEAK_DESIGN, OutcomeKind::PeakBelowFeed, 152, 107.042252f, 482.383118f},
    {"peak design, Zf = R of step 151", with_line_impedance(PEAK_DESIGN, 482.44342f),
     OutcomeKind::Matched, 151, 106.338028f, 482.44342f},
    {"worked design", WORKED_DESIGN, OutcomeKind::Matched, 45, 31.6901417f, 50.0426292f},
    {"worked design, Zf = 5000", with_line_impedance(WORKED_DESIGN, 5000.0f),
     OutcomeKind::PeakBelowFeed, 158, 111.267609f, 150.359802f},
    {"worked design, Zf = 300", with_line_impedance(WORKED_DESIGN, 300.0f),
     OutcomeKind::PeakBelowFeed, 158, 111.267609f, 150.359802f},
    {"R = -25: falling from step 1",
     {14.2f, -25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     OutcomeKind::PeakBelowFeed,
     2,
     1.40845072f,
     -0.0701862946f},
    // Step 1's resistance is both at most the initial -1 and at least Zf:
    // the peak test comes first.
    {"peak before match",
     {14.2f, -0.5f, 0.0f, -100.0f, 0.5f, 0.25f, 5.0f},
     OutcomeKind::PeakBelowFeed,
     1,
     0.704225361f,
     -1.05378187f},
    {"sharp resonance", SHARP_RESONANCE, OutcomeKind::PeakBelowFeed, 272, 191.549301f, 628.509155f},
    {"sharp resonance, Zf = R of step 271", with_line_impedance(SHARP_RESONANCE, 9797.33105f),
     OutcomeKind::Matched, 271, 190.845078f, 9797.33105f},
    {"beyond the peak", BEYOND_PEAK, OutcomeKind::Matched, 99, 15.3314857f, 450.256378f},
    {"beyond the peak, Zf = R of step 98", with_line_impedance(BEYOND_PEAK, 449.854095f),
     OutcomeKind::Matched, 98, 15.1766224f, 449.854095f},
    // Undefined resistances fire neither test, all the way to step 294.
    {"R = X = 0",
     {14.2f, 0.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     OutcomeKind::NoSolutionInQuarterWave,
     294,
     207.042252f,
     FLOAT_NAN},
    {"d = 0",
     {14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.0f, 2.0f},
     OutcomeKind::NoSolutionInQuarterWave,
     294,
     207.042252f,
     FLOAT_NAN},
};

using LengthScanTest = EngineTest;

// The checks read outcome.scan, which keeps the stopping step as scanned; the Newton-refined
// length and resistance are held separately in the outcome.
TEST_F(LengthScanTest, StopsAtTheFirstStepThatFiresATest) {
  for (const StopCase& c : STOP_CASES) {
    SCOPED_TRACE(c.name);
    const Design d = compute_design(c.inputs);
    EXPECT_EQ(d.outcome.kind, c.kind);
    EXPECT_EQ(d.outcome.scan.step_number, c.step_number);
    EXPECT_SAME_FLOAT(d.outcome.scan.rod_length, c.rod_length);
    EXPECT_SAME_FLOAT(d.outcome.scan.point.input_resistance, c.input_resistance);
    // When the scan runs out of steps, the reported limit is the last step's resistance unchanged.
    // After a peak it comes from the refinement instead and can differ from the scanned value, so
    // it is not compared here.
    if (c.kind == OutcomeKind::NoSolutionInQuarterWave) {
      EXPECT_SAME_FLOAT(d.outcome.largest_feed_impedance, c.input_resistance);
    }
  }
}

TEST_F(LengthScanTest, StepLengthIsTenOverF) {
  const Design d = compute_design(FIRST_DESIGN);
  EXPECT_SAME_FLOAT(d.outcome.scan.step_length, 0.704225361f);
}

TEST_F(LengthScanTest, ZeroSectionImpedanceGivesOnlyUndefinedResistances) {
  const WaveQuantities wave = compute_wave_quantities(FIRST_DESIGN.frequency_mhz);
  GammaSection section = compute_gamma_section(FIRST_DESIGN, wave);
  section.section_impedance = {0.0f, 0.0f};
  // The scan is called directly because compute_design would build its own section. With Z0 = 0
  // the shunt reactance is 0 at each step, the input impedance becomes NaN, and neither test can
  // fire.
  const ScanOutcome outcome = run_length_scan(FIRST_DESIGN, wave, section);
  EXPECT_EQ(outcome.kind, OutcomeKind::NoSolutionInQuarterWave);
  EXPECT_TRUE(is_nan(outcome.largest_feed_impedance));
}

// Step length and wavelength both change sign with the frequency, so theta, their ratio, does not:
// -45.7746 / -831.18 leads to the same 0.34603. Negating a float is exact, which is why the
// mirrored results can be held to the same bits.
TEST_F(LengthScanTest, NegativeFrequencyMirrorsLengthsAndKeepsResistances) {
  for (const DesignInputs& positive :
       {FIRST_DESIGN, PEAK_DESIGN, WORKED_DESIGN, with_line_impedance(FIRST_DESIGN, 300.0f),
        BEYOND_PEAK, SHARP_RESONANCE}) {
    SCOPED_TRACE(positive.frequency_mhz);
    DesignInputs negative = positive;
    negative.frequency_mhz = -positive.frequency_mhz;
    const ScanOutcome p = compute_design(positive).outcome;
    const ScanOutcome n = compute_design(negative).outcome;
    EXPECT_EQ(n.kind, p.kind);
    EXPECT_EQ(n.converged, p.converged);
    EXPECT_EQ(n.scan.step_number, p.scan.step_number);
    EXPECT_SAME_FLOAT(n.scan.rod_length, -p.scan.rod_length);
    EXPECT_SAME_FLOAT(n.scan.point.theta, p.scan.point.theta);
    EXPECT_SAME_FLOAT(n.scan.point.input_resistance, p.scan.point.input_resistance);
    EXPECT_SAME_FLOAT(n.largest_feed_impedance, p.largest_feed_impedance);
    // Only a match or a peak is followed by a refinement, so only those outcomes have refined
    // values worth comparing.
    if (p.kind != OutcomeKind::NoSolutionInQuarterWave) {
      EXPECT_SAME_FLOAT(n.refined_length, -p.refined_length);
      EXPECT_SAME_FLOAT(n.refined.input_resistance, p.refined.input_resistance);
    }
  }
}

// The step is 10 / f and the wavelength is also proportional to 1 / f, so the frequency cancels
// and theta at the last step is about the same for every row. Zf = 1e30 is out of reach and X = 0
// keeps the resistance rising, so neither test ends the scan early.
TEST_F(LengthScanTest, LastStepIsJustShortOfAQuarterWaveAtAnyFrequency) {
  for (const float f : {0.001f, 1.8f, 3.5f, 10.1f, 14.2f, 50.0f, 144.0f, 1296.0f, 1e6f}) {
    SCOPED_TRACE(f);
    const Design d = compute_design({f, 25.0f, 0.0f, 1e30f, 0.5f, 0.25f, 2.0f});
    ASSERT_EQ(d.outcome.kind, OutcomeKind::NoSolutionInQuarterWave);
    // For positive floats the difference of the bit patterns counts units in the last place. Four
    // of them, about 5e-7 radians here, allow for 10 / f and the wavelength rounding differently
    // at each frequency.
    EXPECT_LE(std::abs(static_cast<int>(bits_of(d.outcome.scan.point.theta)) -
                       static_cast<int>(bits_of(1.56510603f))),
              4);
  }
}

}  // namespace
}  // namespace gamma_match::engine::test
