#include "gamma_match/tune/reports/nec_report_json.h"

#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

using Json = JsonValue;

// NEC's figures are doubles; an infinite SWR or an average gain NEC did not
// form is null.
Json value(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

Json ohms(Impedance z) {
  return {{"r_ohm", value(z.real())}, {"x_ohm", value(z.imag())}};
}

Json check_json(const MatchCheck& c) {
  return {{"input_impedance", ohms(c.nec.input)},
          {"swr", value(c.mismatch.swr)},
          {"average_gain", value(c.nec.average_gain)},
          {"agt_applies", c.agt_applies},
          {"corrected_resistance_ohm", c.agt_applies ? value(c.corrected_resistance) : Json()},
          {"corrected_swr", c.agt_applies ? value(c.corrected_mismatch.swr) : Json()}};
}

Json kernel_json(const KernelNote& k) {
  return {{"extended", k.extended},
          {"changed", k.changed},
          {"extended_failure", k.changed ? Json(k.failure) : Json()},
          {"segment_ratio", value(k.segment_ratio)},
          {"near_limit", k.near_limit}};
}

// The model's design, computed in single precision: the shortest decimal
// that reads back as the same float, as the rest of the report gives it.
Json single(double v) {
  const auto f = static_cast<float>(v);
  return std::isfinite(f) ? Json(*parse_number(shortest_single(f))) : Json(nullptr);
}

Json match_json(double rod, double pf) {
  return {{"rod_length_in", value(rod)}, {"capacitance_pf", value(pf)}};
}

Json refined_json(const RefinedMatch& m) {
  Json j = match_json(m.rod_length, m.capacitance_pf);
  j["nec"] = check_json(m.check);
  return j;
}

Json model_error_json(const ModelSide& model) {
  const std::optional<ModelError>& e = model.error;
  if (!e) return Json();
  return {{"against", e->against_corrected ? "corrected" : "raw"},
          {"rod_length_percent", value(e->rod_length_percent)},
          {"capacitance_percent", value(e->capacitance_percent)}};
}

// Flat: the builds side by side, the check and the doubt, each a number.
Json doubt_json(const ModelSide& model) {
  if (!model.doubt) return Json();
  const NecDoubt& d = *model.doubt;
  const double none = NAN;
  const std::pair<const char*, double> numbers[] = {
      {"model_rod_length_in", d.model ? d.model->rod_length_in : none},
      {"model_capacitance_pf", d.model ? d.model->capacitance_pf : none},
      {"nec_rod_length_in", d.nec.rod_length_in},
      {"nec_capacitance_pf", d.nec.capacitance_pf},
      {"model_less_nec_rod_percent", d.rod_percent},
      {"model_less_nec_capacitance_percent", d.capacitance_percent},
      {"convergence_rod_percent", d.convergence_rod_percent},
      {"convergence_capacitance_percent", d.convergence_capacitance_percent},
      {"low_rod_length_in", d.low.rod_length_in},
      {"high_rod_length_in", d.high.rod_length_in},
      {"low_capacitance_pf", d.low.capacitance_pf},
      {"high_capacitance_pf", d.high.capacitance_pf},
  };
  Json j;
  j["against"] = d.against_corrected ? "corrected" : "raw";
  for (const auto& [name, number] : numbers) j[name] = value(number);
  j["kernel_holds"] = d.kernel_holds;
  j["holds"] = d.holds;
  return j;
}

// The capacitor's tube inside the rod in the refinement's decks; null
// for the capacitor on the feed wire.
Json refined_tube_json(const std::optional<RefinedTube>& tube) {
  if (!tube) return Json();
  const RefinedTube& t = *tube;
  return {
      {"length_in", value(t.length_in)},
      {"given", t.given},
      {"rounds", t.rounds},
      {"raw_rod_inside_in", value(t.raw_inside_in)},
      {"corrected_rod_inside_in", t.corrected_inside_in ? value(*t.corrected_inside_in) : Json()},
      {"holds", t.holds()}};
}

Json refine_json(const Refinement& r, const std::optional<RefinedTube>& tube,
                 const ModelSide& model) {
  Json variants = Json::array();
  for (const VariantAnswer& v : r.variants) {
    variants.push_back(
        {{"name", v.name},
         {"raw", match_json(v.rod_length, v.capacitance_pf)},
         {"corrected",
          r.corrected ? match_json(v.corrected_rod_length, v.corrected_capacitance_pf) : Json()}});
  }
  Json not_cut = Json::array();
  for (const UncutVariant& v : r.not_cut) {
    not_cut.push_back({{"name", v.name}, {"reason", v.reason}});
  }
  const auto spread = [](const Spread& s) { return match_json(s.rod_length, s.capacitance_pf); };
  return {
      {"runs", r.runs},
      {"verified", r.miss.empty()},
      {"miss", r.miss.empty() ? Json() : Json(r.miss)},
      {"model", model.designed ? Json{{"rod_length_in", single(model.designed->rod_length_in)},
                                      {"capacitance_pf", single(model.designed->capacitance_pf)}}
                               : Json()},
      {"raw", refined_json(r.raw)},
      {"corrected", r.corrected ? refined_json(*r.corrected) : Json()},
      {"spread",
       {{"raw", r.variants.empty() ? Json() : spread(r.raw_spread)},
        {"corrected", r.variants.empty() || !r.corrected ? Json() : spread(r.corrected_spread)}}},
      {"variants", std::move(variants)},
      {"not_cut", std::move(not_cut)},
      {"model_error", model_error_json(model)},
      {"kernel", kernel_json(r.kernel)},
      {"doubt", doubt_json(model)},
      {"capacitor_tube", refined_tube_json(tube)},
  };
}

// A tapered element's tubes, its uniform equivalent and NEC-2 of both.
// {"length_in": ..., "diameter_in": ...}
Json length_pair(double length, double diameter) {
  Json j;
  j["length_in"] = length;
  j["diameter_in"] = diameter;
  return j;
}

Json taper_json(const TaperStudy& t) {
  Json tubes = Json::array();
  for (const TubeSection& tube : t.tubes) tubes.push_back(length_pair(tube.length, tube.diameter));
  Json j;
  j["tubes"] = std::move(tubes);
  j["equivalent"] = length_pair(t.equivalent.length, t.equivalent.diameter);
  j["stepped_impedance"] = ohms(t.stepped.input);
  j["equivalent_impedance"] = ohms(t.uniform.input);
  j["design_takes"] = "equivalent";
  return j;
}

// A T's: the balun and the balanced inputs through it; null for the other
// matches.
Json t_match_json(const NecStudy& study, const ModelSide& model) {
  if (!model.balun_ratio) return Json();
  const double n = *model.balun_ratio;
  return {
      {"balun_ratio", n},
      {"feed_line_ohm", model.line_impedance / n},
      {"verify", study.verified ? Json{{"model_input_impedance", ohms(model.input / n)},
                                       {"nec_input_impedance", ohms(study.verified->nec.input / n)}}
                                : Json()}};
}

Json capacitors_json(const OmegaCapacitors& c) {
  return c.fits() ? Json{{"series_pf", value(c.series_pf)}, {"shunt_pf", value(c.shunt_pf)}}
                  : Json();
}

Json omega_refine_json(const OmegaRefinement& r, const ModelSide& model) {
  const bool model_fits = model.omega_designed && model.omega_designed->fits();
  Json variants = Json::array();
  for (const OmegaVariantAnswer& v : r.variants) {
    variants.push_back({{"name", v.name},
                        {"series_pf", value(v.capacitors.series_pf)},
                        {"shunt_pf", value(v.capacitors.shunt_pf)}});
  }
  Json not_cut = Json::array();
  for (const UncutVariant& v : r.not_cut) {
    not_cut.push_back({{"name", v.name}, {"reason", v.reason}});
  }
  return {
      {"runs", r.runs},
      {"verified", r.miss.empty()},
      {"miss", r.miss.empty() ? Json() : Json(r.miss)},
      {"rod_length_in", value(r.rod_length)},
      {"rod_section",
       {{"model", model.omega_designed ? ohms(model.omega_designed->rod_section) : Json()},
        {"nec", ohms(r.rod_section.input)}}},
      {"model", model_fits ? capacitors_json(*model.omega_designed) : Json()},
      {"nec", capacitors_json(r.capacitors)},
      {"model_error_percent", model.omega_error
                                  ? Json{{"series", value(model.omega_error->series_percent)},
                                         {"shunt", value(model.omega_error->shunt_percent)}}
                                  : Json()},
      {"model_error_pf", model.omega_error ? Json{{"series", value(model.omega_error->series_pf)},
                                                  {"shunt", value(model.omega_error->shunt_pf)}}
                                           : Json()},
      {"check", check_json(r.check)},
      {"corrected", r.corrected
                        ? Json{{"nec", capacitors_json(r.corrected->capacitors)},
                               {"check", check_json(r.corrected->check)},
                               {"corrected_input_impedance", ohms(r.corrected->corrected_input)},
                               {"corrected_swr", value(r.corrected->corrected_swr)}}
                        : Json()},
      {"spread", r.variants.empty() ? Json()
                                    : Json{{"series_pf", value(r.series_spread_pf)},
                                           {"shunt_pf", value(r.shunt_spread_pf)}}},
      {"variants", std::move(variants)},
      {"not_cut", std::move(not_cut)},
  };
}

}  // namespace

