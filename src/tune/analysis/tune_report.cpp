#include "gamma_match/tune/analysis/tune_report.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// The correction that the readings ask for.
CorrectionReport correction_report(const TuneReport& r, const MeasuredAntenna& measured) {
  CorrectionReport c;
  c.reading = measured.reading;
  c.readings_path = measured.readings_path;
  c.reading_check = reading_check(measured.reading, measured.antenna, r.request.line_impedance);
  c.at_design = correct_for_antenna(r.design, r.as_built.built, measured.antenna);
  if (c.at_design.matched()) {
    c.corrected = evaluate_model(r.geometry, c.at_design.change.needed, r.request.frequency_mhz,
                                 measured.antenna);
  }
  if (!measured.readings_path.empty()) {
    c.each = correct_at_each_frequency(r.design, r.as_built.built, measured.inferred);
  }
  return c;
}

CoaxReport coax_report(const TuneReport& r) {
  const CoaxRequest& o = *r.request.coax;
  CoaxReport c;
  c.build.tube_bore_in = o.tube_bore_in;
  c.build.rod_diameter_in = o.rod_diameter_in.value_or(r.request.rod_diameter_in());
  c.build.dielectric = o.permittivity
                           ? custom_dielectric(*o.permittivity)
                           : dielectric_named(o.dielectric).value_or(DielectricMaterial{});
  c.corrected = r.correction && r.correction->at_design.matched();
  if (!std::visit([&](const auto& kind) { return kind_coax(kind, r.request.power_w, c); },
                  r.match)) {
    if (c.corrected) {
      c.build.capacitance_pf = r.correction->at_design.change.needed.capacitance_pf;
      c.build.peak_voltage_v =
          capacitor_duty(r.correction->corrected, r.request.power_w).voltage_peak_v;
      c.gamma_rod_in = r.correction->at_design.change.needed.rod_length_in;
    } else {
      c.build.capacitance_pf = r.as_built.built.capacitance_pf;
      c.build.peak_voltage_v = r.as_built.capacitor_voltage_peak_v;
      c.gamma_rod_in = r.as_built.built.rod_length_in;
    }
  }
  c.capacitor = design_coax_capacitor(c.build);
  c.longer_than_rod = c.capacitor.ok() && c.capacitor.length_in > c.gamma_rod_in;
  return c;
}

// The match at the sweep's refined frequencies, strictly inside the grid.
std::vector<SweepPoint> refined_points(const TunedSystem& system, const SweepReport& s) {
  if (s.points.empty()) return {};
  return run_sweep(system,
                   marked_frequencies(s.minimum, s.swr_2, s.swr_1_5, s.points.front().frequency_mhz,
                                      s.points.back().frequency_mhz));
}

}  // namespace

std::string reading_check(Impedance reading, Impedance antenna, double line_impedance) {
  const double swr = swr_against(reading, line_impedance);
  const std::string behind = format_text("the antenna behind it would be %.2f %+.2fj ohms",
                                         antenna.real(), antenna.imag());
  if (!(swr < SUSPECT_READING_SWR)) {
    return format_text(
               "the reading reflects nearly all the power (SWR %s against %s ohms), as an open "
               "or a short does, and ",
               swr < 1e6 ? format_text("%.2f", swr).c_str() : "above 999999.99",
               shortest(line_impedance).c_str()) +
           behind;
  }
  if (!(antenna.real() >= SUSPECT_ANTENNA_OHMS)) {
    return format_text("%s, less resistance than any element's (under %s ohm)", behind.c_str(),
                       shortest(SUSPECT_ANTENNA_OHMS).c_str());
  }
  return {};
}

CapacitorDuty capacitor_duty(const ModelPoint& point, double power_w) {
  CapacitorDuty duty;
  duty.current_a = std::sqrt(power_w / point.input.real());
  duty.voltage_v = duty.current_a * std::fabs(point.capacitor_reactance);
  duty.voltage_peak_v = std::sqrt(2.0) * duty.voltage_v;
  return duty;
}

void transmitter_figures(AsBuilt& a) {
  a.transmitter_told = a.mismatch.swr >= TRANSMITTER_TOLD_SWR;
  // The current goes as the square root of the power.
  const double share = 1.0 - std::min(std::norm(a.mismatch.reflection), 1.0);
  a.transmitter_delivered_w = a.power_w * share;
  a.transmitter_current_a = a.capacitor_current_a * std::sqrt(share);
  a.transmitter_voltage_v = a.capacitor_voltage_v * std::sqrt(share);
  a.transmitter_voltage_peak_v = a.capacitor_voltage_peak_v * std::sqrt(share);
}

