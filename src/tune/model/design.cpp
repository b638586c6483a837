#include "gamma_match/tune/model/design.h"

namespace gamma_match::tune {

EngineDesign run_engine_design(const engine::DesignInputs& inputs) {
  const engine::Design computed = engine::compute_design(inputs);
  return {inputs, computed.wave, computed.section, computed.outcome, computed.report};
}

LineGeometry geometry_of(const EngineDesign& design) {
  return {design.section.section_impedance.re, design.section.step_up};
}

BuiltMatch designed_match(const EngineDesign& design) {
  return {design.report.length_inches, design.report.capacitor_pf};
}

}  // namespace gamma_match::tune