// The ground the request gave (or average ground under a straight element
// at a height); null where the deck is the base deck's own or free space.
Json ground_json(const NecElement& element) {
  const std::optional<Ground>& g = element.request.ground;
  if (!g) return Json();
  const bool real = g->kind == GroundKind::Real;
  const char* kind = g->kind == GroundKind::Free      ? "free"
                     : g->kind == GroundKind::Perfect ? "perfect"
                                                      : "real";
  return {{"kind", kind},
          {"name", g->name.empty() ? Json() : Json(g->name)},
          {"relative_permittivity", real ? Json(g->permittivity) : Json()},
          {"conductivity_s_per_m", real ? Json(g->conductivity) : Json()},
          {"replaces_deck_ground", element.replaces_deck_ground}};
}

JsonValue nec_json(const NecReport& report) {
  const NecElement& element = report.element;
  const NecStudy& study = report.study;
  const ModelSide& model = report.model;
  Json e;
  e["description"] = element_description(element);
  e["base_deck_file"] = element.base_path.empty() ? Json() : Json(element.base_path);
  e["driven_tag"] = element.base_path.empty() ? Json() : Json(element.request.driven_tag);
  e["ground"] = element.free_space ? "free_space" : "ground";
  e["height_in"] = (element.base_path.empty() && !element.free_space) ||
                           (!element.base_path.empty() && element.height_in > 0.0)
                       ? Json(element.height_in)
                       : Json();
  e["ground_model"] = ground_json(element);
  const std::optional<double>& tube = element.request.gamma.capacitor_inside;
  e["capacitor_inside_tube_in"] = tube ? Json(*tube) : Json();
  const std::optional<double>& outside = element.request.gamma.tube_diameter;
  e["capacitor_tube_outside_in"] = outside ? Json(*outside) : Json();
  e["strap_diameter_in"] =
      element.request.gamma.strap_diameter ? Json(*element.request.gamma.strap_diameter) : Json();
  Json j;
  j["element"] = std::move(e);
  j["bare_element"] = {{"frequency_mhz", model.frequency_mhz},
                       {"input_impedance", ohms(study.bare.input)},
                       {"average_gain", value(study.bare.average_gain)},
                       {"kernel", kernel_json(study.bare_kernel)}};
  j["taper"] = study.taper ? taper_json(*study.taper) : Json();
  if (study.verified) {
    j["verify"] = {{"built", match_json(study.built.rod_length_in, study.built.capacitance_pf)},
                   {"model", {{"input_impedance", ohms(model.input)}, {"swr", value(model.swr)}}},
                   {"nec", check_json(*study.verified)},
                   {"kernel", kernel_json(study.check_kernel)}};
  } else {
    j["verify"] = nullptr;
  }
  j["refine"] = study.refined ? refine_json(*study.refined, study.refined_tube, model) : Json();
  j["t_match"] = t_match_json(study, model);
  j["omega"] =
      model.shunt_pf
          ? Json{{"shunt_capacitance_pf", value(*model.shunt_pf)},
                 {"refine",
                  study.omega_refined ? omega_refine_json(*study.omega_refined, model) : Json()}}
          : Json();
  return j;
}

}  // namespace gamma_match::tune::nec
