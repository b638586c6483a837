// Corrections from a reading at the gamma's input: the engine's design for
// the antenna the reading explains, and the builder's instruction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/model/model_inverse.h"
#include "gamma_match/tune/sweep/sweep.h"
#include "tune/simulated_readings.h"

namespace gamma_match::tune {
namespace {

const engine::DesignInputs WORKED_INPUTS{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};

double swr_of(const LineGeometry& g, const BuiltMatch& built, double f, Impedance antenna) {
  return mismatch_against(evaluate_model(g, built, f, antenna).input, 50.0).swr;
}

// The worked design built as designed on elements that are not 25 - j10:
// the analyzer reads the input, the reading is run backwards, and the
// engine's design for what it finds is the engine's design for the actual
// element, which the model then finds matched.
TEST(CorrectionFromAReading, WorkedDesignOnOtherElements) {
  struct Case {
    Impedance actual;
    const char* strap;
    const char* capacitor;
  };
  const Case cases[] = {
      {{22.0, -15.0},
       "Move the strap 2.67 in towards the feed point (rod 29.00 in).",
       "Set the capacitor to 146.48 pF (11.74 pF less than built)."},
      {{30.0, 5.0},
       "Move the strap 13.85 in away from the feed point (rod 45.53 in).",
       "Set the capacitor to 151.22 pF (7.00 pF less than built)."},
      {{18.0, -30.0},
       "Move the strap 0.98 in away from the feed point (rod 32.66 in).",
       "Set the capacitor to 91.12 pF (67.10 pF less than built)."},
  };
  const EngineDesign design = run_engine_design(WORKED_INPUTS);
  const LineGeometry geometry = geometry_of(design);
  const BuiltMatch built = designed_match(design);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.actual);
    const Impedance reading = evaluate_model(geometry, built, 14.2, c.actual).input;
    EXPECT_GT(swr_of(geometry, built, 14.2, c.actual), 1.25);
    const AntennaInference inference = infer_antenna(geometry, built, 14.2, reading);
    ASSERT_TRUE(inference.ok()) << inference.error;
    const Correction correction = correct_for_antenna(design, built, inference.antenna);
    ASSERT_TRUE(correction.matched());

    engine::DesignInputs direct_inputs = WORKED_INPUTS;
    direct_inputs.feed_resistance = static_cast<float>(c.actual.real());
    direct_inputs.feed_reactance = static_cast<float>(c.actual.imag());
    const EngineDesign direct = run_engine_design(direct_inputs);
    EXPECT_EQ(correction.design.report.length_inches, direct.report.length_inches);
    EXPECT_EQ(correction.design.report.capacitor_pf, direct.report.capacitor_pf);
    EXPECT_EQ(geometry_of(correction.design).step_up, geometry.step_up);

    EXPECT_LT(swr_of(geometry, correction.change.needed, 14.2, c.actual), 1.001);
    const Instruction instruction = instruction_for(correction.change, LengthUnit::Inch);
    EXPECT_EQ(instruction.strap, c.strap);
    EXPECT_EQ(instruction.capacitor, c.capacitor);
  }
}

// A reading of a perfect match on the build as designed needs no change.
TEST(CorrectionFromAReading, MatchedReadingLeavesTheBuildAsItIs) {
  const EngineDesign design = run_engine_design(WORKED_INPUTS);
  const BuiltMatch built = designed_match(design);
  const AntennaInference inference = infer_antenna(geometry_of(design), built, 14.2, {50.0, 0.0});
  ASSERT_TRUE(inference.ok());
  const Correction correction = correct_for_antenna(design, built, inference.antenna);
  ASSERT_TRUE(correction.matched());
  EXPECT_EQ(correction.change.strap_move(), StrapMove::Stays);
  const Instruction instruction = instruction_for(correction.change, LengthUnit::Inch);
  EXPECT_EQ(instruction.strap, "Leave the strap where it is (rod 31.67 in).");
  EXPECT_EQ(instruction.capacitor, "Leave the capacitor at 158.22 pF.");
}

// An element of too little resistance for this gamma: the reading is
// explained, but no gamma match of this geometry serves it.
TEST(CorrectionFromAReading, ElementThatNoGammaOfThisGeometryMatches) {
  const EngineDesign design = run_engine_design(WORKED_INPUTS);
  const Correction correction = correct_for_antenna(design, designed_match(design), {0.5, 0.0});
  EXPECT_FALSE(correction.matched());
  EXPECT_EQ(correction.design.outcome.kind, engine::OutcomeKind::PeakBelowFeed);
  EXPECT_LT(correction.design.outcome.largest_feed_impedance, 50.0f);
}

