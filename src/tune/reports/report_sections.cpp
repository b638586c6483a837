#include "gamma_match/tune/reports/report_sections.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <variant>

#include "gamma_match/tune/reports/watch_block.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr int LABEL_WIDTH = 47;

// The report's figures end in one column, ten characters in.
constexpr int FIGURE_WIDTH = 10;

// A column's text as it reads bare: without the blanks that align it.
Cell column_cell(std::string column) {
  const std::size_t first = column.find_first_not_of(' ');
  if (first == std::string::npos) return {column, {}};
  std::string bare = column.substr(first, column.find_last_not_of(' ') + 1 - first);
  return {std::move(column), std::move(bare)};
}

// A figure right-aligned in width, to fixed decimals.
Cell figure_in(double value, int decimals, int width) {
  return column_cell(fixed_cell(value, decimals, width));
}

// A capacitance, a length, a current or a voltage: "<0.01" where one that
// is there would show as none, and on the page too no wider than a cell.
Cell quantity_in(double value, int decimals, int width) {
  return column_cell(quantity_cell(value, decimals, width));
}

Cell quantity_figure(double value, int decimals) {
  return quantity_in(value, decimals, FIGURE_WIDTH);
}

// Words whose first word ends where a figure ends: "    0.1234 at 140.7
// deg" under "    1.52".
Cell first_word_cell(const std::string& text) {
  const std::size_t word = std::min(text.find(' '), text.size());
  const int pad = std::max(FIGURE_WIDTH - static_cast<int>(word), 0);
  return column_cell(std::string(static_cast<std::size_t>(pad), ' ') + text);
}

// Words right-aligned in the figure column.
Cell right_cell(const std::string& text) {
  return column_cell(format_text("%*s", FIGURE_WIDTH, text.c_str()));
}

