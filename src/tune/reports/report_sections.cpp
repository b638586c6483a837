#include "gamma_match/tune/reports/report_sections.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr int LABEL_WIDTH = 47;

// The report's figures end in one column, ten characters in.
constexpr int FIGURE_WIDTH = 10;

// A figure right-aligned in width, to fixed decimals.
Cell figure_in(double value, int decimals, int width) {
  return {fixed_cell(value, decimals, width), fixed_cell(value, decimals)};
}

// A capacitance, a length, a current or a voltage: "<0.01" where one that
// is there would show as none, and on the page too no wider than a cell.
Cell quantity_in(double value, int decimals, int width) {
  return {quantity_cell(value, decimals, width), quantity_text(value, decimals)};
}

Cell quantity_figure(double value, int decimals) {
  return quantity_in(value, decimals, FIGURE_WIDTH);
}

// Words whose first word ends where a figure ends: "    0.1234 at 140.7
// deg" under "    1.52".
Cell first_word_cell(const std::string& text) {
  const std::size_t word = std::min(text.find(' '), text.size());
  const int pad = std::max(FIGURE_WIDTH - static_cast<int>(word), 0);
  return {std::string(static_cast<std::size_t>(pad), ' ') + text, text};
}

// Words right-aligned in the figure column.
Cell right_cell(const std::string& text) {
  return {format_text("%*s", FIGURE_WIDTH, text.c_str()), text};
}

// Words set off from the label by `indent` spaces in the text.
Cell indented_cell(const std::string& text, int indent) {
  return {std::string(static_cast<std::size_t>(indent), ' ') + text, text};
}

Cell reactance_cell(double reactance) {
  return figure_cell(reactance, 2) + "j";
}

// "12.30 (45.6 V peak)": a capacitor's RMS and peak voltage.
Cell voltage_cell(double rms_v, double peak_v) {
  return quantity_figure(rms_v, 1) + (" (" + quantity_text(peak_v, 1) + " V peak)");
}

const char* const AIR_VARIABLE_COLUMN =
    "  (above the %.0f V peak a common air variable is rated for: use a transmitting\n"
    "  capacitor of wider spacing, a vacuum one or a coaxial one, --capacitor-tube)\n";
const char* const AIR_VARIABLE_BARE =
    "Above the %.0f V peak a common air variable is rated for: use a transmitting capacitor of "
    "wider spacing, a vacuum one or a coaxial one.";

// Beneath a peak voltage above a common air variable's rating.
void air_variable_remark(ReportSection& section) {
  section.remark(format_text(AIR_VARIABLE_COLUMN, AIR_VARIABLE_PEAK_V),
                 format_text(AIR_VARIABLE_BARE, AIR_VARIABLE_PEAK_V));
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

std::string swr_label(double line_impedance) {
  return format_text("SWR (against %s ohms)", shortest(line_impedance).c_str());
}

// Beneath an as-built title, where NEC-2 gave the build to cut: which
// build the section is of.
void model_build_remark(const TuneReport& r, ReportSection& section) {
  const std::string name = model_build_name(r);
  if (name.empty()) return;
  section.remark("  (" + name + ", a starting point: the build to cut is at the top)\n",
                 capitalised(name) + ", a starting point only: " +
                     (r.to_cut->from == CutFrom::Nec ? "the build to cut is NEC-2's refined one."
                                                     : "tune it by the SWR."));
}

}  // namespace

std::string rod_word(const TuneReport& r) {
  return r.kind<TowerReport>() ? "strap height" : "rod length";
}

std::string model_build_name(const TuneReport& r) {
  if (!r.to_cut || !r.to_cut->start) return {};
  return r.to_cut->start_designed ? "the model's design" : "the build as given";
}

Cell operator+(Cell cell, const Cell& more) {
  cell.column += more.column;
  cell.bare += more.bare;
  return cell;
}

Cell operator+(Cell cell, std::string_view words) {
  cell.column += words;
  cell.bare += words;
  return cell;
}

Cell words_cell(std::string text) {
  return {text, text};
}

Cell figure_cell(double value, int decimals) {
  return figure_in(value, decimals, FIGURE_WIDTH);
}

Cell ohms_cell(Impedance z) {
  return {impedance_cell(z, FIGURE_WIDTH), impedance_cell(z)};
}

void ReportSection::row(std::string label, Cell value) {
  lines.push_back({SectionLine::Kind::Row, std::move(label), std::move(value), {}});
}

void ReportSection::heading(std::string label) {
  lines.push_back({SectionLine::Kind::Heading, std::move(label), {}, {}});
}

