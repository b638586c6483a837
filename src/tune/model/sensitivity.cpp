#include "gamma_match/tune/model/sensitivity.h"

namespace gamma_match::tune {

Sensitivity tuning_sensitivity(const LineGeometry& geometry, const BuiltMatch& built,
                               double frequency_mhz, Impedance antenna, double line_impedance) {
  const auto swr_of = [&](const BuiltMatch& changed) {
    return mismatch_against(evaluate_model(geometry, changed, frequency_mhz, antenna).input,
                            line_impedance)
        .swr;
  };
  Sensitivity s;
  for (const double percent : ROD_LENGTH_CHANGES_PERCENT) {
    BuiltMatch changed = built;
    changed.rod_length_in = built.rod_length_in * (1.0 + percent / 100.0);
    s.rod_length.push_back({percent, changed.rod_length_in, swr_of(changed)});
  }
  for (const double percent : CAPACITANCE_CHANGES_PERCENT) {
    BuiltMatch changed = built;
    changed.capacitance_pf = built.capacitance_pf * (1.0 + percent / 100.0);
    s.capacitance.push_back({percent, changed.capacitance_pf, swr_of(changed)});
  }
  return s;
}

}  // namespace gamma_match::tune
