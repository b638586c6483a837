#include "tune_report.h"

#include <cmath>

namespace gamma_match::tune {

TuneReport build_tune_report(const TuneOptions& options, const EngineDesign& design,
                             const AntennaTable* antenna) {
  TuneReport r;
  r.options = options;
  r.design = design;
  r.geometry = geometry_of(design);

  const BuiltMatch designed = designed_match(design);
  AsBuilt& a = r.as_built;
  a.built = {options.rod_length_in.value_or(designed.rod_length_in),
             options.capacitance_pf.value_or(designed.capacitance_pf)};
  a.rod_length_designed = !options.rod_length_in.has_value();
  a.capacitance_designed = !options.capacitance_pf.has_value();
  const Impedance design_antenna(options.resistance, options.reactance);
  a.point = evaluate_model(r.geometry, a.built, options.frequency_mhz, design_antenna);
  a.mismatch = mismatch_against(a.point.input, options.line_impedance);
  a.power_w = options.power_w;
  // The capacitor is in series with the feed, so it carries the feed current.
  a.capacitor_current_a = std::sqrt(options.power_w / a.point.input.real());
  a.capacitor_voltage_v = a.capacitor_current_a * std::fabs(a.point.capacitor_reactance);
  a.capacitor_voltage_peak_v = std::sqrt(2.0) * a.capacitor_voltage_v;

  r.sensitivity = tuning_sensitivity(r.geometry, a.built, options.frequency_mhz, design_antenna,
                                     options.line_impedance);

  if (options.sweep) {
    SweepReport s;
    s.range = *options.sweep;
    s.antenna_path = antenna != nullptr ? options.antenna_path : std::string();
    TunedSystem system{r.geometry, a.built, options.line_impedance,
                       antenna != nullptr ? AntennaSource(antenna) : AntennaSource(design_antenna)};
    const std::vector<double> grid = sweep_frequencies(s.range);
    s.points = run_sweep(system, grid);
    const double f0 = options.frequency_mhz;
    if (!grid.empty() && f0 >= grid.front() && f0 <= grid.back()) {
      s.at_design = run_sweep(system, {f0}).front();
    }
    const auto swr_at = [&system](double f) { return system.swr_at(f); };
    s.minimum = find_swr_minimum(swr_at, grid);
    s.swr_2 = find_swr_band(swr_at, grid, options.frequency_mhz, SWR_LIMIT_2);
    s.swr_1_5 = find_swr_band(swr_at, grid, options.frequency_mhz, SWR_LIMIT_1_5);
    r.sweep = std::move(s);
  }
  return r;
}

}  // namespace gamma_match::tune
