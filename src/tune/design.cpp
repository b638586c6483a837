#include "design.h"

namespace gamma_match::tune {

EngineDesign run_engine_design(const engine::DesignInputs& inputs) {
  EngineDesign design;
  design.inputs = inputs;
  design.wave = engine::compute_wave_quantities(inputs.frequency_mhz);
  design.section = engine::compute_gamma_section(inputs, design.wave);
  design.section.half_diameter_sum =
      engine::half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
  design.outcome = engine::run_length_scan(inputs, design.wave, design.section);
  if (design.matched()) {
    design.report = engine::build_match_report(design.outcome, design.wave, design.section);
  }
  return design;
}

LineGeometry geometry_of(const EngineDesign& design) {
  return {design.section.section_impedance.re, design.section.step_up};
}

BuiltMatch designed_match(const EngineDesign& design) {
  return {design.report.length_inches, design.report.capacitor_pf};
}

}  // namespace gamma_match::tune
