// Degenerate designs: which ones end at a rejected argument of an elementary
// function, and which ones run on with undefined values.

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

struct FailureCase {
  const char* name;
  DesignInputs inputs;
  const char* function;
  MathFaultKind kind;
};

constexpr FailureCase FAILURE_CASES[] = {
    // Infinite wavelength: theta of step 1 is undefined.
    {"f = 0", {0.0f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f}, "tan", MathFaultKind::Domain},
    // spacing_arg = 0.5: sqrt(0.25 - 1).
    {"D = -1, d = 1, S = 0.5",
     {14.2f, 25.0f, 0.0f, 50.0f, -1.0f, 1.0f, 0.5f},
     "sqrt",
     MathFaultKind::Domain},
    // spacing_arg = -1: sqrt(0) + -1.
    {"D = -1, d = 1, S = 1",
     {14.2f, 25.0f, 0.0f, 50.0f, -1.0f, 1.0f, 1.0f},
     "log",
     MathFaultKind::Domain},
    // spacing_arg = -1.5e9: x*x - 1 rounds to x*x, so sqrt(w) + x is 0.
    {"D = -1, d = 1e-9, S = 1",
     {14.2f, 25.0f, 0.0f, 50.0f, -1.0f, 1e-9f, 1.0f},
     "log",
     MathFaultKind::Singularity},
    // An infinite section impedance makes every step's Zin the same and the
    // first slope undefined: the peak refinement after a tie at step 2, or
    // the match refinement from step 1.
    {"D = 0, peak", {14.2f, 25.0f, 0.0f, 50.0f, 0.0f, 0.25f, 2.0f}, "tan", MathFaultKind::Domain},
    {"D = 0, match", {14.2f, 25.0f, 0.0f, 20.0f, 0.0f, 0.25f, 2.0f}, "tan", MathFaultKind::Domain},
    // Every resistance is 0: a zero curvature after a tie at step 2, or a
    // zero slope after a match at step 1.
    {"R = 0, X = -10, Zf = 50",
     {14.2f, 0.0f, -10.0f, 50.0f, 0.5f, 0.25f, 2.0f},
     "tan",
     MathFaultKind::Domain},
    {"R = 0, X = -10, Zf = 0",
     {14.2f, 0.0f, -10.0f, 0.0f, 0.5f, 0.25f, 2.0f},
     "tan",
     MathFaultKind::Domain},
};

using MathFailureTest = EngineTest;

TEST_F(MathFailureTest, DegenerateDesignsEndAtARejectedArgument) {
  for (const FailureCase& c : FAILURE_CASES) {
    SCOPED_TRACE(c.name);
    std::optional<RejectedArgument> caught;
    try {
      compute_design(c.inputs);
    } catch (const RejectedArgument& rejected) {
      caught = rejected;
    }
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->function, c.function);
    EXPECT_EQ(caught->kind, c.kind);
  }
}

TEST_F(MathFailureTest, ZeroFrequencyHasInfiniteWavelengthsBeforeTheScan) {
  const DesignInputs inputs{0.0f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f};
  const WaveQuantities wave = compute_wave_quantities(inputs.frequency_mhz);
  EXPECT_SAME_FLOAT(wave.wavelength_in, FLOAT_INF);
  const GammaSection section = compute_gamma_section(inputs, wave);
  EXPECT_SAME_FLOAT(section.section_impedance.re, 289.733734f);
  EXPECT_THROW(run_length_scan(inputs, wave, section), RejectedArgument);
}

struct RunsOnCase {
  const char* name;
  DesignInputs inputs;
};

constexpr RunsOnCase RUNS_ON_CASES[] = {
    {"R = X = 0", {14.2f, 0.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f}},
    {"d = 0", {14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.0f, 2.0f}},
    {"element argument exactly 1",
     {14.2f, 25.0f, -10.0f, 50.0f, 1.0f, 0.01f, one_ulp_further(0.505f)}},
};

TEST_F(MathFailureTest, UndefinedResistancesRunOnWithoutAFailure) {
  for (const RunsOnCase& c : RUNS_ON_CASES) {
    SCOPED_TRACE(c.name);
    const ScanOutcome outcome = compute_design(c.inputs).outcome;
    EXPECT_EQ(outcome.kind, OutcomeKind::NoSolutionInQuarterWave);
    EXPECT_TRUE(is_nan(outcome.largest_feed_impedance));
  }
}

}  // namespace
}  // namespace gamma_match::engine::test
