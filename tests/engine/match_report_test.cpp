// The ten report values of a matched design, computed from its refined
// point, and the digits they print with.

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

// Checks what a finished design reports, from the scan through the Newton refinement to
// build_match_report. Whole designs go through compute_design and are compared bit for bit, then
// one of them is compared as printed text. Two further tests cover designs that end without a
// match, where the useful result is the largest feed impedance, and a report built from a
// hand-made outcome. Tests that compute a design use the fixture with the throwing fault handler.
struct ReportCase {
  const char* name;
  DesignInputs inputs;
  bool converged;
  MatchReport report;
};

// Fields in declaration order: length_deg, length_feet, length_inches,
// length_cm, capacitor_pf, capacitor_reactance, shunt_reactance,
// shunt_inductance_uh, step_up, stepped_up_impedance.
constexpr ReportCase REPORT_CASES[] = {
    {"X = 0, S = 2",
     {14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     true,
     {19.6795006f,
      3.78639102f,
      45.4366913f,
      115.409195f,
      171.399857f,
      -65.3915024f,
      103.622765f,
      1.16141367f,
      5.42083883f,
      {135.520966f, 0.0f}}},
    {"X = -40, Zf = 300",
     {14.2f, 25.0f, -40.0f, 300.0f, 0.5f, 0.25f, 2.0f},
     true,
     {34.9801178f,
      6.73027182f,
      80.7632599f,
      205.138672f,
      47.9064178f,
      -233.958099f,
      202.723953f,
      2.27214909f,
      5.42083883f,
      {135.520966f, -216.833557f}}},
    // Lengths, capacitance and inductance change sign; degrees and the
    // reactances do not.
    {"f = -14.2",
     {-14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     true,
     {19.6795006f,
      -3.78639102f,
      -45.4366913f,
      -115.409195f,
      -171.399857f,
      -65.3915024f,
      103.622765f,
      -1.16141367f,
      5.42083883f,
      {135.520966f, 0.0f}}},
    {"worked design",
     WORKED_DESIGN,
     true,
     {13.7190332f,
      2.63958025f,
      31.674963f,
      80.4544067f,
      158.220688f,
      -70.8383636f,
      82.7631989f,
      0.927617729f,
      5.18487883f,
      {129.621964f, -51.8487892f}}},
    // Reported from the point of pass 6 although the test was never met.
    {"not converged, Zf = 600",
     {14.2f, 10.0f, -40.0f, 600.0f, 0.5f, 0.25f, 2.0f},
     false,
     {33.9070435f,
      6.52380943f,
      78.2857132f,
      198.845703f,
      25.5174255f,
      -439.232971f,
      194.74469f,
      2.18271685f,
      5.42083883f,
      {54.2083893f, -216.833557f}}},
};

using MatchReportTest = EngineTest;

TEST_F(MatchReportTest, EveryValueAsStored) {
  for (const ReportCase& c : REPORT_CASES) {
    SCOPED_TRACE(c.name);
    const Design d = compute_design(c.inputs);
    // A failed ASSERT leaves the whole test, so the report of a design that did not match is never
    // compared and later rows are not run.
    ASSERT_EQ(d.outcome.kind, OutcomeKind::Matched);
    EXPECT_EQ(d.outcome.converged, c.converged);
    const MatchReport& r = d.report;
    const MatchReport& e = c.report;
    // The degrees come from theta, not from the length: 0.343472093 radians is 19.68 degrees. That
    // is why they stay positive at negative frequency while 45.4367 inches, 3.7864 feet and
    // 115.409 cm all change sign.
    EXPECT_SAME_FLOAT(r.length_deg, e.length_deg);
    EXPECT_SAME_FLOAT(r.length_feet, e.length_feet);
    EXPECT_SAME_FLOAT(r.length_inches, e.length_inches);
    EXPECT_SAME_FLOAT(r.length_cm, e.length_cm);
    // The capacitor cancels the input reactance, so 65.3915 ohms calls for -65.3915. At 14.2 MHz,
    // 1e12 / (2 pi * 14200000 * 65.3915) is about 171.4 pF.
    EXPECT_SAME_FLOAT(r.capacitor_pf, e.capacitor_pf);
    EXPECT_SAME_FLOAT(r.capacitor_reactance, e.capacitor_reactance);
    EXPECT_SAME_FLOAT(r.shunt_reactance, e.shunt_reactance);
    // Shunt reactance over 2 pi f, in microhenries: 103.622765 / 89.22 is about 1.1614.
    EXPECT_SAME_FLOAT(r.shunt_inductance_uh, e.shunt_inductance_uh);
    EXPECT_SAME_FLOAT(r.step_up, e.step_up);
    EXPECT_SAME_FLOAT(r.stepped_up_impedance.re, e.stepped_up_impedance.re);
    EXPECT_SAME_FLOAT(r.stepped_up_impedance.im, e.stepped_up_impedance.im);
  }
}

// Rounds to a fixed number of decimals as printf does. The buffer holds any float at the two or
// four decimals used here, and snprintf would cut longer text rather than overrun it.
std::string fixed(float value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

TEST_F(MatchReportTest, WorkedDesignPrintsItsDigits) {
  const MatchReport r = compute_design(WORKED_DESIGN).report;
  EXPECT_EQ(fixed(r.length_deg, 2), "13.72");
  EXPECT_EQ(fixed(r.length_feet, 2), "2.64");
  EXPECT_EQ(fixed(r.length_inches, 2), "31.67");
  EXPECT_EQ(fixed(r.length_cm, 2), "80.45");
  EXPECT_EQ(fixed(r.capacitor_pf, 2), "158.22");
  EXPECT_EQ(fixed(r.capacitor_reactance, 2), "-70.84");
  EXPECT_EQ(fixed(r.shunt_reactance, 2), "82.76");
  // Inductance is printed with four decimals; two would leave only 0.93.
  EXPECT_EQ(fixed(r.shunt_inductance_uh, 4), "0.9276");
  EXPECT_EQ(fixed(r.step_up, 2), "5.18");
  EXPECT_EQ(fixed(r.stepped_up_impedance.re, 2), "129.62");
  EXPECT_EQ(fixed(r.stepped_up_impedance.im, 2), "-51.85");
}

TEST_F(MatchReportTest, WorkedDesignWithoutAMatch) {
  // Every Zf above the peak of about 150.36 ohms stops at the same peak.
  for (const float zf : {5000.0f, 300.0f}) {
    SCOPED_TRACE(zf);
    const ScanOutcome o = compute_design(with_line_impedance(WORKED_DESIGN, zf)).outcome;
    EXPECT_EQ(o.kind, OutcomeKind::PeakBelowFeed);
    // This is the refined peak, slightly above the 150.359802 of the step where the scan stopped.
    // Zf decides only whether the scan stops, not the shape of the curve, so both values of Zf
    // lead to the same bits.
    EXPECT_SAME_FLOAT(o.largest_feed_impedance, 150.361481f);
    EXPECT_EQ(fixed(o.largest_feed_impedance, 4), "150.3615");
  }
  // With X = 0 the resistance rises all the way to the last step.
  const ScanOutcome o = compute_design(with_line_impedance(FIRST_DESIGN, 300.0f)).outcome;
  EXPECT_EQ(o.kind, OutcomeKind::NoSolutionInQuarterWave);
  // No refinement happens here: the value is the resistance of step 294 as scanned, just under the
  // stepped-up 135.520966 it approaches.
  EXPECT_SAME_FLOAT(o.largest_feed_impedance, 135.520004f);
}

// Fills in only the refined point that the report reads, using the first design's length, theta
// and shunt but an input reactance of exactly zero. A default GammaSection is enough because none
// of the checked values come from it.
TEST(MatchReport, ZeroInputReactanceGivesAnInfiniteCapacitor) {
  const WaveQuantities wave = compute_wave_quantities(14.2f);
  ScanOutcome outcome;
  outcome.kind = OutcomeKind::Matched;
  outcome.refined_length = 45.4366913f;
  outcome.refined.theta = 0.343472093f;
  outcome.refined.shunt_reactance = 103.622765f;
  outcome.refined.input_impedance = {50.0f, 0.0f};
  const MatchReport r = build_match_report(outcome, wave, GammaSection{});
  EXPECT_SAME_FLOAT(r.capacitor_pf, FLOAT_INF);
  // Negating a reactance of 0 gives -0, and the bitwise comparison tells the two apart.
  EXPECT_SAME_FLOAT(r.capacitor_reactance, -0.0f);
  EXPECT_SAME_FLOAT(r.length_deg, 19.6795006f);
}

}  // namespace
}  // namespace gamma_match::engine::test
