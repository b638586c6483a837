#include "analysis_json.h"

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis_settings.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/coax_capacitor.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/model/model_inverse.h"
#include "gamma_match/tune/pictures/rx_plot.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"
#include "json_text.h"

namespace gamma_match::web {

namespace {

using tune::format_text;
using tune::Impedance;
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

void append_rows(std::string& out, const Rows& rows) {
  append_json_member(out, "rows");
  out += '[';
  for (const auto& [label, value] : rows) {
    if (out.back() != '[') out += ',';
    out += '[';
    append_json_string(out, label);
    out += ',';
    append_json_string(out, value);
    out += ']';
  }
  out += ']';
}

void append_strings(std::string& out, std::string_view name,
                    const std::vector<std::string>& texts) {
  append_json_member(out, name);
  out += '[';
  for (const std::string& text : texts) {
    if (out.back() != '[') out += ',';
    append_json_string(out, text);
  }
  out += ']';
}

// {"error":..., "rows":[...], "notes":[...]}: an error leaves the rest empty.
void append_section(std::string& out, std::string_view name, const std::string& error,
                    const Rows& rows, const std::vector<std::string>& notes) {
  append_json_member(out, name);
  out += '{';
  if (error.empty()) {
    append_json_null(out, "error");
  } else {
    append_json_text(out, "error", error);
  }
  append_rows(out, rows);
  append_strings(out, "notes", notes);
  out += '}';
}

tune::AnalysisRequest design_request(const AnswerTexts& texts, const Answers& answers) {
  tune::AnalysisRequest o;
  double resistance = 0.0;
  double reactance = 0.0;
  double* const fields[] = {&o.frequency_mhz,    &resistance,     &reactance, &o.line_impedance,
                            &o.element_diameter, &o.rod_diameter, &o.spacing};
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    *fields[i] = design_value(texts[i], answers[i].value);
  }
  o.impedance = Impedance(resistance, reactance);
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
    if (!(to > from)) {
      choice.error = "The file holds one frequency: give the sweep's range.";
      return choice;
    }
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

void append_sensitivity_table(std::string& out, std::string_view name, std::string_view label,
                              const std::vector<tune::SensitivityEntry>& entries,
                              const std::function<std::string(double)>& value_text) {
  std::vector<std::string> changes, values, swrs;
  for (const tune::SensitivityEntry& e : entries) {
    changes.push_back(format_text("%+g %%", e.change_percent));
    values.push_back(value_text(e.value));
    swrs.push_back(fixed(e.swr, 2));
  }
  append_json_member(out, name);
  out += '{';
  append_json_text(out, "label", label);
  append_strings(out, "changes", changes);
  append_strings(out, "values", values);
  append_strings(out, "swr", swrs);
  out += '}';
}

void append_sensitivity(std::string& out, const tune::TuneReport& r, tune::LengthUnit unit) {
  append_json_member(out, "sensitivity");
  out += '{';
  append_sensitivity_table(out, "rod", "Rod length (" + std::string(tune::unit_symbol(unit)) + ")",
                           r.sensitivity.rod_length, [unit](double length_in) {
                             return fixed(tune::from_inches(length_in, unit),
                                          tune::unit_decimals(unit));
                           });
  append_sensitivity_table(out, "capacitor", "Capacitor (pF)", r.sensitivity.capacitance,
                           [](double pf) { return fixed(pf, 2); });
  out += '}';
}

void append_coax(std::string& out, const tune::TuneReport& r, const AnalysisSettings& s) {
  if (!s.tube_bore) {
    append_json_null(out, "coax");
    return;
  }
  tune::DielectricMaterial material;
  if (s.dielectric == "custom") {
    if (!s.permittivity) {
      append_section(out, "coax", "Give the custom dielectric's permittivity.", {}, {});
      return;
    }
    material = tune::custom_dielectric(*s.permittivity);
  } else {
    material = *tune::dielectric_named(s.dielectric);
  }
  const double rod = s.capacitor_rod ? tune::to_inches(*s.capacitor_rod, s.unit)
                                     : tune::to_inches(r.request.rod_diameter, s.unit);
  const tune::CoaxCapacitor c = tune::design_coax_capacitor(
      {r.as_built.built.capacitance_pf, tune::to_inches(*s.tube_bore, s.unit), rod, material,
       r.as_built.capacitor_voltage_peak_v});
  if (!c.ok()) {
    append_section(out, "coax", "The capacitor cannot be built: " + c.error + ".", {}, {});
    return;
  }
  const std::string symbol(tune::unit_symbol(s.unit));
  Rows rows{
      {"Dielectric", std::string(material.name) + " (er " + shortest(material.permittivity) + ")"},
      {"Rod inside the tube", length_text(c.length_in, s.unit)},
      {"Capacitance per " + symbol + " of rod inside (pF)",
       fixed(c.pf_per_in / tune::from_inches(1.0, s.unit), 3)},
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
  append_section(out, "coax", "", rows, notes);
}

void append_correction(std::string& out, const tune::TuneReport& r, const AnalysisSettings& s) {
  if (!s.measured_r && !s.measured_x) {
    append_json_null(out, "correction");
    return;
  }
  if (!s.measured_r || !s.measured_x) {
    append_section(out, "correction", "Give both the resistance and the reactance read.", {}, {});
    return;
  }
  const Impedance measured(*s.measured_r, *s.measured_x);
  const tune::AntennaInference inferred =
      tune::infer_antenna(r.geometry, r.as_built.built, r.request.frequency_mhz, measured);
  if (!inferred.ok()) {
    append_section(out, "correction", "No antenna explains the reading: " + inferred.error + ".",
                   {}, {});
    return;
  }
  Rows rows{
      {"Reading at " + shortest(r.request.frequency_mhz) + " MHz (ohms)", impedance_text(measured)},
      {"Antenna impedance that explains it (ohms)", impedance_text(inferred.antenna)},
  };
  tune::Correction correction;
  try {
    correction = tune::correct_for_antenna(r.design, r.as_built.built, inferred.antenna);
  } catch (const engine::MathFaultError& e) {
    append_section(out, "correction",
                   std::string("The design for that antenna fails in ") + e.fault.function + ".",
                   rows, {});
    return;
  }
  std::vector<std::string> notes;
  if (correction.matched()) {
    rows.push_back(
        {"Rod length needed", length_text(correction.change.needed.rod_length_in, s.unit)});
    rows.push_back({"Capacitor needed (pF)", fixed(correction.change.needed.capacitance_pf, 2)});
    const tune::Instruction instruction = tune::instruction_for(correction.change, s.unit);
    notes = {instruction.strap, instruction.capacitor};
  } else {
    notes.push_back(format_text(
        "No gamma match is possible for that antenna; the largest feed line impedance that can "
        "be matched is %.4f ohms.",
        static_cast<double>(correction.design.outcome.largest_feed_impedance)));
  }
  append_section(out, "correction", "", rows, notes);
}

std::string band_text(const tune::SwrBand& band, std::string_view ratio) {
  return tune::band_cell(band.found, band.low_mhz, band.high_mhz, band.low_open || band.high_open,
                         ratio);
}

void append_sweep_error(std::string& out, const std::string& error) {
  append_json_member(out, "sweep");
  out += '{';
  append_json_text(out, "error", error);
  append_rows(out, {});
  append_json_member(out, "points");
  out += "[]";
  for (const char* picture :
       {"swrPlot", "swrPlotNarrow", "smithChart", "smithChartNarrow", "rxPlot", "rxPlotNarrow"}) {
    append_json_null(out, picture);
  }
  out += '}';
}

void append_sweep(std::string& out, const tune::TuneReport& r, const tune::AntennaTable* table,
                  std::string_view file_name) {
  const tune::SweepReport& s = *r.sweep;
  const tune::SwrMinimum& lowest = s.minimum;
  Rows rows{
      {"Sweep", tune::sweep_range_text(s.range)},
      {"Antenna impedance",
       table != nullptr ? "from " + tune::displayable(file_name)
                        : "held at " + impedance_text(r.design_antenna.impedance) + " ohms"},
      {"Lowest SWR", lowest.found ? tune::minimum_cell(true, lowest.swr, lowest.frequency_mhz)
                                  : "none: the SWR is undefined across the sweep"},
      {"SWR 2:1 bandwidth (MHz)", band_text(s.swr_2, "2:1")},
      {"SWR 1.5:1 bandwidth (MHz)", band_text(s.swr_1_5, "1.5:1")},
  };
  append_json_member(out, "sweep");
  out += '{';
  append_json_null(out, "error");
  append_rows(out, rows);
  append_json_member(out, "points");
  out += '[';
  for (const tune::SweepPoint& p : s.points) {
    if (out.back() != '[') out += ',';
    out += '[';
    append_json_string(out, tune::grid_frequency_text(s.range, p.frequency_mhz));
    for (const double value :
         {p.antenna.real(), p.antenna.imag(), p.input.real(), p.input.imag(), p.swr}) {
      out += ',';
      append_json_string(out, fixed(value, 2));
    }
    out += ']';
  }
  out += ']';
  // Each picture wide, and narrow for a phone (its text at the body's size).
  const double f = r.request.frequency_mhz;
  const double z0 = r.request.line_impedance;
  for (const auto& [suffix, width] :
       {std::pair{"", tune::PictureWidth::Wide}, std::pair{"Narrow", tune::PictureWidth::Narrow}}) {
    append_json_text(out, std::string("swrPlot") + suffix, tune::render_swr_plot(s, f, width));
    append_json_text(out, std::string("smithChart") + suffix,
                     tune::render_smith_chart(s, f, z0, width));
    append_json_text(out, std::string("rxPlot") + suffix, tune::render_rx_plot(s, f, z0, width));
  }
  out += '}';
}

void append_problems(std::string& out, const std::vector<SettingProblem>& problems) {
  append_json_member(out, "problems");
  out += '{';
  for (const SettingProblem& problem : problems)
    append_json_text(out, problem.key, problem.message);
  out += '}';
}

std::string without_analysis(std::string out, std::string_view message) {
  append_json_text(out, "message", message);
  for (const char* name : {"asBuilt", "sensitivity", "coax", "correction", "sweep"}) {
    append_json_null(out, name);
  }
  return out + '}';
}

}  // namespace

double design_value(std::string_view text, float read) {
  const std::optional<double> number = tune::parse_number(tune::trim(text));
  if (number && static_cast<float>(*number) == read) return *number;
  return tune::parse_number(tune::shortest_single(read)).value_or(read);
}

std::string analysis_json(const AnswerTexts& texts, std::string_view settings_text,
                          const AnalyzerFile& file) {
  const SettingsRead read = read_settings(settings_text);
  const AnalysisSettings& s = read.settings;
  std::string out = "{";
  append_problems(out, read.problems);

  const Answers answers = read_answers(texts);
  engine::DesignInputs inputs;
  if (!design_inputs(answers, inputs)) return without_analysis(out, "Waiting for a design.");
  if (!engine::spacing_accepted(inputs.element_diameter, inputs.rod_diameter, inputs.rod_spacing)) {
    return without_analysis(out, "Waiting for a spacing that the design accepts.");
  }
  tune::EngineDesign design;
  try {
    design = tune::run_engine_design(inputs);
  } catch (const engine::MathFaultError&) {
    return without_analysis(out, "There is no design to analyse.");
  }
  tune::AnalysisRequest options = design_request(texts, answers);
  if (s.rod_length) options.rod_length_in = tune::to_inches(*s.rod_length, s.unit);
  options.capacitance_pf = s.capacitance_pf;
  options.power_w = s.power_w;
  if (!design.matched() && !(options.rod_length_in && options.capacitance_pf)) {
    return without_analysis(out,
                            "There is no designed match: give the rod length and the capacitor "
                            "as built to analyse the match.");
  }

  std::optional<tune::AntennaTable> table;
  std::string sweep_error;
  if (file.load != nullptr) {
    if (file.load->ok()) {
      table = file.load->table;
    } else {
      sweep_error = file.load->error + ".";
    }
  }
  if (sweep_error.empty()) {
    const RangeChoice choice = sweep_range(s, table ? &*table : nullptr);
    sweep_error = choice.error;
    options.sweep = choice.range;
  }
  if (options.sweep && table) {
    const std::vector<double> grid = tune::sweep_frequencies(*options.sweep);
    if (!table->covers(grid.front(), grid.back())) {
      sweep_error =
          format_text("The sweep %s to %s MHz reaches outside %s, which covers %s to %s MHz.",
                      shortest(grid.front()).c_str(), shortest(grid.back()).c_str(),
                      tune::displayable(file.name).c_str(), shortest(table->first_mhz()).c_str(),
                      shortest(table->last_mhz()).c_str());
      options.sweep.reset();
    }
  }
  if (!sweep_error.empty()) options.sweep.reset();
  if (table) options.antenna = tune::AntennaFile{tune::displayable(file.name), *table, {}};

  const tune::TuneReport report =
      tune::build_tune_report(options, design, table ? &*table : nullptr);
  append_json_text(out, "message", "");
  append_json_member(out, "asBuilt");
  out += '{';
  append_rows(out, as_built_rows(report, s.unit));
  out += '}';
  append_sensitivity(out, report, s.unit);
  append_coax(out, report, s);
  append_correction(out, report, s);
  if (!sweep_error.empty()) {
    append_sweep_error(out, sweep_error);
  } else if (report.sweep) {
    append_sweep(out, report, table ? &*table : nullptr, file.name);
  } else {
    append_json_null(out, "sweep");
  }
  return out + '}';
}

}  // namespace gamma_match::web
