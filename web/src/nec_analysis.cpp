#include "nec_analysis.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

#include "analysis_json.h"
#include "analysis_settings.h"
#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/reports/nec_report_json.h"
#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/text/json_value.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::web {

namespace {

using tune::format_text;
using tune::JsonValue;

// What the NEC-2 fields ask, as typed.
struct NecFields {
  std::string element_length, height, tag, ask;
};

NecFields read_nec_fields(std::string_view text) {
  NecFields f;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string value(tune::trim(line.substr(equals + 1)));
    if (key == "EL") f.element_length = value;
    if (key == "H") f.height = value;
    if (key == "tag") f.tag = value;
    if (key == "nec") f.ask = value;
  }
  return f;
}

// A length above zero that single precision holds, as gamma_tune's options
// take it; the problem otherwise.
std::optional<double> length_field(const std::string& text, const char* key, JsonValue& problems) {
  const std::optional<double> value = tune::parse_number(text);
  if (!value) {
    problems[key] = "Not a number.";
  } else if (!(*value > 0.0 && *value <= FLT_MAX)) {
    problems[key] = "Must be above 0.";
  } else {
    return value;
  }
  return std::nullopt;
}

std::string ohms_text(tune::Impedance z) {
  const std::string x = format_text("%.2f", z.imag());
  return format_text("%.2f", z.real()) + ' ' + (x.starts_with('-') ? "" : "+") + x + "j ohms";
}

// One line for the page's progress line: what NEC-2 said, in the figures
// of gamma_tune's text.
std::string summary_of(const tune::NecReport& n, tune::LengthUnit unit) {
  const tune::nec::NecStudy& s = n.study;
  std::string out = "NEC-2: the bare element at " + tune::shortest(n.model.frequency_mhz) +
                    " MHz is " + ohms_text(s.bare.input) + '.';
  if (s.verified) {
    out += std::string(n.model.balun_ratio ? " As built, its balanced input is "
                                           : " As built, its input is ") +
           ohms_text(s.verified->nec.input) + format_text(", SWR %.2f", s.verified->mismatch.swr);
    if (s.verified->agt_applies) out += format_text(" (AGT %.4f)", s.verified->nec.average_gain);
    out += '.';
  }
  if (s.omega_refined) {
    const tune::nec::OmegaRefinement& r = *s.omega_refined;
    out += format_text(" Refined in %d runs", r.runs);
    out += r.capacitors.fits() ? format_text(": series capacitor %.2f pF, shunt capacitor %.2f pF.",
                                             r.capacitors.series_pf, r.capacitors.shunt_pf)
                               : ".";
  }
  if (s.refined) {
    const tune::nec::Refinement& r = *s.refined;
    out += format_text(" Refined in %d runs: rod ", r.runs) +
           (n.model.balun_ratio ? "each side " : "") + tune::length_text(r.raw.rod_length, unit) +
           format_text(", capacitor %.2f pF", r.raw.capacitance_pf);
    if (r.corrected) {
      out += "; with R x AGT, rod " + tune::length_text(r.corrected->rod_length, unit) +
             format_text(", capacitor %.2f pF", r.corrected->capacitance_pf);
    }
    out += '.';
  }
  return out;
}

// The design on NEC-2's element impedance, which the check and the
// refinement start from, and the build NEC-2 checked.
JsonValue nec_design_json(const tune::TuneReport& r) {
  const tune::AsBuilt& a = r.as_built;
  const std::string each = r.kind<tune::TMatchReport>() ? " each side" : "";
  JsonValue design = own_design_json(r, r.request.unit);
  if (design.is_null()) return design;
  design["build"] = "rod " + tune::length_text(a.built.rod_length_in, r.request.unit) + each +
                    format_text(", capacitor %.2f pF", a.built.capacitance_pf) + each +
                    (a.rod_length_designed && a.capacitance_designed ? " (designed)" : "");
  return design;
}

}  // namespace