void ReportSection::statement(std::string label, std::string joint, std::string value) {
  lines.push_back(
      {SectionLine::Kind::Statement, std::move(label), words_cell(std::move(value)), joint});
}

void ReportSection::warning(std::string text) {
  lines.push_back({SectionLine::Kind::Warning, {}, words_cell(std::move(text)), {}});
}

void ReportSection::remark(std::string column, std::string bare) {
  lines.push_back({SectionLine::Kind::Remark, {}, {std::move(column), std::move(bare)}, {}});
}

std::string section_text(const ReportSection& section) {
  std::string out;
  if (!section.title.empty()) out += section.title + "\n";
  for (const SectionLine& line : section.lines) {
    switch (line.kind) {
      case SectionLine::Kind::Row:
        out += format_text("  %-*.*s%s\n", LABEL_WIDTH, static_cast<int>(line.label.size()),
                           line.label.data(), line.value.column.c_str());
        break;
      case SectionLine::Kind::Heading:
        out += line.label + "\n";
        break;
      case SectionLine::Kind::Statement:
        out += line.label + line.joint + line.value.column + "\n";
        break;
      case SectionLine::Kind::Warning:
        out += "   *** " + line.value.column + "\n";
        break;
      case SectionLine::Kind::Remark:
        out += line.value.column;
        break;
    }
  }
  return out;
}

ReportSection as_built_section(const TuneReport& r) {
  const AsBuilt& a = r.as_built;
  ReportSection s;
  s.title = format_text("As built: %s %s (%s), capacitor %s pF (%s)", rod_word(r).c_str(),
                        length_text(a.built.rod_length_in, r.request.unit).c_str(),
                        a.rod_length_designed ? "designed" : "given",
                        quantity_text(a.built.capacitance_pf, 2).c_str(),
                        a.capacitance_designed ? "designed" : "given");
  model_build_remark(r, s);
  s.row("Antenna impedance (ohms)", ohms_cell(a.antenna));
  s.row("Rod section impedance (ohms)", ohms_cell(a.point.rod_section));
  s.row("Capacitor reactance (ohms)", reactance_cell(a.point.capacitor_reactance));
  s.row("Input impedance (ohms)", ohms_cell(a.point.input));
  s.row("Reflection coefficient", first_word_cell(reflection_text(a.mismatch.reflection)));
  s.row(swr_label(r.request.line_impedance), figure_cell(a.mismatch.swr, 2));
  s.row("Return loss (dB)", right_cell(return_loss_text(a.mismatch.return_loss_db)));
  s.heading(format_text("At %s W", shortest(a.power_w).c_str()));
  s.row("Capacitor current (A RMS)", quantity_figure(a.capacitor_current_a, 2));
  s.row("Capacitor voltage (V RMS)",
        voltage_cell(a.capacitor_voltage_v, a.capacitor_voltage_peak_v));
  if (a.above_air_variable) air_variable_remark(s);
  return s;
}

std::string t_match_feed_text(const TMatchReport& t) {
  if (t.balanced_line()) {
    return "fed from a balanced line of " + shortest(t.line_impedance) + " ohms";
  }
  return "fed through a " + shortest(t.balun_ratio) + ":1 balun from a " +
         shortest(t.line_impedance) + "-ohm line";
}

ReportSection t_match_section(const TMatchReport& t) {
  ReportSection s;
  s.title = "T match, " + t_match_feed_text(t);
  const std::string halves = format_text(
      "Each side a gamma on half the antenna, %s ohms, and half the balanced input, %s ohms",
      impedance_cell(t.half_antenna).c_str(), shortest(t.half_balanced_impedance).c_str());
  s.remark("  " + halves + "\n", halves + ".");
  return s;
}

