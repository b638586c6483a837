#include "report_json.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "text_fields.h"

#ifndef GAMMA_TUNE_VERSION
#define GAMMA_TUNE_VERSION "0"
#endif

namespace gamma_match::tune {

namespace {

using Json = nlohmann::ordered_json;

Json number(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json single(float value) {
  if (!std::isfinite(value)) return nullptr;
  return *parse_number(shortest_single(value));
}

Json impedance(Impedance z) {
  return {{"r_ohm", number(z.real())}, {"x_ohm", number(z.imag())}};
}

Json single_impedance(engine::Complex z) {
  return {{"r_ohm", single(z.re)}, {"x_ohm", single(z.im)}};
}

// A text from outside the tool, such as a file name, or null when empty.
Json text_or_null(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

Json given_or_null(const std::optional<double>& value) {
  return value ? number(*value) : Json(nullptr);
}

const char* outcome_name(engine::OutcomeKind kind) {
  switch (kind) {
    case engine::OutcomeKind::Matched:
      return "matched";
    case engine::OutcomeKind::PeakBelowFeed:
      return "peak_below_feed";
    case engine::OutcomeKind::NoSolutionInQuarterWave:
      break;
  }
  return "no_solution_in_quarter_wave";
}

Json inputs_json(const TuneOptions& o) {
  return {
      {"frequency_mhz", o.frequency_mhz},
      {"resistance_ohm", o.resistance},
      {"reactance_ohm", o.reactance},
      {"line_impedance_ohm", o.line_impedance},
      {"element_diameter_in", o.element_diameter},
      {"rod_diameter_in", o.rod_diameter},
      {"spacing_in", o.spacing},
      {"rod_length_in", given_or_null(o.rod_length_in)},
      {"capacitance_pf", given_or_null(o.capacitance_pf)},
      {"power_w", o.power_w},
      {"antenna_file", text_or_null(o.antenna_path)},
  };
}

// Every member in every outcome: the figures of a match are null when
// there is none, the largest feed line impedance when there is one.
Json design_json(const EngineDesign& d) {
  const bool matched = d.matched();
  const engine::MatchReport& m = d.report;
  const auto match_figure = [matched](float value) { return matched ? single(value) : Json(); };
  Json j;
  j["outcome"] = outcome_name(d.outcome.kind);
  j["converged"] = matched ? Json(d.outcome.converged) : Json(nullptr);
  j["largest_feed_impedance_ohm"] =
      matched ? Json(nullptr) : single(d.outcome.largest_feed_impedance);
  j["wavelength_in"] = single(d.wave.wavelength_in);
  j["section_impedance_ohm"] = single(d.section.section_impedance.re);
  j["step_up"] = single(d.section.step_up);
  j["stepped_up_impedance"] = single_impedance(d.section.stepped_up_impedance);
  j["rod_length_deg"] = match_figure(m.length_deg);
  j["rod_length_ft"] = match_figure(m.length_feet);
  j["rod_length_in"] = match_figure(m.length_inches);
  j["rod_length_cm"] = match_figure(m.length_cm);
  j["capacitance_pf"] = match_figure(m.capacitor_pf);
  j["capacitor_reactance_ohm"] = match_figure(m.capacitor_reactance);
  j["shunt_reactance_ohm"] = match_figure(m.shunt_reactance);
  j["shunt_inductance_uh"] = match_figure(m.shunt_inductance_uh);
  return j;
}

Json as_built_json(const AsBuilt& a) {
  constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
  return {
      {"rod_length_in", number(a.built.rod_length_in)},
      {"rod_length_source", a.rod_length_designed ? "designed" : "given"},
      {"capacitance_pf", number(a.built.capacitance_pf)},
      {"capacitance_source", a.capacitance_designed ? "designed" : "given"},
      {"theta_deg", number(a.point.theta * DEGREES_PER_RADIAN)},
      {"shunt_reactance_ohm", number(a.point.shunt_reactance)},
      {"rod_section_impedance", impedance(a.point.rod_section)},
      {"capacitor_reactance_ohm", number(a.point.capacitor_reactance)},
      {"input_impedance", impedance(a.point.input)},
      {"reflection_coefficient",
       {{"re", number(a.mismatch.reflection.real())},
        {"im", number(a.mismatch.reflection.imag())},
        {"magnitude", number(std::abs(a.mismatch.reflection))},
        {"angle_deg", number(std::arg(a.mismatch.reflection) * DEGREES_PER_RADIAN)}}},
      {"swr", number(a.mismatch.swr)},
      {"return_loss_db", number(a.mismatch.return_loss_db)},
      {"power_w", number(a.power_w)},
      {"capacitor_current_a", number(a.capacitor_current_a)},
      {"capacitor_voltage_v", number(a.capacitor_voltage_v)},
      {"capacitor_voltage_peak_v", number(a.capacitor_voltage_peak_v)},
  };
}

Json sensitivity_json(const std::vector<SensitivityEntry>& entries, const char* value_name) {
  Json list = Json::array();
  for (const SensitivityEntry& e : entries) {
    list.push_back({{"change_percent", e.change_percent},
                    {value_name, number(e.value)},
                    {"swr", number(e.swr)}});
  }
  return list;
}

// A band not found, or not looked for without a sweep, has null edges.
Json band_json(const SwrBand* band) {
  if (band == nullptr || !band->found) {
    return {{"found", false},       {"low_mhz", nullptr},          {"high_mhz", nullptr},
            {"width_mhz", nullptr}, {"low_at_sweep_end", nullptr}, {"high_at_sweep_end", nullptr}};
  }
  return {{"found", true},
          {"low_mhz", number(band->low_mhz)},
          {"high_mhz", number(band->high_mhz)},
          {"width_mhz", number(band->width_mhz())},
          {"low_at_sweep_end", band->low_open},
          {"high_at_sweep_end", band->high_open}};
}

Json sweep_json(const SweepReport& s) {
  Json points = Json::array();
  const bool nec = s.nec.size() == s.points.size() && !s.nec.empty();
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const SweepPoint& p = s.points[i];
    points.push_back({{"frequency_mhz", p.frequency_mhz},
                      {"antenna_impedance", impedance(p.antenna)},
                      {"input_impedance", impedance(p.input)},
                      {"swr", number(p.swr)},
                      {"nec", nec ? Json{{"input_impedance", impedance(s.nec[i].input)},
                                         {"swr", number(s.nec[i].swr)},
                                         {"average_gain", number(s.nec[i].average_gain)}}
                                  : Json(nullptr)}});
  }
  const char* source = s.antenna_from_nec       ? "nec2c"
                       : s.antenna_path.empty() ? "held"
                                                : "antenna_file";
  return {{"from_mhz", s.range.from_mhz},
          {"to_mhz", s.range.to_mhz},
          {"step_mhz", s.range.step_mhz},
          {"antenna_source", source},
          {"antenna_file", text_or_null(s.antenna_path)},
          {"points", std::move(points)}};
}

Json bandwidth_json(const std::optional<SweepReport>& sweep) {
  const SwrBand* swr_2 = sweep ? &sweep->swr_2 : nullptr;
  const SwrBand* swr_1_5 = sweep ? &sweep->swr_1_5 : nullptr;
  const auto width = [](const SwrBand* band) {
    return band != nullptr && band->found ? number(band->width_mhz()) : Json(nullptr);
  };
  return {{"swr_2_mhz", width(swr_2)},
          {"swr_1_5_mhz", width(swr_1_5)},
          {"swr_2", band_json(swr_2)},
          {"swr_1_5", band_json(swr_1_5)}};
}

}  // namespace

nlohmann::ordered_json report_json(const TuneReport& r) {
  Json j;
  j["schema_version"] = JSON_SCHEMA_VERSION;
  j["program"] = "gamma_tune";
  j["program_version"] = GAMMA_TUNE_VERSION;
  j["inputs"] = inputs_json(r.options);
  j["design"] = design_json(r.design);
  j["as_built"] = as_built_json(r.as_built);
  j["sensitivity"] = {
      {"frequency_mhz", r.options.frequency_mhz},
      {"rod_length", sensitivity_json(r.sensitivity.rod_length, "rod_length_in")},
      {"capacitance", sensitivity_json(r.sensitivity.capacitance, "capacitance_pf")},
  };
  j["sweep"] = r.sweep ? sweep_json(*r.sweep) : Json(nullptr);
  j["bandwidth"] = bandwidth_json(r.sweep);
  return j;
}

std::string render_json_report(const TuneReport& report) {
  return render_json_document(report_json(report));
}

std::string render_json_document(const nlohmann::ordered_json& document) {
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace gamma_match::tune