std::string nec_analysis_json(const AnswerTexts& texts, std::string_view settings_text,
                              const BaseDeck& deck, const tune::nec::NecRunner& runner,
                              const std::function<void(int done, int most)>& progress) {
  const SettingsRead read = read_settings(settings_text);
  const AnalysisSettings& s = read.settings;
  const NecFields f = read_nec_fields(settings_text);
  JsonValue problems = JsonValue::object();
  for (const SettingProblem& problem : read.problems) problems[problem.key] = problem.message;
  JsonValue answer = {{"summary", ""}, {"text", ""}, {"nec", nullptr}, {"design", nullptr}};
  const auto finish = [&](const std::string& summary) {
    answer["problems"] = std::move(problems);
    answer["summary"] = summary;
    return answer.dump_compact();
  };

  tune::AnalysisRequest request;
  const Answers answers = read_answers(texts);
  // NEC-2 gives the element's impedance: R and X may be left empty, and
  // typed are not used.
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    if (i != 1 && i != 2 && answers[i].status != AnswerStatus::Value) {
      return finish("NEC-2 waits for the design: the frequency, the feed line and D, d and S.");
    }
  }
  double* const fields[] = {&request.frequency_mhz,
                            nullptr,
                            nullptr,
                            &request.line_impedance,
                            &request.element_diameter,
                            &request.rod_diameter,
                            &request.spacing};
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    if (fields[i] != nullptr) *fields[i] = design_value(texts[i], answers[i].value);
  }
  request.unit = s.unit;
  if (s.rod_length) request.rod_length_in = tune::to_inches(*s.rod_length, s.unit);
  request.capacitance_pf = s.capacitance_pf;
  request.power_w = s.power_w;

  tune::NecRequest nec;
  nec.verify = f.ask == "verify";
  nec.refine = f.ask == "refine";
  if (!deck.name.empty() || !deck.text.empty()) {
    nec.base_deck_name = std::string(deck.name);
    nec.base_deck_text = std::string(deck.text);
    const std::optional<double> tag = tune::parse_number(f.tag);
    if (f.tag.empty()) {
      problems["tag"] = "Give the tag of the deck's driven wire.";
    } else if (!tag || *tag != std::floor(*tag) || !(*tag >= 1.0 && *tag <= INT_MAX)) {
      problems["tag"] = "A tag is a whole number above 0.";
    } else {
      nec.driven_tag = static_cast<int>(*tag);
    }
  } else if (f.element_length.empty()) {
    problems["EL"] = "Give the element's length, or a base deck.";
  } else if (const auto length = length_field(f.element_length, "EL", problems)) {
    nec.element_length_in = tune::to_inches(*length, s.unit);
    if (!f.height.empty()) {
      if (const auto height = length_field(f.height, "H", problems)) {
        nec.height_in = tune::to_inches(*height, s.unit);
      }
    }
  }
  if (problems.dump_compact() != "{}") return finish("Correct the marked fields to ask NEC-2.");
  request.nec = std::move(nec);
  // The omega and the T match as the page's analysis asks for them; the
  // tower is NEC-2's element of its own (gm_nec_page).
  if (s.match == "omega" || s.match == "t") {
    if (std::string why = match_request(s, true, request); !why.empty()) return finish(why);
  }

  const tune::Analysis analysis = tune::analyse(request, {runner, progress});
  if (!analysis.ok()) return finish(analysis.failure->message);
  const tune::NecReport& n = *analysis.report.nec;
  answer["text"] = tune::nec::render_nec_text(n.element, n.study, n.model);
  answer["nec"] = tune::nec::nec_json(n);
  answer["design"] = nec_design_json(analysis.report);
  answer["warnings"] = JsonValue::array();
  for (const std::string& warning : analysis.report.warnings) answer["warnings"].push_back(warning);
  std::string summary = summary_of(n, s.unit);
  if (std::string cut = tune::build_to_cut_sentence(analysis.report); !cut.empty()) {
    summary += ' ' + cut;
  }
  return finish(summary);
}

}  // namespace gamma_match::web