// The T as built: the impedances are the whole element's and the balanced
// input's; each capacitor carries the balanced feed current.
ReportSection t_as_built_section(const TMatchReport& t, const TuneReport& r) {
  const AsBuilt& a = r.as_built;
  ReportSection s;
  s.title = format_text("As built: rod length %s each side (%s), capacitors %s pF each (%s)",
                        length_text(a.built.rod_length_in, r.request.unit).c_str(),
                        a.rod_length_designed ? "designed" : "given",
                        quantity_text(a.built.capacitance_pf, 2).c_str(),
                        a.capacitance_designed ? "designed" : "given");
  model_build_remark(r, s);
  s.row("Antenna impedance (ohms)", ohms_cell(a.antenna));
  s.row("Both rod sections (ohms)", ohms_cell(a.point.rod_section));
  s.row("Each capacitor's reactance (ohms)", reactance_cell(a.point.capacitor_reactance));
  s.row("Balanced input impedance (ohms)", ohms_cell(a.point.input));
  if (!t.balanced_line()) {
    s.row("Through the " + shortest(t.balun_ratio) + ":1 balun (ohms)", ohms_cell(t.line_input));
  }
  s.row(swr_label(t.line_impedance), figure_cell(a.mismatch.swr, 2));
  s.row("Return loss (dB)", right_cell(return_loss_text(a.mismatch.return_loss_db)));
  s.heading(format_text("At %s W", shortest(t.power_w).c_str()));
  s.row("Current in each capacitor (A RMS)", quantity_figure(a.capacitor_current_a, 2));
  s.row("Voltage across each capacitor (V RMS)",
        voltage_cell(a.capacitor_voltage_v, a.capacitor_voltage_peak_v));
  if (a.above_air_variable) air_variable_remark(s);
  return s;
}

// The omega: the capacitors for the rod as built and the shortest rod.
ReportSection omega_design_section(const OmegaReport& w, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  ReportSection s;
  s.title = format_text("Omega match: rod length %s (given, the strap fixed)",
                        length_text(w.rod_length_in, unit).c_str());
  const OmegaCapacitors& c = w.designed;
  s.row("Rod section impedance (ohms)", ohms_cell(c.rod_section));
  if (c.fits()) {
    s.row("Series capacitor (pF)", quantity_figure(c.series_pf, 2));
    s.row("Series capacitor reactance (ohms)", reactance_cell(w.designed_series_reactance));
    s.row("Shunt capacitor (pF)", quantity_figure(c.shunt_pf, 2));
    s.row("Shunt capacitor reactance (ohms)", reactance_cell(w.designed_shunt_reactance));
    if (c.series_pf > w.limit_pf || c.shunt_pf > w.limit_pf) {
      s.warning(format_text("A capacitor is above the limit of %s pF: lengthen the rod",
                            shortest(w.limit_pf).c_str()));
    }
  } else {
    s.warning(
        capitalised(omega_misfit_text(w, r.request.frequency_mhz, r.request.line_impedance, unit)));
  }
  const std::string symbol(unit_symbol(unit));
  const std::string shortest_label = format_text("Shortest rod, capacitors at most %s pF (%s)",
                                                 shortest(w.limit_pf).c_str(), symbol.c_str());
  if (!w.shortest.found) {
    s.row(shortest_label, indented_cell("none below a quarter wave", 6));
    return s;
  }
  s.row(shortest_label,
        quantity_figure(from_inches(w.shortest.rod_length_in, unit), unit_decimals(unit)) +
            format_text(" (series %s pF, shunt %s pF)",
                        quantity_text(w.shortest.capacitors.series_pf, 2).c_str(),
                        quantity_text(w.shortest.capacitors.shunt_pf, 2).c_str()));
  if (w.gamma_rod_in) {
    s.row("Gamma alone (" + symbol + ")",
          quantity_figure(from_inches(*w.gamma_rod_in, unit), unit_decimals(unit)) +
              format_text(" (capacitor %s pF)",
                          quantity_text(w.gamma_capacitance_pf.value_or(0.0), 2).c_str()));
  }
  return s;
}

ReportSection omega_as_built_section(const OmegaReport& w, const TuneReport& r) {
  const OmegaBuild& b = w.build;
  ReportSection s;
  s.title = format_text(
      "As built: rod length %s, series capacitor %s pF (%s), shunt capacitor %s pF (%s)",
      length_text(b.rod_length_in, r.request.unit).c_str(), quantity_text(b.series_pf, 2).c_str(),
      w.series_designed ? "designed" : "given", quantity_text(b.shunt_pf, 2).c_str(),
      w.shunt_designed ? "designed" : "given");
  model_build_remark(r, s);
  s.row("Antenna impedance (ohms)", ohms_cell(w.antenna));
  s.row("Rod section impedance (ohms)", ohms_cell(w.point.gamma.rod_section));
  s.row("With the series capacitor (ohms)", ohms_cell(w.point.gamma.input));
  s.row("Input impedance (ohms)", ohms_cell(w.point.input));
  s.row(swr_label(r.request.line_impedance), figure_cell(w.mismatch.swr, 2));
  s.row("Return loss (dB)", right_cell(return_loss_text(w.mismatch.return_loss_db)));
  s.heading(format_text("At %s W", shortest(w.power_w).c_str()));
  for (const auto& [name, load] :
       {std::pair{"Series", &w.duty.series}, std::pair{"Shunt", &w.duty.shunt}}) {
    s.row(std::string(name) + " capacitor current (A RMS)", quantity_figure(load->current_a, 2));
    s.row(std::string(name) + " capacitor voltage (V RMS)",
          voltage_cell(load->voltage_v, load->voltage_peak_v));
  }
  return s;
}

