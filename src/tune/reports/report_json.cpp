#include "gamma_match/tune/reports/report_json.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <variant>

#include "gamma_match/tune/reports/nec_report_json.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"

#ifndef GAMMA_TUNE_VERSION
#define GAMMA_TUNE_VERSION "0"
#endif

namespace gamma_match::tune {

namespace {

using Json = JsonValue;

Json number(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// A number member set by one call, not inlined at each: null where not
// finite.
[[gnu::noinline]] void put_number(Json& j, const char* name, double value) {
  j[name] = number(value);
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

const char* impedance_source_name(ImpedanceSource source) {
  switch (source) {
    case ImpedanceSource::Given:
      return "given";
    case ImpedanceSource::AntennaFile:
      return "antenna_file";
    case ImpedanceSource::Nec:
      return "nec2c";
    case ImpedanceSource::Reading:
    case ImpedanceSource::Readings:
      break;
  }
  return "reading";
}

// What the user gave, as given: R and X are null when a file, a reading
// or NEC-2 gave them (the design's own are "design_impedance").
Json inputs_json(const TuneReport& r) {
  const AnalysisRequest& o = r.request;
  const std::optional<CoaxRequest>& coax = o.coax;
  return {
      {"frequency_mhz", o.frequency_mhz},
      {"resistance_ohm", o.impedance ? number(o.impedance->real()) : Json(nullptr)},
      {"reactance_ohm", o.impedance ? number(o.impedance->imag()) : Json(nullptr)},
      {"impedance_source", impedance_source_name(r.design_antenna.source)},
      {"length_unit", std::string(unit_symbol(o.unit))},
      {"line_impedance_ohm", o.line_impedance},
      {"element_diameter_in", o.element_diameter_in()},
      {"rod_diameter_in", o.rod_diameter_in()},
      {"spacing_in", o.spacing_in()},
      {"rod_length_in", given_or_null(o.rod_length_in)},
      {"capacitance_pf", given_or_null(o.capacitance_pf)},
      {"power_w", o.power_w},
      {"antenna_file", o.antenna ? text_or_null(o.antenna->name) : Json(nullptr)},
      {"measured_impedance", o.reading ? impedance(*o.reading) : Json(nullptr)},
      {"readings_file", o.readings ? text_or_null(o.readings->name) : Json(nullptr)},
      {"capacitor_tube_in", coax ? number(coax->tube_bore_in) : Json(nullptr)},
      {"capacitor_rod_in", coax ? given_or_null(coax->rod_diameter_in) : Json(nullptr)},
      {"dielectric", coax ? text_or_null(coax->dielectric) : Json(nullptr)},
      {"permittivity", coax ? given_or_null(coax->permittivity) : Json(nullptr)},
      {"shunt_capacitance_pf",
       o.kind<OmegaMatchRequest>()
           ? given_or_null(o.kind<OmegaMatchRequest>()->shunt_capacitance_pf)
           : Json(nullptr)},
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

Json build_json(const BuiltMatch& b, std::optional<double> shunt_pf) {
  return {{"rod_length_in", number(b.rod_length_in)},
          {"capacitance_pf", number(b.capacitance_pf)},
          {"shunt_capacitance_pf", shunt_pf ? number(*shunt_pf) : Json(nullptr)}};
}

// The build to cut and set where NEC-2 refined the match.
Json build_to_cut_json(const BuildToCut& c) {
  const char* from = c.from == CutFrom::Nec       ? "nec"
                     : c.from == CutFrom::InDoubt ? "in_doubt"
                                                  : "no_answer";
  Json j = {{"from", from}};
  j["nec"] = c.from == CutFrom::Nec ? build_json(c.build, c.shunt_pf) : Json(nullptr);
  j["nec_answer"] = c.corrected ? "corrected" : "raw";
  j["nec_swr"] = c.from == CutFrom::Nec ? number(c.swr) : Json(nullptr);
  j["in_doubt"] = nullptr;
  if (c.from == CutFrom::InDoubt) {
    const auto span = [](double low, double high) {
      Json pair = Json::array();
      pair.push_back(number(low));
      pair.push_back(number(high));
      return pair;
    };
    j["in_doubt"] = {{"rod_length_in", span(c.low.rod_length_in, c.high.rod_length_in)},
                     {"capacitance_pf", span(c.low.capacitance_pf, c.high.capacitance_pf)},
                     {"reason", c.kernel_holds ? "convergence" : "kernel"}};
  }
  j["starting_point"] = c.start ? build_json(*c.start, c.start_shunt_pf) : Json(nullptr);
  j["starting_point_source"] =
      c.start ? Json(c.start_designed ? "designed" : "given") : Json(nullptr);
  return j;
}

Json as_built_json(const AsBuilt& a) {
  constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
  return {
      {"antenna_impedance", impedance(a.antenna)},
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
      {"capacitor_above_air_variable", a.above_air_variable},
      {"transmitter_power_into_match_w", number(a.transmitter_delivered_w)},
      {"transmitter_capacitor_current_a", number(a.transmitter_current_a)},
      {"transmitter_capacitor_voltage_v", number(a.transmitter_voltage_v)},
      {"transmitter_capacitor_voltage_peak_v", number(a.transmitter_voltage_peak_v)},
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

const char* strap_move_name(StrapMove move) {
  switch (move) {
    case StrapMove::AwayFromFeed:
      return "away_from_feed";
    case StrapMove::TowardsFeed:
      return "towards_feed";
    case StrapMove::Stays:
      break;
  }
  return "stays";
}

Json correction_json(const CorrectionReport& c, LengthUnit unit, bool tower) {
  const Correction& k = c.at_design;
  Json j;
  j["reading"] = impedance(c.reading);
  j["readings_file"] = text_or_null(c.readings_path);
  j["reading_check"] = text_or_null(c.reading_check);
  j["antenna_impedance"] = impedance(k.antenna);
  j["design"] = design_json(k.design);
  j["rod_length_in"] = k.matched() ? number(k.change.needed.rod_length_in) : Json(nullptr);
  j["capacitance_pf"] = k.matched() ? number(k.change.needed.capacitance_pf) : Json(nullptr);
  j["rod_change_in"] = k.matched() ? number(k.change.rod_change_in()) : Json(nullptr);
  j["capacitance_change_pf"] =
      k.matched() ? number(k.change.capacitance_change_pf()) : Json(nullptr);
  j["strap_move"] = k.matched() ? Json(strap_move_name(k.change.strap_move())) : Json(nullptr);
  if (k.matched()) {
    const Instruction instruction = instruction_for(k.change, unit, tower);
    j["instruction"] = {{"strap", instruction.strap}, {"capacitor", instruction.capacitor}};
  } else {
    j["instruction"] = nullptr;
  }
  j["spacing_fit"] = nullptr;  // without readings of other builds
  if (c.fit) {
    j["spacing_fit"] = {{"builds", c.fit->builds},
                        {"typed_spacing", number(c.fit->typed_spacing)},
                        {"fitted_spacing", number(c.fit->fitted_spacing)},
                        {"typed_disagreement_ohm", number(c.fit->typed_disagreement_ohm)},
                        {"residual_ohm", number(c.fit->residual_ohm)},
                        {"used", c.fit->used}};
  }
  if (c.readings_path.empty()) {
    j["each_reading"] = nullptr;
    return j;
  }
  Json each = Json::array();
  for (const Correction& e : c.each) {
    each.push_back(
        {{"frequency_mhz", e.frequency_mhz},
         {"antenna_impedance", impedance(e.antenna)},
         {"outcome", outcome_name(e.design.outcome.kind)},
         {"rod_length_in", e.matched() ? number(e.change.needed.rod_length_in) : Json(nullptr)},
         {"capacitance_pf", e.matched() ? number(e.change.needed.capacitance_pf) : Json(nullptr)}});
  }
  j["each_reading"] = std::move(each);
  return j;
}

Json feed_line_json(const FeedLineReport& l) {
  Json j;
  j["through"] = l.option == "--measured"        ? "measured"
                 : l.option == "--measured-file" ? "measured_file"
                                                 : "antenna";
  j["to"] = l.to_element ? "element" : "gamma";
  const FeedLine* line = l.path.line ? &*l.path.line : nullptr;
  j["cable"] = text_or_null(l.path.cable_name);
  j["two_port_file"] = text_or_null(l.path.two_port_path);
  j["impedance_ohm"] = line != nullptr ? number(line->impedance) : Json(nullptr);
  j["velocity_factor"] = line != nullptr ? number(line->velocity_factor) : Json(nullptr);
  j["length_in"] = line != nullptr ? number(line->length_m / metres_per_inch()) : Json(nullptr);
  j["loss_db_per_100m"] = line != nullptr ? number(line->loss_db_per_100m) : Json(nullptr);
  j["loss_frequency_mhz"] =
      line != nullptr && line->loss_db_per_100m > 0.0 ? number(line->loss_mhz) : Json(nullptr);
  j["frequency_mhz"] = l.frequency_mhz;
  j["reading"] = impedance(l.reading);
  j["carried_back"] = impedance(l.carried);
  j["loss_db"] = l.loss_db ? number(*l.loss_db) : Json(nullptr);
  j["electrical_length_deg"] = l.electrical_deg ? number(*l.electrical_deg) : Json(nullptr);
  return j;
}

Json band_edges_json(const SwrBand& band) {
  return {{"found", band.found},
          {"low_mhz", band.found ? number(band.low_mhz) : Json(nullptr)},
          {"high_mhz", band.found ? number(band.high_mhz) : Json(nullptr)},
          {"low_open", band.low_open},
          {"high_open", band.high_open}};
}

Json band_answer_json(const BandAnswer& a, const BuiltMatch& built, LengthUnit unit, bool tower) {
  const Instruction instruction = instruction_for(BuildChange{built, a.build}, unit, tower);
  return {{"rod_length_in", number(a.build.rod_length_in)},
          {"capacitance_pf", number(a.build.capacitance_pf)},
          {"worst_swr", number(a.worst_swr)},
          {"worst_swr_mhz", number(a.worst_mhz)},
          {"swr_at_low_end", number(a.swr_at_low_end)},
          {"swr_at_high_end", number(a.swr_at_high_end)},
          {"swr_2_band", band_edges_json(a.swr_2)},
          {"instruction", {{"strap", instruction.strap}, {"capacitor", instruction.capacitor}}}};
}

Json pair_json(const std::pair<double, double>& values) {
  Json j = Json::array();
  j.push_back(number(values.first));
  j.push_back(number(values.second));
  return j;
}

Json bound_name(BandBound bound) {
  switch (bound) {
    case BandBound::Low:
      return "low";
    case BandBound::High:
      return "high";
    case BandBound::Inside:
      break;
  }
  return nullptr;
}

Json band_match_json(const BandMatch& m, const TuneReport& r) {
  return {{"from_mhz", m.from_mhz},
          {"to_mhz", m.to_mhz},
          {"frequencies", BAND_MATCH_POINTS},
          {"single_frequency", band_answer_json(m.single, r.as_built.built, r.request.unit,
                                                r.kind<TowerReport>() != nullptr)},
          {"band", band_answer_json(m.band, r.as_built.built, r.request.unit,
                                    r.kind<TowerReport>() != nullptr)},
          {"rod_bound", bound_name(m.rod_bound)},
          {"capacitor_bound", bound_name(m.capacitor_bound)},
          {"rod_bounds_in", pair_json(m.rod_bounds_in)},
          {"capacitor_bounds_pf", pair_json(m.capacitor_bounds_pf)},
          {"narrower_swr_2_band", m.narrower_2_band}};
}

Json tuning_chart_json(const TuningChart& c) {
  const auto point = [](const BuiltMatch& b, double swr) {
    return Json{{"rod_length_in", number(b.rod_length_in)},
                {"capacitance_pf", number(b.capacitance_pf)},
                {"swr", number(swr)}};
  };
  Json levels = Json::array();
  for (const double level : TUNING_CHART_LEVELS) levels.push_back(level);
  // The grid's tabulated points, a row of SWR for each rod length (null
  // where the model gives none).
  Json rods = Json::array();
  for (const double rod : c.table.rods_in) rods.push_back(number(rod));
  Json capacitances = Json::array();
  for (const double pf : c.table.capacitances_pf) capacitances.push_back(number(pf));
  Json grid = Json::array();
  for (const std::vector<double>& row : c.table.swr) {
    Json swrs = Json::array();
    for (const double swr : row) swrs.push_back(number(swr));
    grid.push_back(std::move(swrs));
  }
  return {{"band", c.band},
          {"frequency_mhz", c.band ? Json(nullptr) : number(c.frequency_mhz)},
          {"from_mhz", c.band ? number(c.from_mhz) : Json(nullptr)},
          {"to_mhz", c.band ? number(c.to_mhz) : Json(nullptr)},
          {"build", point(c.build, c.build_swr)},
          {"best", point(c.best, c.best_swr)},
          {"rod_from_in", number(c.rods_in.front())},
          {"rod_to_in", number(c.rods_in.back())},
          {"capacitance_from_pf", number(c.capacitances_pf.front())},
          {"capacitance_to_pf", number(c.capacitances_pf.back())},
          {"points", TUNING_CHART_POINTS},
          {"levels", std::move(levels)},
          {"table",
           {{"rods_in", std::move(rods)},
            {"capacitances_pf", std::move(capacitances)},
            {"swr", std::move(grid)}}}};
}

Json coax_json(const CoaxReport& c) {
  const CoaxCapacitorBuild& b = c.build;
  const CoaxCapacitor& k = c.capacitor;
  return {{"capacitance_pf", number(b.capacitance_pf)},
          {"corrected", c.corrected},
          {"tube_bore_in", number(b.tube_bore_in)},
          {"rod_diameter_in", number(b.rod_diameter_in)},
          {"dielectric", std::string(b.dielectric.name)},
          {"permittivity", number(b.dielectric.permittivity)},
          {"length_in", number(k.length_in)},
          {"longer_than_rod", c.longer_than_rod},
          {"pf_per_in", number(k.pf_per_in)},
          {"peak_voltage_v", number(b.peak_voltage_v)},
          {"peak_field_kv_per_mm", number(k.peak_field_kv_per_mm)},
          {"breakdown_kv_per_mm", given_or_null(k.breakdown_kv_per_mm)},
          {"margin", given_or_null(k.margin)},
          {"margin_warning", k.margin_warning}};
}

const char* sweep_antenna_name(SweepAntenna source) {
  switch (source) {
    case SweepAntenna::Held:
      return "held";
    case SweepAntenna::File:
      return "antenna_file";
    case SweepAntenna::Nec:
      return "nec2c";
    case SweepAntenna::Readings:
      break;
  }
  return "readings";
}

// The points are made as the document is written, from the report.
Json sweep_json(const SweepReport& s) {
  const bool nec = s.nec.size() == s.points.size() && !s.nec.empty();
  Json points = Json::generated_array(s.points.size(), [&s, nec](std::size_t i) -> Json {
    const SweepPoint& p = s.points[i];
    return {{"frequency_mhz", p.frequency_mhz},
            {"antenna_impedance", impedance(p.antenna)},
            {"input_impedance", impedance(p.input)},
            {"swr", number(p.swr)},
            {"nec", nec ? Json{{"input_impedance", impedance(s.nec[i].input)},
                               {"swr", number(s.nec[i].swr)},
                               {"average_gain", number(s.nec[i].average_gain)}}
                        : Json(nullptr)}};
  });
  return {{"from_mhz", s.range.from_mhz},
          {"to_mhz", s.range.to_mhz},
          {"step_mhz", s.range.step_mhz},
          {"antenna_source", sweep_antenna_name(s.source)},
          {"antenna_file",
           s.source == SweepAntenna::File ? text_or_null(s.antenna_path) : Json(nullptr)},
          {"readings_file",
           s.source == SweepAntenna::Readings ? text_or_null(s.antenna_path) : Json(nullptr)},
          {"rod_length_in", number(s.built.rod_length_in)},
          {"capacitance_pf", number(s.built.capacitance_pf)},
          {"corrected_build", s.corrected},
          {"points", std::move(points)}};
}

// A curve's bands and lowest SWR; null edges and figures where there is
// none (no sweep, no band found).
Json findings_json(const SwrBand* swr_2, const SwrBand* swr_1_5, const SwrMinimum* minimum) {
  if (minimum != nullptr && !minimum->found) minimum = nullptr;
  const auto width = [](const SwrBand* band) {
    return band != nullptr && band->found ? number(band->width_mhz()) : Json(nullptr);
  };
  return {{"swr_2_mhz", width(swr_2)},
          {"swr_1_5_mhz", width(swr_1_5)},
          {"swr_2", band_json(swr_2)},
          {"swr_1_5", band_json(swr_1_5)},
          {"minimum_swr", minimum != nullptr ? number(minimum->swr) : Json(nullptr)},
          {"minimum_swr_mhz", minimum != nullptr ? number(minimum->frequency_mhz) : Json(nullptr)}};
}

// The model's findings, and NEC-2's on its own curve when it swept.
Json bandwidth_json(const std::optional<SweepReport>& sweep) {
  if (!sweep) {
    Json j = findings_json(nullptr, nullptr, nullptr);
    j["nec"] = nullptr;
    return j;
  }
  Json j = findings_json(&sweep->swr_2, &sweep->swr_1_5, &sweep->minimum);
  const std::optional<SolvedFindings>& n = sweep->nec_findings;
  j["nec"] = n ? findings_json(&n->swr_2, &n->swr_1_5, &n->minimum) : Json(nullptr);
  return j;
}

const char* omega_fit_name(OmegaFit fit) {
  switch (fit) {
    case OmegaFit::Fits:
      return "fits";
    case OmegaFit::RodTooLong:
      return "rod_too_long";
    case OmegaFit::RodTooShort:
      return "rod_too_short";
    case OmegaFit::Degenerate:
      break;
  }
  return "degenerate";
}

// The two capacitors of an omega design, null where they do not fit.
void omega_capacitors_json(const OmegaCapacitors& c, Json& j) {
  j["fit"] = omega_fit_name(c.fit);
  j["rod_section_impedance"] = impedance(c.rod_section);
  j["series_pf"] = c.fits() ? number(c.series_pf) : Json(nullptr);
  j["shunt_pf"] = c.fits() ? number(c.shunt_pf) : Json(nullptr);
}

Json capacitor_load_json(const CapacitorLoad& load) {
  return {{"current_a", number(load.current_a)},
          {"voltage_v", number(load.voltage_v)},
          {"voltage_peak_v", number(load.voltage_peak_v)}};
}

Json omega_correction_json(const OmegaCorrection& c, const OmegaBuild& built) {
  Json j;
  j["reading"] = impedance(c.reading);
  j["readings_file"] = text_or_null(c.readings_path);
  j["antenna_impedance"] = impedance(c.antenna);
  omega_capacitors_json(c.needed, j);
  const bool fits = c.needed.fits();
  j["series_change_pf"] = fits ? number(c.needed.series_pf - built.series_pf) : Json(nullptr);
  j["shunt_change_pf"] = fits ? number(c.needed.shunt_pf - built.shunt_pf) : Json(nullptr);
  j["instruction"] =
      fits ? Json{{"series", capacitor_instruction("series", built.series_pf, c.needed.series_pf)},
                  {"shunt", capacitor_instruction("shunt", built.shunt_pf, c.needed.shunt_pf)}}
           : Json(nullptr);
  return j;
}

// NEC-2's strap and capacitor, its check, the model's error and the
// capacitor's duty on them.
Json tower_refined_json(const TowerRefined& n) {
  Json j;
  put_number(j, "strap_height_in", n.strap_height_in);
  put_number(j, "capacitance_pf", n.capacitance_pf);
  j["input_impedance"] = impedance(n.input);
  put_number(j, "swr", n.swr);
  // The tower model's spread: the answer of a cage of twice the wires.
  put_number(j, "spread_cage_wires", n.spread_cage_wires ? *n.spread_cage_wires : NAN);
  put_number(j, "spread_strap_height_in", n.spread_strap_in);
  put_number(j, "spread_capacitance_pf", n.spread_capacitance_pf);
  put_number(j, "strap_spread_percent", n.strap_spread_percent);
  put_number(j, "capacitance_spread_percent", n.capacitance_spread_percent);
  j["runs"] = n.runs;
  j["most_runs"] = n.most_runs;
  j["verified"] = n.miss.empty();
  j["miss"] = n.miss.empty() ? Json(nullptr) : Json(n.miss);
  Json model(nullptr);
  Json error(nullptr);
  Json error_percent(nullptr);
  if (n.model) {
    model = Json::object();
    put_number(model, "strap_height_in", n.model->rod_length_in);
    put_number(model, "capacitance_pf", n.model->capacitance_pf);
    error = Json::object();
    put_number(error, "strap_height_in", n.strap_error_in);
    put_number(error, "capacitance_pf", n.capacitance_error_pf);
    error_percent = Json::object();
    put_number(error_percent, "strap_height", n.strap_error_percent);
    put_number(error_percent, "capacitance", n.capacitance_error_percent);
  }
  j["model"] = std::move(model);
  j["model_error"] = std::move(error);
  j["model_error_percent"] = std::move(error_percent);
  put_number(j, "capacitor_current_a", n.capacitor_current_a);
  put_number(j, "capacitor_voltage_v", n.capacitor_voltage_v);
  put_number(j, "capacitor_voltage_peak_v", n.capacitor_voltage_peak_v);
  return j;
}

Json tower_json(const TowerReport& t) {
  Json j = {{"height_in", number(t.height_in)},
            {"height_wavelengths", number(t.height_wavelengths)},
            {"base_impedance", impedance(t.base)},
            {"base_source", t.base_from_nec ? "nec2c" : "given"},
            {"radials", t.radials},
            {"radial_length_in", t.radials > 0 ? number(t.radial_length_in) : Json(nullptr)},
            {"strap_height_in", number(t.strap_height_in)},
            {"strap_fraction", number(t.strap_fraction)},
            {"strap_percent", number(t.strap_percent)},
            {"nec_input_impedance", t.nec_input ? impedance(*t.nec_input) : Json(nullptr)},
            {"nec_swr", t.nec_input ? number(t.nec_swr) : Json(nullptr)},
            {"ground", t.ground},
            {"nec_refine", t.refined ? tower_refined_json(*t.refined) : Json(nullptr)}};
  // NEC-2's base with segments halved, its spread and whether it settles.
  const bool finer = t.base_finer.has_value();
  j["base_impedance_finer"] = finer ? impedance(*t.base_finer) : Json(nullptr);
  put_number(j, "base_spread_percent", finer ? t.base_spread_percent : NAN);
  j["base_settled"] = finer ? Json(t.base_settled) : Json(nullptr);
  return j;
}

Json t_match_json(const TMatchReport& t, const AsBuilt& a) {
  return {{"balun_ratio", number(t.balun_ratio)},
          {"balanced_line", t.balanced_line()},
          {"line_impedance_ohm", number(t.line_impedance)},
          {"balanced_impedance_ohm", number(t.balanced_impedance())},
          {"power_w", number(t.power_w)},
          {"balanced_input_impedance", impedance(a.point.input)},
          {"line_input_impedance", impedance(t.line_input)},
          {"half_antenna_impedance", impedance(t.half_antenna)},
          {"half_balanced_impedance_ohm", number(t.half_balanced_impedance)}};
}

Json omega_json(const OmegaReport& w) {
  Json j;
  j["rod_length_in"] = number(w.rod_length_in);
  j["capacitor_limit_pf"] = number(w.limit_pf);
  omega_capacitors_json(w.designed, j);
  j["series_reactance_ohm"] =
      w.designed.fits() ? number(w.designed_series_reactance) : Json(nullptr);
  j["shunt_reactance_ohm"] = w.designed.fits() ? number(w.designed_shunt_reactance) : Json(nullptr);
  j["gamma_rod_length_in"] = given_or_null(w.gamma_rod_in);
  j["gamma_capacitance_pf"] = given_or_null(w.gamma_capacitance_pf);
  const ShortestOmega& s = w.shortest;
  j["shortest_rod_length_in"] = s.found ? number(s.rod_length_in) : Json(nullptr);
  j["shortest_series_pf"] = s.found ? number(s.capacitors.series_pf) : Json(nullptr);
  j["shortest_shunt_pf"] = s.found ? number(s.capacitors.shunt_pf) : Json(nullptr);
  const OmegaPoint& p = w.point;
  j["as_built"] = {
      {"series_pf", number(w.build.series_pf)},
      {"series_source", w.series_designed ? "designed" : "given"},
      {"shunt_pf", number(w.build.shunt_pf)},
      {"shunt_source", w.shunt_designed ? "designed" : "given"},
      {"antenna_impedance", impedance(w.antenna)},
      {"rod_section_impedance", impedance(p.gamma.rod_section)},
      {"gamma_section_impedance", impedance(p.gamma.input)},
      {"series_reactance_ohm", number(p.gamma.capacitor_reactance)},
      {"shunt_reactance_ohm", number(p.shunt_reactance)},
      {"input_impedance", impedance(p.input)},
      {"swr", number(w.mismatch.swr)},
      {"return_loss_db", number(w.mismatch.return_loss_db)},
      {"power_w", number(w.power_w)},
      {"series_capacitor", capacitor_load_json(w.duty.series)},
      {"shunt_capacitor", capacitor_load_json(w.duty.shunt)},
  };
  j["sensitivity"] = {{"series", sensitivity_json(w.sensitivity.series, "series_pf")},
                      {"shunt", sensitivity_json(w.sensitivity.shunt, "shunt_pf")}};
  j["correction"] = w.correction ? omega_correction_json(*w.correction, w.build) : Json(nullptr);
  return j;
}

// Each kind's name and its own member.
void kind_json(const GammaReport&, const TuneReport&, Json& j) {
  j["match"] = "gamma";
}
void kind_json(const OmegaReport& w, const TuneReport&, Json& j) {
  j["match"] = "omega";
  j["omega"] = omega_json(w);
}
void kind_json(const TMatchReport& t, const TuneReport& r, Json& j) {
  j["match"] = "t_match";
  j["t_match"] = t_match_json(t, r.as_built);
}
void kind_json(const TowerReport& t, const TuneReport&, Json& j) {
  j["match"] = "shunt_fed_tower";
  j["tower"] = tower_json(t);
}

}  // namespace

JsonValue report_json(const TuneReport& r) {
  Json j;
  j["schema_version"] = JSON_SCHEMA_VERSION;
  j["program"] = "gamma_tune";
  j["program_version"] = GAMMA_TUNE_VERSION;
  j["inputs"] = inputs_json(r);
  j["build_to_cut"] = r.to_cut ? build_to_cut_json(*r.to_cut) : Json(nullptr);
  j["design"] = design_json(r.design);
  j["as_built"] = as_built_json(r.as_built);
  j["sensitivity"] = {
      {"frequency_mhz", r.request.frequency_mhz},
      {"rod_length", sensitivity_json(r.sensitivity.rod_length, "rod_length_in")},
      {"capacitance", sensitivity_json(r.sensitivity.capacitance, "capacitance_pf")},
  };
  j["correction"] = r.correction ? correction_json(*r.correction, r.request.unit,
                                                   r.kind<TowerReport>() != nullptr)
                                 : Json(nullptr);
  j["feed_line"] = r.feed_line ? feed_line_json(*r.feed_line) : Json(nullptr);
  j["band_match"] = r.band_match ? band_match_json(*r.band_match, r) : Json(nullptr);
  j["tuning_chart"] = r.tuning_chart ? tuning_chart_json(*r.tuning_chart) : Json(nullptr);
  j["coax_capacitor"] = r.coax ? coax_json(*r.coax) : Json(nullptr);
  j["sweep"] = r.sweep ? sweep_json(*r.sweep) : Json(nullptr);
  j["bandwidth"] = bandwidth_json(r.sweep);
  j["nec"] = r.nec ? nec::nec_json(*r.nec) : Json(nullptr);
  j["design_impedance"] = impedance(r.design_antenna.impedance);
  Json warnings = Json::array();
  for (const std::string& warning : r.warnings) warnings.push_back(warning);
  j["warnings"] = std::move(warnings);
  // The match's name, and the member of its own kind; the others' null.
  for (const char* member : {"match", "tower", "t_match", "omega"}) j[member] = nullptr;
  std::visit([&](const auto& kind) { kind_json(kind, r, j); }, r.match);
  return j;
}

std::string render_json_report(const TuneReport& report) {
  return render_json_document(report_json(report));
}

std::string render_json_document(const JsonValue& document) {
  return document.dump() + "\n";
}

bool write_json_report(const TuneReport& report,
                       const std::function<bool(std::string_view)>& sink) {
  return report_json(report).dump_to(sink) && sink("\n");
}

}  // namespace gamma_match::tune
