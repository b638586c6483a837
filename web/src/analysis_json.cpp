#include "analysis_json.h"

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis_settings.h"
#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/model/coax_capacitor.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/pictures/rx_plot.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/pictures/tuning_chart_svg.h"
#include "gamma_match/tune/reports/report_json.h"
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

using Rows = std::vector<std::pair<std::string, std::string>>;

// The cells as gamma_tune writes them, without its columns' padding.
using tune::fixed_cell;
using tune::impedance_cell;

std::string fixed(double value, int decimals) {
  return fixed_cell(value, decimals);
}

std::string impedance_text(Impedance z) {
  return impedance_cell(z);
}

JsonValue rows_json(const Rows& rows) {
  JsonValue list = JsonValue::array();
  for (const auto& [label, value] : rows) {
    JsonValue row = JsonValue::array();
    row.push_back(label);
    row.push_back(value);
    list.push_back(std::move(row));
  }
  return list;
}

JsonValue strings_json(const std::vector<std::string>& texts) {
  JsonValue list = JsonValue::array();
  for (const std::string& text : texts) list.push_back(text);
  return list;
}

// {"rows":[[label, value], ...], "notes":[text, ...]}.
JsonValue section_json(const Rows& rows, const std::vector<std::string>& notes) {
  return {{"rows", rows_json(rows)}, {"notes", strings_json(notes)}};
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

Rows as_built_rows(const tune::TuneReport& r, tune::LengthUnit unit) {
  const tune::AsBuilt& a = r.as_built;
  return {
      {"Rod length", length_text(a.built.rod_length_in, unit) +
                         (a.rod_length_designed ? " (designed)" : " (given)")},
      {"Capacitor (pF)",
       fixed(a.built.capacitance_pf, 2) + (a.capacitance_designed ? " (designed)" : " (given)")},
      {"Antenna impedance (ohms)", impedance_text(a.antenna)},
      {"Rod section impedance (ohms)", impedance_text(a.point.rod_section)},
      {"Capacitor reactance (ohms)", fixed(a.point.capacitor_reactance, 2) + "j"},
      {"Input impedance (ohms)", impedance_text(a.point.input)},
      {"Reflection coefficient", tune::reflection_text(a.mismatch.reflection)},
      {"SWR (against " + shortest(r.request.line_impedance) + " ohms)", fixed(a.mismatch.swr, 2)},
      {"Return loss (dB)", tune::return_loss_text(a.mismatch.return_loss_db)},
      {"Capacitor current at " + shortest(a.power_w) + " W (A RMS)",
       fixed(a.capacitor_current_a, 2)},
      {"Capacitor voltage at " + shortest(a.power_w) + " W (V RMS)",
       fixed(a.capacitor_voltage_v, 1) + " (" + fixed(a.capacitor_voltage_peak_v, 1) + " V peak)"},
  };
}

JsonValue sensitivity_table(std::string_view label,
                            const std::vector<tune::SensitivityEntry>& entries,
                            const std::function<std::string(double)>& value_text) {
  std::vector<std::string> changes, values, swrs;
  for (const tune::SensitivityEntry& e : entries) {
    changes.push_back(format_text("%+g %%", e.change_percent));
    values.push_back(value_text(e.value));
    swrs.push_back(fixed(e.swr, 2));
  }
  return {{"label", label},
          {"changes", strings_json(changes)},
          {"values", strings_json(values)},
          {"swr", strings_json(swrs)}};
}

JsonValue sensitivity_json(const tune::TuneReport& r, tune::LengthUnit unit) {
  return {{"rod", sensitivity_table("Rod length (" + std::string(tune::unit_symbol(unit)) + ")",
                                    r.sensitivity.rod_length,
                                    [unit](double length_in) {
                                      return fixed(tune::from_inches(length_in, unit),
                                                   tune::unit_decimals(unit));
                                    })},
          {"capacitor", sensitivity_table("Capacitor (pF)", r.sensitivity.capacitance,
                                          [](double pf) { return fixed(pf, 2); })}};
}

// The coaxial capacitor of the report: sized for the corrected capacitor
// when a reading asks for one, as gamma_tune sizes it.
JsonValue coax_json(const tune::CoaxReport& coax, const tune::TuneReport& r,
                    tune::LengthUnit unit) {
  const tune::CoaxCapacitor& c = coax.capacitor;
  const tune::DielectricMaterial& material = coax.build.dielectric;
  const std::string symbol(tune::unit_symbol(unit));
  Rows rows{
      {"Capacitor (pF)",
       fixed(coax.build.capacitance_pf, 2) + (coax.corrected ? " (corrected)" : " (as built)")},
      {"Dielectric", std::string(material.name) + " (er " + shortest(material.permittivity) + ")"},
      {"Rod inside the tube", length_text(c.length_in, unit)},
      {"Capacitance per " + symbol + " of rod inside (pF)",
       fixed(c.pf_per_in / tune::from_inches(1.0, unit), 3)},
      {"Peak field at the rod at " + shortest(r.as_built.power_w) + " W (kV/mm)",
       fixed(c.peak_field_kv_per_mm, 3)},
  };
  std::vector<std::string> notes;
  if (c.breakdown_kv_per_mm && c.margin) {
    rows.push_back({"Breakdown field (kV/mm)", fixed(*c.breakdown_kv_per_mm, 1)});
    rows.push_back({"Margin over the peak field", fixed(*c.margin, 1)});
    if (c.margin_warning) {
      notes.push_back(
          format_text("Warning: the margin is below %s; a wider tube, another "
                      "dielectric or less power keeps the capacitor from arcing.",
                      shortest(tune::MIN_BREAKDOWN_MARGIN).c_str()));
    }
  } else {
    notes.push_back(
        "The breakdown field of a dielectric given by its permittivity alone is "
        "unknown: no margin is given.");
  }
  if (coax.longer_than_rod) {
    notes.push_back("The rod inside the tube would be longer than the gamma rod (" +
                    length_text(coax.gamma_rod_in, unit) + ").");
  }
  return section_json(rows, notes);
}

// The correction of the report: the antenna behind the reading, what the
// build needs and the builder's instruction.
JsonValue correction_json(const tune::CorrectionReport& c, const tune::TuneReport& r,
                          tune::LengthUnit unit) {
  const tune::Correction& k = c.at_design;
  Rows rows{
      {"Reading at " + shortest(r.request.frequency_mhz) + " MHz (ohms)",
       impedance_text(c.reading)},
      {"Antenna impedance that explains it (ohms)", impedance_text(k.antenna)},
  };
  std::vector<std::string> notes;
  if (k.matched()) {
    rows.push_back({"Rod length needed", length_text(k.change.needed.rod_length_in, unit)});
    rows.push_back({"Capacitor needed (pF)", fixed(k.change.needed.capacitance_pf, 2)});
    const tune::Instruction instruction = tune::instruction_for(k.change, unit);
    notes = {instruction.strap, instruction.capacitor};
  } else {
    notes.push_back(format_text(
        "No gamma match is possible for that antenna; the largest feed line impedance that can "
        "be matched is %.4f ohms.",
        static_cast<double>(k.design.outcome.largest_feed_impedance)));
  }
  return section_json(rows, notes);
}

std::string band_text(const tune::SwrBand& band, std::string_view ratio) {
  return tune::band_cell(band.found, band.low_mhz, band.high_mhz, band.low_open || band.high_open,
                         ratio);
}

std::string lowest_text(const tune::SwrMinimum& lowest) {
  return lowest.found ? tune::minimum_cell(true, lowest.swr, lowest.frequency_mhz)
                      : "none: the SWR is undefined across the sweep";
}

JsonValue sweep_json(const tune::TuneReport& r) {
  const tune::SweepReport& s = *r.sweep;
  const tune::SweepRange& range = s.range;
  Rows rows{
      {"Sweep", tune::sweep_range_text(range)},
      {"Antenna impedance", s.source == tune::SweepAntenna::File
                                ? "from " + tune::displayable(s.antenna_path)
                                : "held at " + impedance_text(s.held) + " ohms"},
      {"Lowest SWR", lowest_text(s.minimum)},
      {"SWR 2:1 bandwidth (MHz)", band_text(s.swr_2, "2:1")},
      {"SWR 1.5:1 bandwidth (MHz)", band_text(s.swr_1_5, "1.5:1")},
  };
  JsonValue points = JsonValue::array();
  for (const tune::SweepPoint& p : s.points) {
    JsonValue row = JsonValue::array();
    row.push_back(tune::grid_frequency_text(range, p.frequency_mhz));
    for (const double value :
         {p.antenna.real(), p.antenna.imag(), p.input.real(), p.input.imag(), p.swr}) {
      row.push_back(fixed(value, 2));
    }
    points.push_back(std::move(row));
  }
  JsonValue sweep = {{"rows", rows_json(rows)},
                     {"lowestSwr", lowest_text(s.minimum)},
                     {"swr2Band", band_text(s.swr_2, "2:1")},
                     {"points", std::move(points)}};
  // Each picture wide, and narrow for a phone (its text at the body's size).
  const double f = r.request.frequency_mhz;
  const double z0 = r.request.line_impedance;
  for (const auto& [suffix, width] :
       {std::pair{"", tune::PictureWidth::Wide}, std::pair{"Narrow", tune::PictureWidth::Narrow}}) {
    sweep[std::string("swrPlot") + suffix] = tune::render_swr_plot(s, f, width);
    sweep[std::string("smithChart") + suffix] = tune::render_smith_chart(s, f, z0, width);
    sweep[std::string("rxPlot") + suffix] = tune::render_rx_plot(s, f, z0, width);
  }
  return sweep;
}

// The match for the band beside the single-frequency one: a table of the
// two answers and the builder's instruction for each.
JsonValue band_match_json(const tune::BandMatch& m, const tune::TuneReport& r) {
  const tune::LengthUnit unit = r.request.unit;
  const auto length = [unit](double in) {
    return fixed(tune::from_inches(in, unit), tune::unit_decimals(unit));
  };
  const auto row = [](std::string label, std::string single, std::string band) {
    JsonValue cells = JsonValue::array();
    for (std::string* cell : {&label, &single, &band}) cells.push_back(std::move(*cell));
    return cells;
  };
  JsonValue rows = JsonValue::array();
  rows.push_back(row("Rod length (" + std::string(tune::unit_symbol(unit)) + ")",
                     length(m.single.build.rod_length_in), length(m.band.build.rod_length_in)));
  rows.push_back(row("Capacitor (pF)", fixed(m.single.build.capacitance_pf, 2),
                     fixed(m.band.build.capacitance_pf, 2)));
  rows.push_back(row("Worst-case SWR", fixed(m.single.worst_swr, 2), fixed(m.band.worst_swr, 2)));
  rows.push_back(row("at (MHz)", format_text("%.4f", m.single.worst_mhz),
                     format_text("%.4f", m.band.worst_mhz)));
  rows.push_back(row("SWR at " + shortest(m.from_mhz) + " MHz", fixed(m.single.swr_at_low_end, 2),
                     fixed(m.band.swr_at_low_end, 2)));
  rows.push_back(row("SWR at " + shortest(m.to_mhz) + " MHz", fixed(m.single.swr_at_high_end, 2),
                     fixed(m.band.swr_at_high_end, 2)));
  std::vector<std::string> notes;
  for (const auto& [name, answer] :
       {std::pair{"For the single frequency: ", &m.single}, std::pair{"For the band: ", &m.band}}) {
    const tune::Instruction instruction =
        tune::instruction_for(tune::BuildChange{r.as_built.built, answer->build}, unit);
    notes.push_back(name + instruction.strap + ' ' + instruction.capacitor);
  }
  return {{"caption", "Match for the band " + shortest(m.from_mhz) + " to " + shortest(m.to_mhz) +
                          " MHz: the lowest worst-case SWR across it"},
          {"rows", std::move(rows)},
          {"notes", strings_json(notes)}};
}

// The tuning chart, wide and narrow, with the build and the best point.
JsonValue tuning_chart_json(const tune::TuningChart& c, const tune::TuneReport& r) {
  const tune::LengthUnit unit = r.request.unit;
  const auto point = [unit](const tune::BuiltMatch& b, double swr) {
    return length_text(b.rod_length_in, unit) + format_text(", %.2f pF, SWR ", b.capacitance_pf) +
           (swr < 100.0 ? fixed(swr, 2) : std::string("above 99"));
  };
  return {{"rows", rows_json({{"Build", point(c.build, c.build_swr)},
                              {"Best", point(c.best, c.best_swr)}})},
          {"svg", tune::render_tuning_chart(c, unit, tune::PictureWidth::Wide)},
          {"svgNarrow", tune::render_tuning_chart(c, unit, tune::PictureWidth::Narrow)}};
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
  for (const char* name :
       {"asBuilt", "sensitivity", "coax", "correction", "sweep", "bandMatch", "tuningChart"}) {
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

double design_value(std::string_view text, float read) {
  const std::optional<double> number = tune::parse_number(tune::trim(text));
  if (number && static_cast<float>(*number) == read) return *number;
  return tune::parse_number(tune::shortest_single(read)).value_or(read);
}

namespace {

// The request the page's fields make, as gamma_tune's options make it, or
// the reason there is none yet.
struct PageRequest {
  tune::AnalysisRequest request;
  std::string waiting;  // empty: the request stands
};

PageRequest page_request(const AnswerTexts& texts, const AnalysisSettings& s,
                         const AnalyzerFile& file) {
  PageRequest page;
  const auto waiting = [&page](std::string why) {
    page.waiting = std::move(why);
    return page;
  };
  // The seven answers, of which R and X may both be left empty when an
  // analyzer file gives the antenna's impedance.
  const Answers answers = read_answers(texts);
  const bool file_given = file.load != nullptr;
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    const bool impedance = i == 1 || i == 2;
    const bool left_to_file = impedance && file_given &&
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
  const RangeChoice choice = sweep_range(s, file_given ? &file.load->table : nullptr);
  if (!choice.error.empty()) return waiting(choice.error);
  request.sweep = choice.range;
  return page;
}

}  // namespace

std::string analysis_json(const AnswerTexts& texts, std::string_view settings_text,
                          const AnalyzerFile& file) {
  const SettingsRead read = read_settings(settings_text);
  const AnalysisSettings& s = read.settings;
  JsonValue out = {{"problems", problems_json(read.problems)}};
  const PageRequest page = page_request(texts, s, file);
  if (!page.waiting.empty()) return without_analysis(std::move(out), page.waiting);

  const tune::Analysis analysis = tune::analyse(page.request);
  const tune::TuneReport& report = analysis.report;
  if (!analysis.ok()) {
    return without_analysis(std::move(out), sentence(analysis.failure->message), report.warnings);
  }
  out["message"] = "";
  out["warnings"] = strings_json(report.warnings);
  out["asBuilt"] = {{"rows", rows_json(as_built_rows(report, s.unit))},
                    {"inputImpedance", impedance_text(report.as_built.point.input)},
                    {"swr", fixed(report.as_built.mismatch.swr, 2)}};
  out["sensitivity"] = sensitivity_json(report, s.unit);
  out["coax"] = report.coax ? coax_json(*report.coax, report, s.unit) : JsonValue();
  out["correction"] =
      report.correction ? correction_json(*report.correction, report, s.unit) : JsonValue();
  out["sweep"] = report.sweep ? sweep_json(report) : JsonValue();
  out["bandMatch"] = report.band_match ? band_match_json(*report.band_match, report) : JsonValue();
  out["tuningChart"] =
      report.tuning_chart ? tuning_chart_json(*report.tuning_chart, report) : JsonValue();
  return out.dump_compact();
}

std::string report_json_text(const AnswerTexts& texts, std::string_view settings_text,
                             const AnalyzerFile& file) {
  const PageRequest page = page_request(texts, read_settings(settings_text).settings, file);
  if (!page.waiting.empty()) return JsonValue{{"waiting", page.waiting}}.dump();
  const tune::Analysis analysis = tune::analyse(page.request);
  if (!analysis.ok()) {
    JsonValue refusal = {{"refused", analysis.failure->message}};
    refusal["warnings"] = strings_json(analysis.report.warnings);
    return refusal.dump();
  }
  return tune::render_json_report(analysis.report);
}

}  // namespace gamma_match::web