ReportSection omega_correction_section(const OmegaCorrection& c, const OmegaReport& w,
                                       const TuneReport& r) {
  const std::string reading = impedance_cell(c.reading) + " ohms";
  const std::string f = shortest(r.request.frequency_mhz);
  ReportSection s;
  if (c.readings_path.empty()) {
    s.title = format_text("Correction for the reading %s at %s MHz, the strap where it is",
                          reading.c_str(), f.c_str());
  } else {
    s.title = format_text("Correction for the readings in %s: %s at %s MHz, the strap where it is",
                          displayable(c.readings_path).c_str(), reading.c_str(), f.c_str());
  }
  s.row("Antenna impedance behind the reading (ohms)", ohms_cell(c.antenna));
  if (!c.needed.fits()) {
    s.warning(capitalised(omega_misfit_text(c, w, r.request.frequency_mhz, r.request.line_impedance,
                                            r.request.unit)));
    return s;
  }
  s.row("Series capacitor needed (pF)", quantity_figure(c.needed.series_pf, 2));
  s.row("Shunt capacitor needed (pF)", quantity_figure(c.needed.shunt_pf, 2));
  for (const auto& [name, built, needed] :
       {std::tuple{"series", w.build.series_pf, c.needed.series_pf},
        std::tuple{"shunt", w.build.shunt_pf, c.needed.shunt_pf}}) {
    const std::string instruction = capacitor_instruction(name, built, needed);
    s.remark("  " + instruction + "\n", instruction);
  }
  return s;
}

// The tower, its base impedance and where the gamma wire's strap sits.
ReportSection tower_section(const TowerReport& t, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  ReportSection s;
  s.title = format_text("Tower: %s high (%.3f wavelengths), equivalent diameter %s",
                        length_text(t.height_in, unit).c_str(), t.height_wavelengths,
                        given_length_text(r.request.element_diameter_in(), unit).c_str());
  s.row("Base impedance (ohms)", ohms_cell(t.base) + " (" + tower_base_source_text(t, unit) + ")");
  if (t.base_finer) {
    s.row("Base impedance, segments halved (ohms)",
          ohms_cell(*t.base_finer) + tower_base_spread_text(t));
  }
  const std::string symbol(unit_symbol(unit));
  s.row("Strap height (" + symbol + ")",
        quantity_figure(from_inches(t.strap_height_in, unit), unit_decimals(unit)) +
            format_text(" (%.1f %% of the tower)", t.strap_percent));
  s.row("Gamma wire", indented_cell(given_length_text(r.request.rod_diameter_in(), unit) + " at " +
                                        given_length_text(r.request.spacing_in(), unit) +
                                        " from the tower's axis",
                                    5));
  if (t.nec_input) {
    s.row("NEC-2's input impedance, as built (ohms)", ohms_cell(*t.nec_input));
    s.row(format_text("NEC-2's SWR (against %s ohms)", shortest(r.request.line_impedance).c_str()),
          figure_cell(t.nec_swr, 2));
  }
  return s;
}

