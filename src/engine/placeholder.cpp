#include "engine/gamma_engine.h"

namespace gamma_match::engine {

// Placeholder until the engine is written.
MathFaultHandler set_math_fault_handler(MathFaultHandler handler) { return handler; }
WaveQuantities compute_wave_quantities(float) { return {}; }
float half_diameter_sum(float element_diameter, float rod_diameter) {
  return static_cast<float>(static_cast<double>(element_diameter) / 2 +
                            static_cast<double>(rod_diameter) / 2);
}
bool spacing_accepted(float element_diameter, float rod_diameter, float rod_spacing) {
  const double bound =
      static_cast<double>(element_diameter) / 2 + static_cast<double>(rod_diameter) / 2;
  return !(bound >= static_cast<double>(rod_spacing));
}
GammaSection compute_gamma_section(const DesignInputs&, const WaveQuantities&) { return {}; }
ScanOutcome run_length_scan(const DesignInputs&, const WaveQuantities&, const GammaSection&) {
  return {};
}
MatchReport build_match_report(const ScanOutcome&, const WaveQuantities&, const GammaSection&) {
  return {};
}

}  // namespace gamma_match::engine