TEST(CorrectionInstruction, DirectionThresholdsAndUnits) {
  struct Case {
    BuiltMatch built, needed;
    LengthUnit unit;
    StrapMove move;
    const char* strap;
    const char* capacitor;
  };
  const Case cases[] = {
      {{31.0, 150.0},
       {31.42, 140.0},
       LengthUnit::Inch,
       StrapMove::AwayFromFeed,
       "Move the strap 0.42 in away from the feed point (rod 31.42 in).",
       "Set the capacitor to 140.00 pF (10.00 pF less than built)."},
      {{31.0, 150.0},
       {30.5, 162.5},
       LengthUnit::Centimetre,
       StrapMove::TowardsFeed,
       "Move the strap 1.27 cm towards the feed point (rod 77.47 cm).",
       "Set the capacitor to 162.50 pF (12.50 pF more than built)."},
      {{31.0, 150.0},
       {31.004, 150.004},
       LengthUnit::Millimetre,
       StrapMove::Stays,
       "Leave the strap where it is (rod 787.5 mm).",
       "Leave the capacitor at 150.00 pF."},
      {{31.0, 150.0},
       {30.99, 150.01},
       LengthUnit::Metre,
       StrapMove::TowardsFeed,
       "Move the strap 0.0003 m towards the feed point (rod 0.7871 m).",
       "Set the capacitor to 150.01 pF (0.01 pF more than built)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strap);
    const BuildChange change{c.built, c.needed};
    EXPECT_EQ(change.strap_move(), c.move);
    const Instruction instruction = instruction_for(change, c.unit);
    EXPECT_EQ(instruction.strap, c.strap);
    EXPECT_EQ(instruction.capacitor, c.capacitor);
  }
}

// A file of readings across the band: each run backwards, the design at the
// design frequency from the inferred table, and the corrected build swept
// across the band by the ordinary sweep on that table; then a correction at
// each reading's own frequency.
TEST(CorrectionFromAFile, PerFrequencyAntennaAndTheCorrectedSweep) {
  const AntennaTable actual({{13.9, {20.0, -20.0}}, {14.2, {23.0, -14.0}}, {14.5, {28.0, 2.0}}});
  const EngineDesign design = run_engine_design(WORKED_INPUTS);
  const LineGeometry geometry = geometry_of(design);
  const BuiltMatch built = designed_match(design);
  const InferredAntenna inferred =
      infer_antenna_table(geometry, built, simulated_readings(geometry, built, actual));
  ASSERT_TRUE(inferred.ok()) << inferred.error;
  const Correction correction = correct_for_antenna(design, built, inferred.antenna.at(14.2));
  ASSERT_TRUE(correction.matched());

  const TunedSystem corrected{geometry, correction.change.needed, 50.0,
                              AntennaSource(&inferred.antenna)};
  TunedSystem truth = corrected;
  truth.antenna = AntennaSource(&actual);
  const std::vector<double> grid = sweep_frequencies({13.9, 14.5, 0.1, {}, {}, {}});
  const auto swept = run_sweep(corrected, grid);
  const auto true_swept = run_sweep(truth, grid);
  ASSERT_EQ(swept.size(), 7u);
  for (std::size_t i = 0; i < swept.size(); ++i) {
    EXPECT_NEAR(swept[i].swr, true_swept[i].swr, 1e-6) << grid[i];
  }
  EXPECT_LT(swept[3].swr, 1.001);  // matched at 14.2 MHz
  EXPECT_GT(swept.front().swr, 1.1);

  // One correction per reading: each the build that would be matched at
  // its own frequency.
  const std::vector<Correction> each = correct_at_each_frequency(design, built, inferred.antenna);
  ASSERT_EQ(each.size(), 3u);
  for (std::size_t i = 0; i < each.size(); ++i) {
    const AntennaPoint& p = actual.points()[i];
    SCOPED_TRACE(p.frequency_mhz);
    ASSERT_TRUE(each[i].matched());
    EXPECT_EQ(each[i].frequency_mhz, p.frequency_mhz);
    EXPECT_LT(swr_of(geometry, each[i].change.needed, p.frequency_mhz, p.impedance), 1.001);
  }
  EXPECT_EQ(each[1].change.needed.rod_length_in, correction.change.needed.rod_length_in);
  EXPECT_EQ(each[1].change.needed.capacitance_pf, correction.change.needed.capacitance_pf);
}

}  // namespace
}  // namespace gamma_match::tune
