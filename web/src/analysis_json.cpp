#include "analysis_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis_settings.h"
#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/pictures/rx_plot.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/pictures/tuning_chart_svg.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/report_sections.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/json_value.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::web {

namespace {

using tune::format_text;
using tune::Impedance;
using tune::JsonValue;
using tune::shortest;

// The cells as gamma_tune writes them, without its columns' padding.
using tune::fixed_cell;
using tune::impedance_cell;

std::string fixed(double value, int decimals) {
  return fixed_cell(value, decimals);
}

std::string impedance_text(Impedance z) {
  return impedance_cell(z);
}

JsonValue strings_json(const std::vector<std::string>& texts) {
  JsonValue list = JsonValue::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

// A section of the report as the page shows it: {"title":..., "rows":
// [[label, value], ...] with [label] for a line heading the rows after it,
// "notes":[text, ...]}.
JsonValue section_json(const tune::ReportSection& section) {
  JsonValue rows = JsonValue::array();
  JsonValue notes = JsonValue::array();
  for (const tune::SectionLine& line : section.lines) {
    JsonValue row = JsonValue::array();
    switch (line.kind) {
      case tune::SectionLine::Kind::Row:
        row.push_back(line.label);
        row.push_back(line.value.bare);
        rows.push_back(std::move(row));
        break;
      case tune::SectionLine::Kind::Statement:
        // Its label without the text's indent.
        row.push_back(
            line.label.substr(std::min(line.label.find_first_not_of(' '), line.label.size())));
        row.push_back(line.value.bare);
        rows.push_back(std::move(row));
        break;
      case tune::SectionLine::Kind::Heading:
        row.push_back(line.label);
        rows.push_back(std::move(row));
        break;
      case tune::SectionLine::Kind::Warning:
      case tune::SectionLine::Kind::Remark:
        notes.push_back(line.value.bare);
        break;
      case tune::SectionLine::Kind::Table:
        break;  // the caller's, table_json
    }
  }
  return {{"title", section.title}, {"rows", std::move(rows)}, {"notes", std::move(notes)}};
}

// The head of a section's table, its cells.
JsonValue head_json(const tune::ReportTable* table) {
  JsonValue head = JsonValue::array();
  if (table != nullptr) {
    for (const tune::Cell& cell : table->head) head.push_back(cell.bare);
  }
  return head;
}

// The rows of a section's table, each a list of its cells.
JsonValue table_json(const tune::ReportTable* table) {
  JsonValue rows = JsonValue::array();
  if (table == nullptr) return rows;
  for (const std::vector<tune::Cell>& cells : table->rows) {
    JsonValue row = JsonValue::array();
    for (const tune::Cell& cell : cells) row.push_back(cell.bare);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The design's values as gamma_tune takes them; R + jX only when both were
// answered (else the analyzer file gives them).
tune::AnalysisRequest design_request(const AnswerTexts& texts, const Answers& answers) {
  tune::AnalysisRequest o;
  double resistance = 0.0;
  double reactance = 0.0;
  double* const fields[] = {&o.frequency_mhz,    &resistance,     &reactance, &o.line_impedance,
                            &o.element_diameter, &o.rod_diameter, &o.spacing};
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    if (answers[i].status == AnswerStatus::Value) {
      *fields[i] = design_value(texts[i], answers[i].value);
    }
  }
  if (answers[1].status == AnswerStatus::Value && answers[2].status == AnswerStatus::Value) {
    o.impedance = Impedance(resistance, reactance);
  }
  return o;
}

// The sweep's range: as typed, or the file's own span in about 200 steps.
struct RangeChoice {
  std::optional<tune::SweepRange> range;
  std::string error;
};

constexpr int FILE_SWEEP_STEPS = 200;

RangeChoice sweep_range(const AnalysisSettings& s, const tune::AntennaTable* table) {
  RangeChoice choice;
  if (s.sweep_from.empty() && s.sweep_to.empty() && s.sweep_step.empty()) {
    if (table == nullptr) return choice;
    const double from = table->first_mhz();
    const double to = table->last_mhz();
    if (!(to > from)) return choice;  // one frequency: the design, no sweep
    // A step of three significant digits, as a builder would choose it.
    const std::string step_text = format_text("%.3g", (to - from) / FILE_SWEEP_STEPS);
    const double step = *tune::parse_number(step_text);
    choice.range = tune::SweepRange{from, to, step, shortest(from), shortest(to), step_text};
    return choice;
  }
  const tune::SweepRangeParse parse =
      tune::parse_sweep_range(s.sweep_from + ":" + s.sweep_to + ":" + s.sweep_step);
  if (!parse.ok()) {
    choice.error = "The sweep " + s.sweep_from + " to " + s.sweep_to + " in steps of " +
                   s.sweep_step + ": " + parse.error + ".";
    return choice;
  }
  choice.range = parse.range;
  return choice;
}

// The build as one line, for the summary a phone keeps in view: the rod
// (a tower's strap) and the capacitor, each side's for a T.
std::string built_text(const tune::TuneReport& r, tune::LengthUnit unit) {
  const tune::BuiltMatch& b = r.as_built.built;
  const std::string each = r.kind<tune::TMatchReport>() ? " each side" : "";
  return (r.kind<tune::TowerReport>() ? "strap " : "rod ") + length_text(b.rod_length_in, unit) +
         each + format_text(", capacitor %.2f pF", b.capacitance_pf) + each;
}

std::string band_text(const tune::SwrBand& band, std::string_view ratio) {
  return tune::band_cell(band.found, band.low_mhz, band.high_mhz, band.low_open || band.high_open,
                         ratio);
}

std::string lowest_text(const tune::SwrMinimum& lowest) {
  return lowest.found ? tune::minimum_cell(true, lowest.swr, lowest.frequency_mhz)
                      : "none: the SWR is undefined across the sweep";
}

JsonValue sweep_json(const tune::TuneReport& r, std::span<const tune::SweepReport> earlier) {
  const tune::SweepReport& s = *r.sweep;
  const tune::ReportSection section = tune::sweep_section(s, r);
  JsonValue sweep = section_json(section);
  sweep["lowestSwr"] = lowest_text(s.minimum);
  sweep["swr2Band"] = band_text(s.swr_2, "2:1");
  sweep["points"] = table_json(section.first_table());
  // Each picture wide, and narrow for a phone (its text at the body's size).
  const double f = r.request.frequency_mhz;
  const double z0 = r.request.line_impedance;
  for (const auto& [suffix, width] :
       {std::pair{"", tune::PictureWidth::Wide}, std::pair{"Narrow", tune::PictureWidth::Narrow}}) {
    sweep[std::string("swrPlot") + suffix] = tune::render_swr_plot(s, f, width, earlier);
    sweep[std::string("smithChart") + suffix] = tune::render_smith_chart(s, f, z0, width, earlier);
    sweep[std::string("rxPlot") + suffix] = tune::render_rx_plot(s, f, z0, width);
  }
  return sweep;
}

// The match for the band: the table of the single frequency's answer and
// the band's, their 2:1 bands ("rows") and each one's instruction.
JsonValue band_match_json(const tune::BandMatch& m, const tune::TuneReport& r) {
  const tune::ReportSection section = tune::band_match_section(m, r);
  JsonValue out = section_json(section);
  out["head"] = head_json(section.first_table());
  out["table"] = table_json(section.first_table());
  return out;
}

// The tuning chart's tabulated grid, wide and narrow pictures of it, and
// the build and the best point ("rows").
JsonValue tuning_chart_json(const tune::TuningChart& c, const tune::TuneReport& r) {
  const tune::ReportSection section = tune::tuning_chart_section(c, r);
  JsonValue out = section_json(section);
  out["head"] = head_json(section.first_table());
  out["grid"] = table_json(section.first_table());
  out["svg"] = tune::render_tuning_chart(c, r.request.unit, tune::PictureWidth::Wide);
  out["svgNarrow"] = tune::render_tuning_chart(c, r.request.unit, tune::PictureWidth::Narrow);
  return out;
}

// The SWR for each change of the build: rows of the changes and the SWR.
JsonValue sensitivity_json(const tune::TuneReport& r) {
  const tune::ReportSection section = tune::sensitivity_section(r);
  JsonValue out = section_json(section);
  out["table"] = table_json(section.first_table());
  return out;
}

// The correction of the report and, from a file of readings, the
// correction at each reading ("each").
JsonValue correction_json(const tune::CorrectionReport& c, const tune::TuneReport& r) {
  const tune::ReportSection section = tune::correction_section(c, r);
  JsonValue out = section_json(section);
  out["each"] = table_json(section.first_table());
  return out;
}

// The analysis names an input by gamma_tune's option for it; the page
// names its field instead, and marks the fields a refusal names.
struct PageTerm {
  std::string_view option;
  std::string_view name;
  std::array<std::string_view, 3> fields;  // the settings' keys; empty: an answer, not marked
};

constexpr PageTerm PAGE_TERMS[] = {
    {"--frequency", "the frequency", {}},
    {"--resistance", "the antenna feed point resistance R", {}},
    {"--reactance", "the antenna feed point reactance X", {}},
    {"--line", "the feed line impedance", {}},
    {"--element-diameter", "the driven element diameter D", {}},
    {"--rod-diameter", "the gamma rod diameter d", {}},
    {"--spacing", "the gamma rod spacing S", {}},
    {"--rod-length", "the rod length as built", {"L"}},
    {"--capacitance", "the series capacitor as built", {"C"}},
    {"--shunt-capacitance", "the shunt capacitor as built", {"sC"}},
    {"--capacitor-limit", "the largest capacitor the shortest rod may call for", {"climit"}},
    {"--power", "the transmitter power", {"P"}},
    {"--unit", "the unit", {"unit"}},
    {"--capacitor-tube", "the inside diameter of the tube", {"tube"}},
    {"--capacitor-rod", "the diameter of the rod inside the tube", {"crod"}},
    {"--dielectric", "the dielectric sleeve", {"diel"}},
    {"--permittivity", "the relative permittivity", {"er"}},
    {"--measured", "the reading (resistance and reactance read)", {"mr", "mx"}},
    {"--measured-file", "an analyzer file that holds readings", {"holds"}},
    {"--antenna", "an analyzer file that holds the antenna's impedance", {"holds"}},
    {"--cable", "the cable", {"cable"}},
    {"--cable-length", "the cable length", {"clen"}},
    {"--band", "the band (band from and to)", {"bfrom", "bto"}},
    {"--tuning-chart", "the tuning chart", {"chart"}},
    {"--sweep", "the band sweep (from, to and step)", {"from", "to", "step"}},
    {"--omega", "the omega", {"match"}},
    {"--t-match", "the T match", {"match"}},
    {"--balun", "the balun impedance ratio", {"balun"}},
    {"--tower-height", "the tower height", {"th"}},
    {"--radials", "the radials", {"rad"}},
    {"--radial-length", "the length of each radial", {"rlen"}},
};

const PageTerm* page_term(std::string_view option) {
  for (const PageTerm& term : PAGE_TERMS) {
    if (term.option == option) return &term;
  }
  return nullptr;
}

// A message of the analysis in the page's terms: each option it names is
// the field's name (a tower's rod length its strap height); each field
// named is added to `marked` when given.
std::string page_terms(std::string_view message, const tune::AnalysisRequest& request,
                       std::vector<std::string_view>* marked = nullptr) {
  std::string out;
  std::size_t at = 0;
  while (at < message.size()) {
    const std::size_t dash = message.find("--", at);
    if (dash == std::string_view::npos) break;
    std::size_t end = dash + 2;
    while (end < message.size() &&
           ((message[end] >= 'a' && message[end] <= 'z') || message[end] == '-')) {
      ++end;
    }
    while (end > dash + 2 && message[end - 1] == '-') --end;
    out.append(message.substr(at, dash - at));
    const PageTerm* term = page_term(message.substr(dash, end - dash));
    if (term == nullptr) {
      out.append(message.substr(dash, end - dash));
    } else {
      const bool strap =
          request.kind<tune::TowerRequest>() != nullptr && term->option == "--rod-length";
      out.append(strap ? std::string_view("the strap height as built") : term->name);
      if (marked != nullptr) {
        for (const std::string_view field : term->fields) {
          if (!field.empty()) marked->push_back(field);
        }
      }
    }
    at = end;
  }
  out.append(message.substr(std::min(at, message.size())));
  return out;
}

std::vector<std::string> page_warnings(const std::vector<std::string>& warnings,
                                       const tune::AnalysisRequest& request) {
  std::vector<std::string> out;
  for (const std::string& warning : warnings) out.push_back(page_terms(warning, request));
  return out;
}

JsonValue problems_json(const std::vector<SettingProblem>& problems) {
  JsonValue out = JsonValue::object();
  for (const SettingProblem& problem : problems) out[problem.key] = problem.message;
  return out;
}

// The page's answer without an analysis: why not, and the warnings found
// on the way.
std::string without_analysis(JsonValue out, std::string_view message,
                             const std::vector<std::string>& warnings = {}) {
  out["message"] = message;
  out["warnings"] = strings_json(warnings);
  for (const char* name : {"match", "design", "asBuilt", "sensitivity", "coax", "correction",
                           "sweep", "feedLine", "bandMatch", "tuningChart"}) {
    out[name] = JsonValue();
  }
  return out.dump_compact();
}

// A refusal as the page says it: gamma_tune's own words, as a sentence.
std::string sentence(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return "Not analysed: " + text;
}

}  // namespace

// The design the report holds when it is not the console's design of the
// seven answers: a T match's sides, or an antenna impedance that R and X
// left to a file or to NEC-2. Its summary says what it is designed on;
// null for the console's own.
JsonValue own_design_json(const tune::TuneReport& r, tune::LengthUnit unit) {
  const std::string at = " at " + shortest(r.request.frequency_mhz) + " MHz, " +
                         impedance_text(r.design_antenna.impedance) + " ohms";
  std::string source;
  switch (r.design_antenna.source) {
    case tune::ImpedanceSource::AntennaFile:
      source = "the antenna's impedance from " + tune::displayable(r.request.antenna->name) + at;
      break;
    case tune::ImpedanceSource::Readings:
      source =
          "the antenna behind the readings in " + tune::displayable(r.request.readings->name) + at;
      break;
    case tune::ImpedanceSource::Nec:
      source = std::string(r.kind<tune::TowerReport>() ? "NEC-2's base impedance of the tower"
                                                       : "NEC-2's bare element") +
               at;
      break;
    case tune::ImpedanceSource::Given:
    case tune::ImpedanceSource::Reading:
      if (!r.kind<tune::TMatchReport>()) return JsonValue();
      break;
  }
  std::string summary = source.empty() ? "" : "R and X from " + source + ". ";
  if (r.kind<tune::TMatchReport>() && r.design.matched()) {
    const tune::BuiltMatch side = tune::designed_match(r.design);
    summary += "A T match is possible: each side a rod of " +
               length_text(side.rod_length_in, unit) +
               format_text(" and a capacitor of %.2f pF.", side.capacitance_pf);
  } else if (r.kind<tune::TMatchReport>()) {
    summary += "No T match is possible with these answers.";
  } else if (r.design.matched()) {
    summary += r.design.outcome.converged
                   ? "A gamma match is possible:"
                   : "A gamma match was found, but the search did not converge:";
  } else {
    summary += "No gamma match is possible with these answers.";
  }
  return {{"summary", summary}, {"text", tune::render_design_text(r)}};
}

double design_value(std::string_view text, float read) {
  const std::optional<double> number = tune::parse_number(tune::trim(text));
  if (number && static_cast<float>(*number) == read) return *number;
  return tune::parse_number(tune::shortest_single(read)).value_or(read);
}

namespace {

// The tower's base impedance without R + jX is NEC-2's, which runs only in
// the page's NEC-2 worker.
constexpr const char* FIELDS_REFUSED =
    "Not analysed: correct the marked fields; a refused field is never taken as its default.";

constexpr const char* TOWER_BASE_WAITING =
    "The tower's base impedance: give R + jX, or leave them empty and ask NEC-2 for the tower "
    "(below), which models it over its ground.";

}  // namespace

// The match the page asks for beyond the gamma, as gamma_tune's --omega,
// --t-match and --tower-height give it: empty, or why the request does not
// stand yet.
std::string match_request(const AnalysisSettings& s, bool nec_runs,
                          tune::AnalysisRequest& request) {
  if (s.match == "omega") {
    if (s.band_from_mhz || s.band_to_mhz || s.tuning_chart) {
      return "The omega takes no match for a band or tuning chart yet: clear them.";
    }
    request.match = tune::OmegaMatchRequest{
        s.shunt_pf, s.capacitor_limit_pf.value_or(tune::OMEGA_CAPACITOR_LIMIT_PF)};
  } else if (s.match == "t") {
    request.match = tune::TMatchRequest{s.balun_ratio.value_or(tune::T_MATCH_BALUN_RATIO)};
  } else if (s.match == "tower") {
    if (!s.tower_height) return "Give the tower's height.";
    if (s.radials.has_value() != s.radial_length.has_value()) {
      return "Give both the number of radials and their length.";
    }
    tune::TowerRequest& tower = request.match.emplace<tune::TowerRequest>();
    tower.height_in = tune::to_inches(*s.tower_height, s.unit);
    tower.radials = s.radials.value_or(0);
    if (s.radial_length) tower.radial_length_in = tune::to_inches(*s.radial_length, s.unit);
    tower.verify = s.tower_check;
    tower.refine = s.tower_refine;
    // Without R + jX the analysis asks NEC-2 for the base, whatever else
    // is given.
    if ((!request.impedance || s.tower_check || s.tower_refine) && !nec_runs) {
      return TOWER_BASE_WAITING;
    }
  }
  return {};
}

namespace {

// The request the page's fields make, as gamma_tune's options make it, or
// the reason there is none yet.
struct PageRequest {
  tune::AnalysisRequest request;
  std::string waiting;  // empty: the request stands
};

PageRequest page_request(const AnswerTexts& texts, const AnalysisSettings& s,
                         const AnalyzerFile& file, bool nec_runs) {
  PageRequest page;
  const auto waiting = [&page](std::string why) {
    page.waiting = std::move(why);
    return page;
  };
  // The seven answers, of which R and X may both be left empty when an
  // analyzer file gives the antenna's impedance, or NEC-2 the tower's.
  const Answers answers = read_answers(texts);
  const bool file_given = file.load != nullptr;
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    const bool impedance = i == 1 || i == 2;
    const bool left_to_file = impedance && (file_given || s.match == "tower") &&
                              answers[1].status == AnswerStatus::NoValue &&
                              answers[2].status == AnswerStatus::NoValue;
    if (answers[i].status != AnswerStatus::Value && !left_to_file) {
      return waiting("Waiting for a design.");
    }
  }
  tune::AnalysisRequest& request = page.request;
  request = design_request(texts, answers);
  if (!engine::spacing_accepted(static_cast<float>(request.element_diameter),
                                static_cast<float>(request.rod_diameter),
                                static_cast<float>(request.spacing))) {
    return waiting("Waiting for a spacing that the design accepts.");
  }
  if (file_given && !file.load->ok()) return waiting(sentence(file.load->error));

  // The settings, as gamma_tune's options give them.
  request.unit = s.unit;
  if (s.rod_length) request.rod_length_in = tune::to_inches(*s.rod_length, s.unit);
  request.capacitance_pf = s.capacitance_pf;
  request.power_w = s.power_w;
  if (file_given) {
    tune::AntennaFile read{std::string(file.name), file.load->table, file.load->warnings};
    (s.file_is_readings ? request.readings : request.antenna) = std::move(read);
  }
  if (s.measured_r && s.measured_x) {
    request.reading = Impedance(*s.measured_r, *s.measured_x);
  } else if (s.measured_r || s.measured_x) {
    return waiting("Give both the resistance and the reactance read.");
  }
  if (s.tube_bore) {
    if (s.dielectric == "custom" && !s.permittivity) {
      return waiting("Give the custom dielectric's permittivity.");
    }
    tune::CoaxRequest coax;
    coax.tube_bore_in = tune::to_inches(*s.tube_bore, s.unit);
    if (s.capacitor_rod) coax.rod_diameter_in = tune::to_inches(*s.capacitor_rod, s.unit);
    if (s.dielectric == "custom") {
      coax.permittivity = s.permittivity;
    } else {
      coax.dielectric = s.dielectric;
    }
    request.coax = coax;
  }
  if (s.band_from_mhz && s.band_to_mhz) {
    request.band = tune::BandRequest{*s.band_from_mhz, *s.band_to_mhz};
  } else if (s.band_from_mhz || s.band_to_mhz) {
    return waiting("Give both ends of the band.");
  }
  request.tuning_chart = s.tuning_chart;
  if (!s.cable.empty() && s.cable_length) {
    request.feed_line =
        tune::cable_path(*tune::cable_named(s.cable),
                         tune::to_inches(*s.cable_length, s.unit) * tune::metres_per_inch());
  } else if (!s.cable.empty() || s.cable_length) {
    return waiting("Give both the cable and its length.");
  }
  const RangeChoice choice = sweep_range(s, file_given ? &file.load->table : nullptr);
  if (!choice.error.empty()) return waiting(choice.error);
  request.sweep = choice.range;
  if (std::string why = match_request(s, nec_runs, request); !why.empty()) return waiting(why);
  return page;
}

}  // namespace

std::string analysis_json(const AnswerTexts& texts, std::string_view settings_text,
                          const AnalyzerFile& file, const tune::nec::NecRunner& nec,
                          const std::function<void(int, int)>& progress) {
  const SettingsRead read = read_settings(settings_text);
  const AnalysisSettings& s = read.settings;
  JsonValue out = {{"problems", problems_json(read.problems)}};
  // A refused field gives no analysis: never one of the default in its place.
  if (!read.problems.empty()) return without_analysis(std::move(out), FIELDS_REFUSED);
  const PageRequest page = page_request(texts, s, file, static_cast<bool>(nec.run));
  if (!page.waiting.empty()) return without_analysis(std::move(out), page.waiting);

  const tune::Analysis analysis = tune::analyse(page.request, {nec, progress});
  const tune::TuneReport& report = analysis.report;
  if (!analysis.ok()) {
    // The refusal in the page's terms, each field it names marked.
    std::vector<std::string_view> marked;
    const std::string message = page_terms(analysis.failure->message, page.request, &marked);
    for (const std::string_view field : marked) {
      out["problems"][std::string(field)] = "Named in the message above.";
    }
    return without_analysis(std::move(out), sentence(message),
                            page_warnings(report.warnings, page.request));
  }
  out["message"] = "";
  out["warnings"] = strings_json(page_warnings(report.warnings, page.request));
  out["match"] = JsonValue();
  out["design"] = JsonValue();
  if (report.kind<tune::OmegaReport>()) {
    // The omega in place of the gamma's build, sensitivity and correction.
    const tune::OmegaReport& w = *report.kind<tune::OmegaReport>();
    out["match"] = section_json(tune::omega_design_section(w, report));
    out["asBuilt"] = section_json(tune::omega_as_built_section(w, report));
    out["asBuilt"]["inputImpedance"] = impedance_text(w.point.input);
    out["asBuilt"]["swr"] = fixed(w.mismatch.swr, 2);
    out["asBuilt"]["build"] = "rod " + length_text(w.build.rod_length_in, s.unit) +
                              format_text(", series capacitor %.2f pF, shunt capacitor %.2f pF",
                                          w.build.series_pf, w.build.shunt_pf);
    out["sensitivity"] = sensitivity_json(report);
    out["correction"] = w.correction
                            ? section_json(tune::omega_correction_section(*w.correction, w, report))
                            : JsonValue();
  } else {
    const tune::TMatchReport* t =
        report.kind<tune::TMatchReport>() ? &*report.kind<tune::TMatchReport>() : nullptr;
    if (t != nullptr) out["match"] = section_json(tune::t_match_section(*t));
    if (report.kind<tune::TowerReport>()) {
      // The tower and, below it, NEC-2's refinement of its feed.
      const tune::TowerReport& tower = *report.kind<tune::TowerReport>();
      tune::ReportSection section = tune::tower_section(tower, report);
      // The build to cut, which the text report opens with.
      if (const std::string cut = tune::build_to_cut_sentence(report); !cut.empty()) {
        section.remark({}, cut);
      }
      if (tower.refined) {
        tune::ReportSection refined = tune::tower_refined_section(*tower.refined, report);
        section.heading(refined.title);
        for (tune::SectionLine& line : refined.lines) section.lines.push_back(std::move(line));
      }
      out["match"] = section_json(section);
    }
    // The input the feed line sees: a T's through its balun.
    out["asBuilt"] = section_json(t != nullptr ? tune::t_as_built_section(*t, report)
                                               : tune::as_built_section(report));
    out["asBuilt"]["inputImpedance"] =
        impedance_text(t != nullptr ? t->line_input : report.as_built.point.input);
    out["asBuilt"]["swr"] = fixed(report.as_built.mismatch.swr, 2);
    out["asBuilt"]["build"] = built_text(report, s.unit);
    out["sensitivity"] = sensitivity_json(report);
    out["correction"] =
        report.correction ? correction_json(*report.correction, report) : JsonValue();
  }
  out["design"] = own_design_json(report, s.unit);
  out["coax"] = report.coax ? section_json(tune::coax_section(*report.coax, report)) : JsonValue();
  out["sweep"] = report.sweep ? sweep_json(report, file.earlier_sweeps) : JsonValue();
  out["feedLine"] = report.feed_line
                        ? section_json(tune::feed_line_section(*report.feed_line, report))
                        : JsonValue();
  out["bandMatch"] = report.band_match ? band_match_json(*report.band_match, report) : JsonValue();
  out["tuningChart"] =
      report.tuning_chart ? tuning_chart_json(*report.tuning_chart, report) : JsonValue();
  return out.dump_compact();
}

std::string report_json_text(const AnswerTexts& texts, std::string_view settings_text,
                             const AnalyzerFile& file, const tune::nec::NecRunner& nec,
                             const std::function<void(int, int)>& progress) {
  const SettingsRead read = read_settings(settings_text);
  if (!read.problems.empty()) return JsonValue{{"waiting", FIELDS_REFUSED}}.dump();
  const PageRequest page = page_request(texts, read.settings, file, static_cast<bool>(nec.run));
  if (!page.waiting.empty()) return JsonValue{{"waiting", page.waiting}}.dump();
  const tune::Analysis analysis = tune::analyse(page.request, {nec, progress});
  if (!analysis.ok()) {
    JsonValue refusal = {{"refused", analysis.failure->message}};
    refusal["warnings"] = strings_json(analysis.report.warnings);
    return refusal.dump();
  }
  return tune::render_json_report(analysis.report);
}

std::string page_analysis_request(const AnswerTexts& texts, std::string_view settings_text,
                                  const AnalyzerFile& file, tune::AnalysisRequest& request) {
  const SettingsRead read = read_settings(settings_text);
  if (!read.problems.empty()) return FIELDS_REFUSED;
  PageRequest page = page_request(texts, read.settings, file, false);
  if (page.waiting.empty()) request = std::move(page.request);
  return page.waiting;
}

std::string analyzer_sweep_request(const AnswerTexts& texts, std::string_view settings_text,
                                   double& frequency_mhz, std::optional<tune::SweepRange>& range) {
  const SettingsRead read = read_settings(settings_text);
  if (!read.problems.empty()) return FIELDS_REFUSED;
  const Answers answers = read_answers(texts);
  if (answers[0].status != AnswerStatus::Value || !(answers[0].value > 0.0f)) {
    return "Give the design frequency.";
  }
  frequency_mhz = design_value(texts[0], answers[0].value);
  const RangeChoice choice = sweep_range(read.settings, nullptr);
  if (!choice.error.empty()) return choice.error;
  range = choice.range;
  return "";
}

}  // namespace gamma_match::web