TuneReport build_tune_report(const AnalysisRequest& request, const EngineDesign& design,
                             const AntennaTable* table, const MeasuredAntenna* measured) {
  const DesignAntenna given{request.impedance.value_or(Impedance{}), ImpedanceSource::Given};
  return build_tune_report(request, given, design, table, measured);
}

TuneReport build_tune_report(const AnalysisRequest& options, const DesignAntenna& design_antenna,
                             const EngineDesign& design, const AntennaTable* antenna,
                             const MeasuredAntenna* measured) {
  TuneReport r;
  r.request = options;
  r.design_antenna = design_antenna;
  r.design = design;
  r.geometry = geometry_of(design);

  const BuiltMatch designed = designed_match(design);
  AsBuilt& a = r.as_built;
  a.built = {options.rod_length_in.value_or(designed.rod_length_in),
             options.capacitance_pf.value_or(designed.capacitance_pf)};
  a.rod_length_designed = !options.rod_length_in.has_value();
  a.capacitance_designed = !options.capacitance_pf.has_value();
  a.antenna = design_antenna.impedance;
  // A table that stops short of the design frequency leaves the antenna
  // there at the design's R + jX, never at the table's nearest end.
  if (antenna != nullptr && antenna->covers(options.frequency_mhz, options.frequency_mhz)) {
    a.antenna = antenna->at(options.frequency_mhz);
  }
  if (measured != nullptr) a.antenna = measured->antenna;
  a.point = evaluate_model(r.geometry, a.built, options.frequency_mhz, a.antenna);
  a.mismatch = mismatch_against(a.point.input, options.line_impedance);
  a.power_w = options.power_w;
  const CapacitorDuty duty = capacitor_duty(a.point, options.power_w);
  a.capacitor_current_a = duty.current_a;
  a.capacitor_voltage_v = duty.voltage_v;
  a.capacitor_voltage_peak_v = duty.voltage_peak_v;
  a.above_air_variable = duty.voltage_peak_v > AIR_VARIABLE_PEAK_V;
  transmitter_figures(a);

  r.sensitivity = tuning_sensitivity(r.geometry, a.built, options.frequency_mhz, a.antenna,
                                     options.line_impedance);

  if (measured != nullptr) r.correction = correction_report(r, *measured);
  std::visit([&r, measured](const auto& kind) { kind_part(kind, r, measured); }, options.match);
  if (options.coax) r.coax = coax_report(r);

  if (options.sweep) {
    SweepReport s;
    s.range = *options.sweep;
    s.match = std::visit([](const auto& kind) { return swept_match(kind); }, options.match);
    s.held = a.antenna;
    s.built = a.built;
    const AntennaTable* table = antenna;
    if (antenna != nullptr) {
      s.source = options.nec ? SweepAntenna::Nec : SweepAntenna::File;
      if (options.antenna) s.antenna_path = options.antenna->name;
    }
    if (measured != nullptr && !measured->readings_path.empty()) {
      s.source = SweepAntenna::Readings;
      s.antenna_path = measured->readings_path;
      table = &measured->inferred;
    }
    if (r.correction && r.correction->at_design.matched()) {
      s.built = r.correction->at_design.change.needed;
      s.corrected = true;
    }
    std::visit([&s](const auto& kind) { kind_swept_build(kind, s); }, r.match);
    TunedSystem system{r.geometry, s.built, options.line_impedance,
                       table != nullptr ? AntennaSource(table) : AntennaSource(s.held), s.shunt_pf};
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
    s.refined = refined_points(system, s);
    r.sweep = std::move(s);
  }
  return r;
}

std::string refinement_miss(const TuneReport& report) {
  if (report.nec) return nec::study_miss(report.nec->study);
  return std::visit([](const auto& kind) { return kind_refinement_miss(kind); }, report.match);
}

std::string match_deck(const TuneReport& report) {
  if (report.nec) return report.nec->deck;
  return std::visit([](const auto& kind) { return kind_deck(kind); }, report.match);
}

}  // namespace gamma_match::tune
