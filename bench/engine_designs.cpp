#include "engine_designs.h"

namespace bench {

using namespace gamma_match::engine;

float run_design(const DesignInputs& inputs) {
  // The engine lives in its own library, so these calls are made even though
  // their results only reach the dialog's prompt and test.
  (void)half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
  (void)spacing_accepted(inputs.element_diameter, inputs.rod_diameter, inputs.rod_spacing);
  const Design design = compute_design(inputs);
  if (design.outcome.kind != OutcomeKind::Matched) return design.outcome.largest_feed_impedance;
  return design.report.capacitor_pf;
}

int scan_steps(const DesignInputs& inputs) {
  return compute_design(inputs).outcome.scan.step_number;
}

int scan_step_limit() {
  return SCAN_STEPS;
}

}  // namespace bench
