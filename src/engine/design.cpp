// One whole design, from the seven answers to the report values.

#include <gamma_match/engine/gamma_engine.h>

namespace gamma_match::engine {

Design compute_design(const DesignInputs& inputs) {
  Design design;
  design.wave = compute_wave_quantities(inputs.frequency_mhz);
  design.section = compute_gamma_section(inputs, design.wave);
  design.outcome = run_length_scan(inputs, design.wave, design.section);
  if (design.outcome.kind == OutcomeKind::Matched) {
    design.report = build_match_report(design.outcome, design.wave, design.section);
  }
  return design;
}

}  // namespace gamma_match::engine