// NEC-2's strap and capacitor beside the model's, the model's error, and
// the capacitor's duty at the power on NEC-2's answer.
ReportSection tower_refined_section(const TowerRefined& n, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  const int decimals = unit_decimals(unit);
  const std::string symbol(unit_symbol(unit));
  ReportSection s;
  s.title = format_text("NEC-2 refinement of the feed at %s MHz: %d nec2c runs (at most %d)%s",
                        shortest(r.request.frequency_mhz).c_str(), n.runs, n.most_runs,
                        n.miss.empty() ? "" : ", no answer: its own check misses");
  if (!n.miss.empty()) s.remark("  " + n.miss + "\n", n.miss);
  const std::string strap = "strap (" + symbol + ")";
  s.row("", {format_text("%10s%16s", strap.c_str(), "capacitor (pF)"), strap + ", capacitor (pF)"});
  const auto pair = [&](double strap_in, double pf) {
    return quantity_in(from_inches(strap_in, unit), decimals, 10) + Cell{"", ","} +
           Cell{quantity_cell(pf, 2, 16), ' ' + quantity_text(pf, 2)};
  };
  if (n.model) s.row("Model", pair(n.model->rod_length_in, n.model->capacitance_pf));
  s.row("NEC-2", pair(n.strap_height_in, n.capacitance_pf));
  if (n.spread_cage_wires) s.row("Tower model's spread", words_cell(tower_spread_text(n, unit)));
  if (n.model) {
    s.row("Model's error",
          words_cell(format_text("%+.*f %s (%+.1f %%), %+.2f pF (%+.1f %%)", decimals,
                                 from_inches(n.strap_error_in, unit), symbol.c_str(),
                                 n.strap_error_percent, n.capacitance_error_pf,
                                 n.capacitance_error_percent)));
  }
  s.row("NEC-2's input impedance, refined (ohms)", ohms_cell(n.input));
  s.row(format_text("NEC-2's SWR, refined (against %s ohms)",
                    shortest(r.request.line_impedance).c_str()),
        figure_cell(n.swr, 2));
  s.heading(format_text("At %s W, on NEC-2's answer", shortest(r.request.power_w).c_str()));
  s.row("Capacitor current (A RMS)", quantity_figure(n.capacitor_current_a, 2));
  s.row("Capacitor voltage (V RMS)",
        voltage_cell(n.capacitor_voltage_v, n.capacitor_voltage_peak_v));
  if (n.above_air_variable) air_variable_remark(s);
  return s;
}

ReportSection feed_line_section(const FeedLineReport& l, const TuneReport& r) {
  ReportSection s;
  s.title = format_text("Feed line: %s, carried back from %s",
                        feed_path_description(l.path, r.request.unit).c_str(), l.option.c_str());
  const std::string at = format_text(" at %s MHz", shortest(l.frequency_mhz).c_str());
  s.row("Reading at the analyzer (ohms)", ohms_cell(l.reading));
  s.row(l.to_element ? "At the element (ohms)" : "At the gamma (ohms)", ohms_cell(l.carried));
  if (l.loss_db && l.electrical_deg) {
    s.row("Matched loss" + at + " (dB)", figure_cell(*l.loss_db, 2));
    s.row("Electrical length" + at + " (deg)", figure_cell(*l.electrical_deg, 1));
  }
  if (l.option != "--measured") {
    s.remark("  (every reading of the file is carried back at its own frequency)\n",
             "Every reading of the file is carried back at its own frequency.");
  }
  return s;
}

ReportSection coax_section(const CoaxReport& c, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  const CoaxCapacitorBuild& b = c.build;
  const CoaxCapacitor& k = c.capacitor;
  const std::string symbol(unit_symbol(unit));
  ReportSection s;
  s.title = format_text(
      "Coaxial capacitor of %s pF%s: inner conductor %s, tube bore %s, %.*s (er %s)",
      quantity_text(b.capacitance_pf, 2).c_str(), c.corrected ? " (corrected)" : "",
      given_length_text(b.rod_diameter_in, unit).c_str(),
      given_length_text(b.tube_bore_in, unit).c_str(), static_cast<int>(b.dielectric.name.size()),
      b.dielectric.name.data(), shortest(b.dielectric.permittivity).c_str());
  s.row("Rod inside the tube (" + symbol + ")",
        quantity_figure(from_inches(k.length_in, unit), unit_decimals(unit)));
  s.row("Capacitance per " + symbol + " (pF)",
        figure_cell(k.pf_per_in / from_inches(1.0, unit), 3));
  if (c.longer_than_rod) {
    s.warning("Longer than the gamma rod (" + length_text(c.gamma_rod_in, unit) +
              "): use a narrower tube or a dielectric of higher permittivity");
  }
  s.heading(format_text("At %s W, %s V peak", shortest(r.request.power_w).c_str(),
                        quantity_text(b.peak_voltage_v, 1).c_str()));
  s.row("Peak field at the inner conductor (kV/mm)", figure_cell(k.peak_field_kv_per_mm, 3));
  if (!k.breakdown_kv_per_mm) {
    s.row("Breakdown field (kV/mm)",
          indented_cell("unknown for a dielectric given by permittivity", 3));
    return s;
  }
  s.row("Breakdown field (kV/mm)", figure_cell(*k.breakdown_kv_per_mm, 3));
  s.row("Margin", figure_cell(*k.margin, 2));
  if (k.margin_warning) {
    s.warning(format_text("The margin is below %g: use a wider tube or a stronger dielectric",
                          MIN_BREAKDOWN_MARGIN));
  }
  return s;
}

}  // namespace gamma_match::tune
