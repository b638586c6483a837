#include "engine_designs.h"

#include <gamma_match/engine/gamma_engine.h>

namespace bench {

namespace {

using namespace gamma_match::engine;

DesignInputs to_inputs(const DesignAnswers& a) {
  return {a.frequency_mhz,    a.feed_resistance, a.feed_reactance, a.line_impedance,
          a.element_diameter, a.rod_diameter,    a.rod_spacing};
}

}  // namespace

float run_design(const DesignAnswers& answers) {
  const DesignInputs inputs = to_inputs(answers);
  const WaveQuantities wave = compute_wave_quantities(inputs.frequency_mhz);
  // The engine lives in its own library, so these calls are made even though
  // their results only reach the dialog's prompt and test.
  (void)half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
  (void)spacing_accepted(inputs.element_diameter, inputs.rod_diameter, inputs.rod_spacing);
  const GammaSection section = compute_gamma_section(inputs, wave);
  const ScanOutcome outcome = run_length_scan(inputs, wave, section);
  if (outcome.kind != OutcomeKind::Matched) return outcome.largest_feed_impedance;
  return build_match_report(outcome, wave, section).capacitor_pf;
}

int scan_steps(const DesignAnswers& answers) {
  const DesignInputs inputs = to_inputs(answers);
  const WaveQuantities wave = compute_wave_quantities(inputs.frequency_mhz);
  const GammaSection section = compute_gamma_section(inputs, wave);
  return run_length_scan(inputs, wave, section).scan.step_number;
}

int scan_step_limit() {
  return SCAN_STEPS;
}

}  // namespace bench