// Words set off from the label by `indent` spaces in the text.
Cell indented_cell(const std::string& text, int indent) {
  return column_cell(std::string(static_cast<std::size_t>(indent), ' ') + text);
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

// Why no gamma matches, beneath the warning that says so.
void no_match_remark(const EngineDesign& d, ReportSection& section) {
  const bool quarter = d.outcome.kind == engine::OutcomeKind::NoSolutionInQuarterWave;
  const double largest = static_cast<double>(d.outcome.largest_feed_impedance);
  section.remark(
      std::string(quarter ? "       for gamma rod length less than 1/4 wavelength\n" : "") +
          format_text("       Largest feed line impedance possible is %.4f ohms\n", largest),
      std::string(quarter ? "None for a gamma rod length less than 1/4 wavelength. " : "") +
          format_text("The largest feed line impedance possible is %.4f ohms.", largest));
}

// A heading's column: the text of each cell right-aligned in width, after
// a space unless it is the first.
Cell head_cell(const std::string& text, int width, bool first = false) {
  return column_cell(format_text(first ? "%*s" : " %*s", width, text.c_str()));
}

std::string lowercase_first(std::string text, bool lower) {
  if (lower && !text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// The bands and lowest SWR of a curve: the model's, or NEC-2's (whose
// labels start with "NEC-2").
void findings_rows(const SwrBand& swr_2, const SwrBand& swr_1_5, const SwrMinimum& minimum,
                   std::string_view curve, ReportSection& s) {
  const std::string who = curve.empty() ? std::string() : std::string(curve) + ' ';
  for (const auto& [band, ratio] : {std::pair{&swr_2, "2:1"}, std::pair{&swr_1_5, "1.5:1"}}) {
    const bool open = band->low_open || band->high_open;
    s.row(who + "SWR " + ratio + " bandwidth (MHz)",
          column_cell(
              band_cell(band->found, band->low_mhz, band->high_mhz, open, ratio, FIGURE_WIDTH)));
  }
  s.row(curve.empty() ? std::string("Lowest SWR") : who + "lowest SWR",
        column_cell(minimum_cell(minimum.found, minimum.swr, minimum.frequency_mhz, FIGURE_WIDTH)));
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

// The capacitor's current and voltage at the power into the match; where
// the SWR shows above 1.00, also at that of a transmitter of that power,
// of which the match takes less.
struct DutyLabels {
  const char* current;
  const char* voltage;
  const char* transmitter_current;
  const char* transmitter_voltage;
};

void duty_lines(const AsBuilt& a, const DutyLabels& labels, ReportSection& s) {
  const std::string power = shortest(a.power_w);
  s.heading(format_text(a.transmitter_told ? "At %s W into the match" : "At %s W", power.c_str()));
  s.row(labels.current, quantity_figure(a.capacitor_current_a, 2));
  s.row(labels.voltage, voltage_cell(a.capacitor_voltage_v, a.capacitor_voltage_peak_v));
  if (a.above_air_variable) air_variable_remark(s);
  if (!a.transmitter_told) return;
  s.heading(format_text("From a %s W transmitter at SWR %s: %s W into the match", power.c_str(),
                        quantity_text(a.mismatch.swr, 2).c_str(),
                        quantity_text(a.transmitter_delivered_w, 2).c_str()));
  s.row(labels.transmitter_current, quantity_figure(a.transmitter_current_a, 2));
  s.row(labels.transmitter_voltage,
        voltage_cell(a.transmitter_voltage_v, a.transmitter_voltage_peak_v));
}

}  // namespace

std::string rod_word(const TuneReport& r) {
  return r.kind<TowerReport>() ? "strap height" : "rod length";
}

namespace {

// The gamma's rod length starting a label: on a shunt-fed tower its strap
// height.
std::string rod_label(const TuneReport& r) {
  return r.kind<TowerReport>() ? "Strap height" : "Rod length";
}

// " of the model's design" after a heading, where NEC-2 gave the build
// to cut.
std::string of_model_build(const TuneReport& r) {
  const std::string name = model_build_name(r);
  return name.empty() ? std::string() : " of " + name;
}

// The model's sections of the report, as a list in words.
std::string model_sections(const TuneReport& r) {
  std::vector<std::string> parts = {"the as-built figures", "the tuning sensitivity"};
  if (r.sweep && !r.sweep->corrected) parts.emplace_back("the band sweep");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string build_words(const TuneReport& r, const BuiltMatch& b, std::optional<double> shunt_pf) {
  const std::string rod = length_text(b.rod_length_in, r.request.unit);
  if (r.kind<TMatchReport>()) {
    return format_text("rod length %s each side, capacitors %s pF each", rod.c_str(),
                       quantity_text(b.capacitance_pf, 2).c_str());
  }
  if (shunt_pf) {
    return format_text("rod length %s, series capacitor %s pF, shunt capacitor %s pF", rod.c_str(),
                       quantity_text(b.capacitance_pf, 2).c_str(),
                       quantity_text(*shunt_pf, 2).c_str());
  }
  return format_text("%s %s, capacitor %s pF", rod_word(r).c_str(), rod.c_str(),
                     quantity_text(b.capacitance_pf, 2).c_str());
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
  return column_cell(impedance_cell(z, FIGURE_WIDTH));
}

void ReportSection::row(std::string label, Cell value) {
  lines.push_back({SectionLine::Kind::Row, std::move(label), std::move(value), {}, {}});
}

void ReportSection::heading(std::string label) {
  lines.push_back({SectionLine::Kind::Heading, std::move(label), {}, {}, {}});
}

void ReportSection::statement(std::string label, std::string joint, std::string value) {
  lines.push_back(
      {SectionLine::Kind::Statement, std::move(label), words_cell(std::move(value)), joint, {}});
}

void ReportSection::warning(std::string text) {
  lines.push_back({SectionLine::Kind::Warning, {}, words_cell(std::move(text)), {}, {}});
}

void ReportSection::remark(std::string column, std::string bare) {
  lines.push_back({SectionLine::Kind::Remark, {}, {std::move(column), std::move(bare)}, {}, {}});
}

void ReportSection::table(std::string caption, ReportTable table) {
  lines.push_back({SectionLine::Kind::Table, std::move(caption), {}, {}, std::move(table)});
}

const ReportTable* ReportSection::first_table() const {
  for (const SectionLine& line : lines) {
    if (line.kind == SectionLine::Kind::Table) return &line.table;
  }
  return nullptr;
}

std::string filled_lines(const std::string& text, const std::string& indent) {
  std::string out;
  std::string line;
  for (const std::string_view word : split_blanks(text)) {
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > 79) {
      out += indent + line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out += indent + line + '\n';
  return out;
}

std::string antenna_text(Impedance z, const AnalysisRequest& q) {
  if (q.impedance && z == *q.impedance) {
    const std::string x = shortest(z.imag());
    return shortest(z.real()) + " " + (z.imag() >= 0.0 ? "+" + x : x) + "j ohms";
  }
  return impedance_cell(z) + " ohms";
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
      case SectionLine::Kind::Table:
        if (!line.label.empty()) out += line.label + "\n";
        const ReportTable& table = line.table;
        if (!table.head.empty()) {
          out += "  ";
          for (const Cell& cell : table.head) out += cell.column;
          out += "\n";
        }
        for (const std::vector<Cell>& cells : table.rows) {
          out += "  ";
          for (const Cell& cell : cells) out += cell.column;
          out += "\n";
        }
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
  duty_lines(a,
             {"Capacitor current (A RMS)", "Capacitor voltage (V RMS)",
              "Capacitor current, transmitter (A RMS)", "Capacitor voltage, transmitter (V RMS)"},
             s);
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
  duty_lines(a,
             {"Current in each capacitor (A RMS)", "Voltage across each capacitor (V RMS)",
              "Each capacitor's current, transmitter (A RMS)",
              "Each capacitor's voltage, transmitter (V RMS)"},
             s);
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

ReportSection design_section(const TuneReport& r) {
  const EngineDesign& d = r.design;
  ReportSection s;
  // An omega's engine design is the gamma's, shown to compare with.
  s.title = std::holds_alternative<OmegaReport>(r.match)
                ? "Design of the gamma alone, without the omega's shunt capacitor"
                : "Design";
  if (const TMatchReport* t = r.kind<TMatchReport>() ? &*r.kind<TMatchReport>() : nullptr) {
    s.lines = std::move(t_match_section(*t).lines);
  }
  if (!d.matched()) {
    s.warning("No gamma match solution is possible with these parameters");
    no_match_remark(d, s);
    s.row("Step Up Value, SU", figure_cell(d.section.step_up, 2));
    s.row("Stepped Up Antenna Impedance (ohms)",
          ohms_cell({d.section.stepped_up_impedance.re, d.section.stepped_up_impedance.im}));
    return s;
  }
  const engine::MatchReport& m = d.report;
  if (!d.outcome.converged) s.warning("Search did not converge, try different parameters");
  s.row("Gamma length (deg)", quantity_figure(m.length_deg, 2));
  s.row("Gamma length (feet)", quantity_figure(m.length_feet, 2));
  s.row("Gamma length (inches)", quantity_figure(m.length_inches, 2));
  s.row("Gamma length (cm)", quantity_figure(m.length_cm, 2));
  const LengthUnit unit = r.request.unit;
  if (unit == LengthUnit::Millimetre || unit == LengthUnit::Metre) {
    s.row("Gamma length (" + std::string(unit_symbol(unit)) + ")",
          quantity_figure(from_inches(m.length_inches, unit), unit_decimals(unit)));
  }
  s.row("Gamma capacitor (pF)", quantity_figure(m.capacitor_pf, 2));
  s.row("Gamma capacitor reactance (ohms)", reactance_cell(m.capacitor_reactance));
  s.row("Equivalent gamma rod shunt reactance (ohms)", reactance_cell(m.shunt_reactance));
  s.row("Equivalent gamma rod shunt inductance (microH)",
        quantity_figure(m.shunt_inductance_uh, 4));
  s.row("Step Up Value, SU", figure_cell(m.step_up, 2));
  s.row("Stepped Up Antenna Impedance (ohms)",
        ohms_cell({m.stepped_up_impedance.re, m.stepped_up_impedance.im}));
  return s;
}

ReportSection correction_section(const CorrectionReport& c, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  const TMatchReport* t = r.kind<TMatchReport>() ? &*r.kind<TMatchReport>() : nullptr;
  const bool each = t != nullptr;
  const std::string reading = impedance_cell(c.reading) + " ohms";
  ReportSection s;
  if (c.readings_path.empty()) {
    s.title = format_text("Correction for the reading %s at %s MHz%s", reading.c_str(),
                          shortest(r.request.frequency_mhz).c_str(),
                          t != nullptr && !t->balanced_line() ? ", through the balun" : "");
  } else {
    s.title = format_text("Correction for the readings in %s: %s at %s MHz",
                          displayable(c.readings_path).c_str(), reading.c_str(),
                          shortest(r.request.frequency_mhz).c_str());
  }
  const Correction& k = c.at_design;
  // The builds taught the model: the correction below is the fitted
  // model's when the spacing was fitted.
  if (c.fit) {
    const std::string model = "Model: " + spacing_fit_text(*c.fit, unit);
    s.remark("  " + model + "\n", model);
  }
  s.row("Antenna impedance behind the reading (ohms)", ohms_cell(k.antenna));
  if (!c.reading_check.empty()) {
    const std::string check =
        "Before changing anything, check the strap, the capacitor and the connector:";
    s.remark("  " + check + "\n" + filled_lines(c.reading_check + ".", "    "),
             check + ' ' + c.reading_check + ".");
  }
  if (!k.matched()) {
    s.warning("No gamma match of this geometry serves this antenna");
    no_match_remark(k.design, s);
    return s;
  }
  const std::string symbol(unit_symbol(unit));
  const bool tower = r.kind<TowerReport>() != nullptr;
  const char* const needed = each    ? "Rod length needed, each side ("
                             : tower ? "Strap height needed ("
                                     : "Gamma length needed (";
  s.row(needed + symbol + ")",
        quantity_figure(from_inches(k.change.needed.rod_length_in, unit), unit_decimals(unit)));
  s.row(each ? "Each capacitor needed (pF)" : "Gamma capacitor needed (pF)",
        quantity_figure(k.change.needed.capacitance_pf, 2));
  const Instruction instruction = instruction_for(k.change, unit, tower);
  const std::string each_side = each ? "On each side: " : "";
  for (const std::string* step : {&instruction.strap, &instruction.capacitor}) {
    const std::string text = each_side + lowercase_first(*step, each);
    s.remark("  " + text + "\n", text);
  }
  if (c.each.empty()) return s;
  ReportTable table;
  table.head = {head_cell("MHz", 12, true), head_cell("antenna R", 10), head_cell("antenna X", 10),
                head_cell((tower ? "strap " : "rod ") + symbol, 10), head_cell("pF", 10)};
  // The readings' frequencies with the decimals the file gives the most
  // precise of them, so that the column lines up.
  int decimals = 0;
  for (const Correction& e : c.each) {
    decimals = std::max(decimals, std::min(typed_decimals(shortest(e.frequency_mhz)), 9));
  }
  const auto spaced = [](Cell cell) { return Cell{' ' + cell.column, cell.bare}; };
  for (const Correction& e : c.each) {
    std::vector<Cell> cells{column_cell(format_text("%12.*f", decimals, e.frequency_mhz)),
                            spaced(figure_cell(e.antenna.real(), 2)),
                            spaced(figure_cell(e.antenna.imag(), 2))};
    if (e.matched()) {
      cells.push_back(spaced(
          quantity_figure(from_inches(e.change.needed.rod_length_in, unit), unit_decimals(unit))));
      cells.push_back(spaced(quantity_figure(e.change.needed.capacitance_pf, 2)));
    } else {
      cells.push_back(column_cell(format_text(" %21s", "no match")));
    }
    table.rows.push_back(std::move(cells));
  }
  s.table("Correction at each reading", std::move(table));
  return s;
}

ReportSection sweep_section(const SweepReport& w, const TuneReport& r) {
  ReportSection s;
  s.title = "Band sweep " + sweep_range_text(w.range) +
            (w.corrected || !r.to_cut ? "" : "," + of_model_build(r));
  const std::string rod = length_text(w.built.rod_length_in, r.request.unit);
  if (w.corrected && w.shunt_pf != 0.0) {
    s.statement("Corrected build", ": ",
                "rod length " + rod +
                    format_text(", series capacitor %s pF, shunt capacitor %s pF",
                                quantity_text(w.built.capacitance_pf, 2).c_str(),
                                quantity_text(w.shunt_pf, 2).c_str()));
  } else if (w.corrected) {
    s.statement(
        "Corrected build", ": ",
        rod_word(r) + ' ' + rod +
            format_text(", capacitor %s pF", quantity_text(w.built.capacitance_pf, 2).c_str()));
  }
  switch (w.source) {
    case SweepAntenna::Held:
      s.statement("Antenna impedance", " ",
                  "held at " + antenna_text(w.held, r.request) + " across the band");
      break;
    case SweepAntenna::File:
      s.statement("Antenna impedance", " ", "from " + displayable(w.antenna_path));
      break;
    case SweepAntenna::Readings:
      s.statement("Antenna impedance", " ",
                  "behind the readings in " + displayable(w.antenna_path));
      break;
    case SweepAntenna::Nec:
      s.statement("Antenna impedance", " ",
                  "from NEC-2's bare element at each frequency; NEC-2's match beside the "
                  "model's");
      break;
  }
  const bool nec = w.nec.size() == w.points.size() && !w.nec.empty();
  ReportTable table;
  table.head = {head_cell("MHz", 12, true), head_cell("antenna R", 10), head_cell("antenna X", 10),
                head_cell("input R", 10),   head_cell("input X", 10),   head_cell("SWR", 10)};
  if (nec) {
    for (const char* name : {"NEC-2 R", "NEC-2 X", "NEC-2 SWR"}) {
      table.head.push_back(head_cell(name, 10));
    }
  }
  for (std::size_t i = 0; i < w.points.size(); ++i) {
    const SweepPoint& p = w.points[i];
    std::vector<Cell> cells{head_cell(grid_frequency_text(w.range, p.frequency_mhz), 12, true)};
    for (const double value :
         {p.antenna.real(), p.antenna.imag(), p.input.real(), p.input.imag(), p.swr}) {
      cells.push_back(Cell{" ", ""} + figure_cell(value, 2));
    }
    if (nec) {
      for (const double value : {w.nec[i].input.real(), w.nec[i].input.imag(), w.nec[i].swr}) {
        cells.push_back(Cell{" ", ""} + figure_cell(value, 2));
      }
    }
    table.rows.push_back(std::move(cells));
  }
  s.table("", std::move(table));
  findings_rows(w.swr_2, w.swr_1_5, w.minimum, "", s);
  if (w.nec_findings) {
    const SolvedFindings& n = *w.nec_findings;
    findings_rows(n.swr_2, n.swr_1_5, n.minimum, "NEC-2", s);
  }
  return s;
}

namespace {

// One row of changes and one of the SWR they give.
void sensitivity_rows(const std::string& name, const std::vector<SensitivityEntry>& entries,
                      ReportTable& table) {
  std::vector<Cell> changes{column_cell(format_text("%-12s", name.c_str()))};
  std::vector<Cell> swrs{column_cell(format_text("%-12s", "SWR"))};
  for (const SensitivityEntry& e : entries) {
    const std::string change = format_text("%+g %%", e.change_percent);
    changes.push_back(column_cell(format_text("%8s", change.c_str())));
    // A space before each, so that no figure runs into the one before.
    swrs.push_back(column_cell(' ' + fixed_cell(e.swr, 2, 7)));
  }
  table.rows.push_back(std::move(changes));
  table.rows.push_back(std::move(swrs));
}

}  // namespace

ReportSection sensitivity_section(const TuneReport& r) {
  ReportSection s;
  ReportTable table;
  const bool t = r.kind<TMatchReport>() != nullptr;
  s.title =
      format_text("Tuning sensitivity%s: SWR at %s MHz%s", of_model_build(r).c_str(),
                  shortest(r.request.frequency_mhz).c_str(), t ? ", both sides changed alike" : "");
  if (const auto omega = r.kind<OmegaReport>()) {
    sensitivity_rows("series", omega->sensitivity.series, table);
    sensitivity_rows("shunt", omega->sensitivity.shunt, table);
  } else {
    sensitivity_rows(rod_word(r), r.sensitivity.rod_length, table);
    sensitivity_rows("capacitor", r.sensitivity.capacitance, table);
  }
  s.table("", std::move(table));
  return s;
}

namespace {

std::string band_edges_text(const SwrBand& band) {
  if (!band.found) return "none";
  return format_text("%s%.3f to %s%.3f MHz", band.low_open ? "below " : "", band.low_mhz,
                     band.high_open ? "above " : "", band.high_mhz);
}

}  // namespace

ReportSection band_match_section(const BandMatch& m, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  ReportSection s;
  s.title = format_text("Match for the band %s to %s MHz: the lowest worst-case SWR across it",
                        shortest(m.from_mhz).c_str(), shortest(m.to_mhz).c_str());
  ReportTable table;
  const auto pair_row = [&table](const std::string& label, const std::string& a,
                                 const std::string& b) {
    table.rows.push_back({column_cell(format_text("%-38s", label.c_str())),
                          column_cell(format_text(" %18s", a.c_str())),
                          column_cell(format_text(" %18s", b.c_str()))});
  };
  pair_row("", "single frequency", "band");
  const std::string symbol(unit_symbol(unit));
  const auto length = [unit](double in) {
    return quantity_cell(from_inches(in, unit), unit_decimals(unit));
  };
  pair_row(rod_label(r) + " (" + symbol + ")", length(m.single.build.rod_length_in),
           length(m.band.build.rod_length_in));
  pair_row("Capacitor (pF)", quantity_cell(m.single.build.capacitance_pf, 2),
           quantity_cell(m.band.build.capacitance_pf, 2));
  pair_row("Worst-case SWR", fixed_cell(m.single.worst_swr, 2), fixed_cell(m.band.worst_swr, 2));
  pair_row("  at (MHz)", format_text("%.4f", m.single.worst_mhz),
           format_text("%.4f", m.band.worst_mhz));
  pair_row("SWR at " + shortest(m.from_mhz) + " MHz", fixed_cell(m.single.swr_at_low_end, 2),
           fixed_cell(m.band.swr_at_low_end, 2));
  pair_row("SWR at " + shortest(m.to_mhz) + " MHz", fixed_cell(m.single.swr_at_high_end, 2),
           fixed_cell(m.band.swr_at_high_end, 2));
  // The first row heads the table.
  table.head = std::move(table.rows.front());
  table.rows.erase(table.rows.begin());
  s.table("", std::move(table));
  s.statement("  SWR 2:1 band, single frequency", ": ", band_edges_text(m.single.swr_2));
  s.statement("  SWR 2:1 band, band", ":             ", band_edges_text(m.band.swr_2));
  std::vector<std::string> bounds;
  if (m.rod_bound != BandBound::Inside) {
    const bool high = m.rod_bound == BandBound::High;
    bounds.push_back(std::string("the rod at its ") + (high ? "longest, " : "shortest, ") +
                     length_text(high ? m.rod_bounds_in.second : m.rod_bounds_in.first, unit));
  }
  if (m.capacitor_bound != BandBound::Inside) {
    const bool high = m.capacitor_bound == BandBound::High;
    bounds.push_back(
        format_text("the capacitor at its %s, %.2f pF", high ? "largest" : "smallest",
                    high ? m.capacitor_bounds_pf.second : m.capacitor_bounds_pf.first));
  }
  if (!bounds.empty()) {
    std::string text = "The band's answer lies on the bound of the search, " + bounds.front();
    if (bounds.size() > 1) text += " and " + bounds.back();
    text += ", which widens no further: a build beyond it may do better.";
    s.remark(filled_lines(text, "  "), text);
  }
  if (m.narrower_2_band) {
    const std::string text =
        std::string(m.band.swr_2.found ? "The band's answer has a narrower 2:1 band than"
                                       : "The band's answer has no 2:1 band, unlike") +
        " the single-frequency match: prefer the single-frequency match unless the SWR at "
        "the band's ends matters more than a 2:1 band.";
    s.remark(filled_lines(text, "  "), text);
  }
  for (const auto& [name, answer] :
       {std::pair{"For the single frequency", &m.single}, std::pair{"For the band", &m.band}}) {
    const Instruction instruction = instruction_for(BuildChange{r.as_built.built, answer->build},
                                                    unit, r.kind<TowerReport>() != nullptr);
    s.remark(std::string("  ") + name + ":\n    " + instruction.strap + "\n    " +
                 instruction.capacitor + "\n",
             std::string(name) + ": " + instruction.strap + ' ' + instruction.capacitor);
  }
  return s;
}

// Every tenth point of the chart's grid, rod lengths down from the longest
// as the chart draws them.
ReportSection tuning_chart_section(const TuningChart& c, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  const std::string what =
      c.band ? "Worst-case SWR from " + shortest(c.from_mhz) + " to " + shortest(c.to_mhz) + " MHz"
             : "SWR at " + shortest(c.frequency_mhz) + " MHz";
  ReportSection s;
  s.title = "Tuning chart: " + what + " by " + rod_word(r) + " (rows) and capacitor (columns)";
  const TuningTable& t = c.table;
  const std::string symbol(unit_symbol(unit));
  ReportTable table;
  table.head.push_back(head_cell(symbol + " \\ pF", 9, true));
  for (const double pf : t.capacitances_pf) {
    table.head.push_back(column_cell(format_text(" %7.2f", pf)));
  }
  for (std::size_t i = 0; i < t.rods_in.size(); ++i) {
    std::vector<Cell> cells{quantity_in(from_inches(t.rods_in[i], unit), unit_decimals(unit), 9)};
    for (const double swr : t.swr[i]) {
      cells.push_back(column_cell(swr < 10.0 ? format_text(" %7.2f", swr) : "     >10"));
    }
    table.rows.push_back(std::move(cells));
  }
  s.table("", std::move(table));
  const char* const rod = r.kind<TowerReport>() ? "strap" : "rod";
  const auto point = [unit, rod](const BuiltMatch& b, double swr) {
    return format_text("%s %s, %.2f pF, SWR %s", rod, length_text(b.rod_length_in, unit).c_str(),
                       b.capacitance_pf,
                       swr < 100.0 ? format_text("%.2f", swr).c_str() : "above 99");
  };
  s.statement("  Build", ": ", point(c.build, c.build_swr));
  s.statement("  Best", ":  ", point(c.best, c.best_swr));
  return s;
}

ReportSection cut_section(const BuildToCut& c, const TuneReport& r) {
  const LengthUnit unit = r.request.unit;
  const std::string symbol(unit_symbol(unit));
  const int decimals = unit_decimals(unit);
  const auto length = [&](double in) { return quantity_figure(from_inches(in, unit), decimals); };
  ReportSection s;
  switch (c.from) {
    case CutFrom::Nec:
      s.title = format_text(
          "Build to cut and set: NEC-2's refined answer%s, SWR %.2f against %s ohms",
          c.corrected ? " with R x AGT" : "", c.swr, shortest(c.line_impedance).c_str());
      if (r.kind<TMatchReport>()) {
        s.row("Rod length to cut, each side (" + symbol + ")", length(c.build.rod_length_in));
        s.row("Each capacitor to set (pF)", quantity_figure(c.build.capacitance_pf, 2));
      } else if (c.shunt_pf) {
        s.row("Rod length, the strap where it is (" + symbol + ")", length(c.build.rod_length_in));
        s.row("Series capacitor to set (pF)", quantity_figure(c.build.capacitance_pf, 2));
        s.row("Shunt capacitor to set (pF)", quantity_figure(*c.shunt_pf, 2));
      } else {
        s.row(rod_label(r) + " to cut (" + symbol + ")", length(c.build.rod_length_in));
        s.row("Capacitor to set (pF)", quantity_figure(c.build.capacitance_pf, 2));
      }
      break;
    case CutFrom::InDoubt: {
      s.title = "No one build to cut: NEC-2 is near its limits";
      const std::string why =
          (c.kernel_holds
               ? format_text(
                     "NEC-2's convergence check does not hold its answer to %g %% and %g %%",
                     nec::MAX_CONVERGENCE_ROD_PERCENT, nec::MAX_CONVERGENCE_CAPACITANCE_PERCENT)
               : format_text("NEC-2's plain kernel needs segments of %g radii to hold here",
                             nec::EXTENDED_KERNEL_RATIO)) +
          ": its build and the model's are side by side in its refinement below, and the build "
          "is in doubt across";
      s.remark(filled_lines(why, "  "), why + ":");
      const auto span = [](const Cell& low, const Cell& high) {
        return low + Cell{" to " + high.bare, " to " + high.bare};
      };
      s.row(rod_label(r) + " in doubt (" + symbol + ")",
            span(length(c.low.rod_length_in), length(c.high.rod_length_in)));
      s.row("Capacitor in doubt (pF)", span(quantity_figure(c.low.capacitance_pf, 2),
                                            quantity_figure(c.high.capacitance_pf, 2)));
      break;
    }
    case CutFrom::NoAnswer:
      s.title = "No build to cut from NEC-2: its refinement's own check misses (see below)";
      break;
  }
  if (c.start) {
    const std::string start = capitalised(model_build_name(r)) + " (" +
                              build_words(r, *c.start, c.start_shunt_pf) + ") is a starting point" +
                              (c.from == CutFrom::Nec ? " only" : ", to tune by the SWR") + ": " +
                              model_sections(r) + " below are of it.";
    s.remark(filled_lines(start, "  "), start);
  }
  return s;
}

}  // namespace gamma_match::tune
