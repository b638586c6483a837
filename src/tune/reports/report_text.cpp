#include "gamma_match/tune/reports/report_text.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// Beneath a peak voltage above a common air variable's rating.
void air_variable_remark(std::string& out) {
  out += format_text(
      "  (above the %.0f V peak a common air variable is rated for: use a transmitting\n"
      "  capacitor of wider spacing, a vacuum one or a coaxial one, --capacitor-tube)\n",
      AIR_VARIABLE_PEAK_V);
}

constexpr int LABEL_WIDTH = 47;

std::string row(std::string_view label, const std::string& value) {
  return format_text("  %-*.*s%s\n", LABEL_WIDTH, static_cast<int>(label.size()), label.data(),
                     value.c_str());
}

// The report's figures end in one column, ten characters in.
constexpr int FIGURE_WIDTH = 10;

std::string fixed(double value, int decimals, int width = FIGURE_WIDTH) {
  return fixed_cell(value, decimals, width);
}

// A capacitance, a length, a current or a voltage: "<0.01" where one that
// is there would show as none.
std::string quantity(double value, int decimals, int width = FIGURE_WIDTH) {
  return quantity_cell(value, decimals, width);
}

// The return loss in the figures' column: "above 60 dB" where a match
// is so close that the figure is rounding left over.
std::string return_loss_cell(double return_loss_db) {
  return format_text("%*s", FIGURE_WIDTH, return_loss_text(return_loss_db).c_str());
}

// A figure with words after it, its number ending where fixed() ends one:
// "    0.1234 at 140.7 deg" under "    1.52".
std::string first_word_at(const std::string& text, int width = 10) {
  const std::size_t word = std::min(text.find(' '), text.size());
  const int pad = std::max(width - static_cast<int>(word), 0);
  return std::string(static_cast<std::size_t>(pad), ' ') + text;
}

std::string complex_text(Impedance z, int width = FIGURE_WIDTH) {
  return impedance_cell(z, width);
}

std::string signed_text(double value) {
  return value >= 0.0 ? '+' + shortest(value) : shortest(value);
}

// The design's antenna impedance as given ("25 -10j ohms"), or as a file or
// reading gave it, to the hundredth of an ohm.
std::string antenna_text(Impedance z, const AnalysisRequest& q) {
  if (q.impedance && z == *q.impedance) {
    return shortest(z.real()) + " " + signed_text(z.imag()) + "j ohms";
  }
  return impedance_cell(z) + " ohms";
}

// The bands and lowest SWR of a curve: the model's, or NEC-2's (whose
// labels start with "NEC-2").
void findings_rows(const SwrBand& swr_2, const SwrBand& swr_1_5, const SwrMinimum& minimum,
                   std::string_view curve, std::string& out) {
  const std::string who = curve.empty() ? std::string() : std::string(curve) + ' ';
  for (const auto& [band, ratio] : {std::pair{&swr_2, "2:1"}, std::pair{&swr_1_5, "1.5:1"}}) {
    out += row(who + "SWR " + ratio + " bandwidth (MHz)",
               band_cell(band->found, band->low_mhz, band->high_mhz,
                         band->low_open || band->high_open, ratio, FIGURE_WIDTH));
  }
  out += row(curve.empty() ? std::string("Lowest SWR") : who + "lowest SWR",
             minimum_cell(minimum.found, minimum.swr, minimum.frequency_mhz, FIGURE_WIDTH));
}

void no_match_lines(const EngineDesign& d, std::string& out) {
  if (d.outcome.kind == engine::OutcomeKind::NoSolutionInQuarterWave) {
    out += "       for gamma rod length less than 1/4 wavelength\n";
  }
  out += format_text("       Largest feed line impedance possible is %.4f ohms\n",
                     static_cast<double>(d.outcome.largest_feed_impedance));
}

// How the sections every gamma section shares name its rod and
// capacitor: one of each, or a T's each side, its reading through a balun.
struct Sides {
  bool each = false;
  bool through_balun = false;
};

// The line under "Design" that a kind of match has: a T's halves.
std::string design_note(const GammaReport&) {
  return {};
}
std::string design_note(const OmegaReport&) {
  return {};
}
std::string design_note(const TowerReport&) {
  return {};
}
std::string design_note(const TMatchReport& t) {
  return format_text(
      "  Each side a gamma on half the antenna, %s ohms, and half the balanced "
      "input, %s ohms\n",
      complex_text(t.half_antenna, 0).c_str(), shortest(t.half_balanced_impedance).c_str());
}

void design_section(const TuneReport& r, std::string& out) {
  const EngineDesign& d = r.design;
  // An omega's engine design is the gamma's, shown to compare with.
  out += std::holds_alternative<OmegaReport>(r.match)
             ? "Design of the gamma alone, without the omega's shunt capacitor\n"
             : "Design\n";
  out += std::visit([](const auto& kind) { return design_note(kind); }, r.match);
  if (d.matched()) {
    const engine::MatchReport& m = d.report;
    if (!d.outcome.converged) out += "   *** Search did not converge, try different parameters\n";
    out += row("Gamma length (deg)", quantity(m.length_deg, 2));
    out += row("Gamma length (feet)", quantity(m.length_feet, 2));
    out += row("Gamma length (inches)", quantity(m.length_inches, 2));
    out += row("Gamma length (cm)", quantity(m.length_cm, 2));
    const LengthUnit unit = r.request.unit;
    if (unit == LengthUnit::Millimetre || unit == LengthUnit::Metre) {
      out += row("Gamma length (" + std::string(unit_symbol(unit)) + ")",
                 quantity(from_inches(m.length_inches, unit), unit_decimals(unit)));
    }
    out += row("Gamma capacitor (pF)", quantity(m.capacitor_pf, 2));
    out += row("Gamma capacitor reactance (ohms)", fixed(m.capacitor_reactance, 2) + "j");
    out += row("Equivalent gamma rod shunt reactance (ohms)", fixed(m.shunt_reactance, 2) + "j");
    out +=
        row("Equivalent gamma rod shunt inductance (microH)", quantity(m.shunt_inductance_uh, 4));
    out += row("Step Up Value, SU", fixed(m.step_up, 2));
    out += row("Stepped Up Antenna Impedance (ohms)",
               complex_text({m.stepped_up_impedance.re, m.stepped_up_impedance.im}));
    return;
  }
  out += "   *** No gamma match solution is possible with these parameters\n";
  no_match_lines(d, out);
  out += row("Step Up Value, SU", fixed(d.section.step_up, 2));
  out += row("Stepped Up Antenna Impedance (ohms)",
             complex_text({d.section.stepped_up_impedance.re, d.section.stepped_up_impedance.im}));
}

// NEC-2's strap and capacitor beside the model's, the model's error, and
// the capacitor's duty at the power on NEC-2's answer.
void tower_refined_section(const TowerRefined& n, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  const int decimals = unit_decimals(unit);
  out += "\n";
  out += format_text("NEC-2 refinement of the feed at %s MHz: %d nec2c runs (at most %d)%s\n",
                     shortest(r.request.frequency_mhz).c_str(), n.runs, n.most_runs,
                     n.miss.empty() ? "" : ", no answer: its own check misses");
  if (!n.miss.empty()) out += "  " + n.miss + "\n";
  const std::string strap = "strap (" + std::string(unit_symbol(unit)) + ")";
  out += row("", format_text("%10s%16s", strap.c_str(), "capacitor (pF)"));
  if (n.model) {
    out += row("Model", quantity(from_inches(n.model->rod_length_in, unit), decimals, 10) +
                            quantity(n.model->capacitance_pf, 2, 16));
  }
  out += row("NEC-2", quantity(from_inches(n.strap_height_in, unit), decimals, 10) +
                          quantity(n.capacitance_pf, 2, 16));
  if (n.spread_cage_wires) out += row("Tower model's spread", tower_spread_text(n, unit));
  if (n.model) {
    out += row(
        "Model's error",
        format_text("%+.*f %s (%+.1f %%), %+.2f pF (%+.1f %%)", decimals,
                    from_inches(n.strap_error_in, unit), std::string(unit_symbol(unit)).c_str(),
                    n.strap_error_percent, n.capacitance_error_pf, n.capacitance_error_percent));
  }
  out += row("NEC-2's input impedance, refined (ohms)", complex_text(n.input));
  out += row(format_text("NEC-2's SWR, refined (against %s ohms)",
                         shortest(r.request.line_impedance).c_str()),
             fixed(n.swr, 2));
  out += format_text("At %s W, on NEC-2's answer\n", shortest(r.request.power_w).c_str());
  out += row("Capacitor current (A RMS)", quantity(n.capacitor_current_a, 2));
  out += row("Capacitor voltage (V RMS)", quantity(n.capacitor_voltage_v, 1) + " (" +
                                              quantity_text(n.capacitor_voltage_peak_v, 1) +
                                              " V peak)");
  if (n.above_air_variable) air_variable_remark(out);
}

// The tower, its base impedance and where the gamma wire's strap sits.
void tower_section(const TowerReport& t, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  out += "\n";
  out += format_text("Tower: %s high (%.3f wavelengths), equivalent diameter %s\n",
                     length_text(t.height_in, unit).c_str(), t.height_wavelengths,
                     given_length_text(r.request.element_diameter_in(), unit).c_str());
  const std::string ground = tower_base_source_text(t, unit);
  out += row("Base impedance (ohms)", complex_text(t.base) + " (" + ground + ")");
  if (t.base_finer) {
    out += row("Base impedance, segments halved (ohms)",
               complex_text(*t.base_finer) + tower_base_spread_text(t));
  }
  const std::string symbol(unit_symbol(unit));
  out += row("Strap height (" + symbol + ")",
             quantity(from_inches(t.strap_height_in, unit), unit_decimals(unit)) +
                 format_text(" (%.1f %% of the tower)", t.strap_percent));
  out += row("Gamma wire", "     " + given_length_text(r.request.rod_diameter_in(), unit) + " at " +
                               given_length_text(r.request.spacing_in(), unit) +
                               " from the tower's axis");

  if (t.nec_input) {
    out += row("NEC-2's input impedance, as built (ohms)", complex_text(*t.nec_input));
    out += row(
        format_text("NEC-2's SWR (against %s ohms)", shortest(r.request.line_impedance).c_str()),
        fixed(t.nec_swr, 2));
  }
  if (t.refined) tower_refined_section(*t.refined, r, out);
}

// How the T is fed: "fed through a 4:1 balun from a 50-ohm line", or
// "fed from a balanced line of 450 ohms".
std::string t_feed_text(const TMatchReport& t) {
  if (t.balanced_line()) {
    return "fed from a balanced line of " + shortest(t.line_impedance) + " ohms";
  }
  return "fed through a " + shortest(t.balun_ratio) + ":1 balun from a " +
         shortest(t.line_impedance) + "-ohm line";
}

// The words of text in lines of at most 79 columns, each after indent.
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

std::string lowercase_first(std::string text, bool lower) {
  if (lower && !text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// The T as built: the impedances are the whole element's and the balanced
// input's; each capacitor carries the balanced feed current.
void t_as_built_section(const TMatchReport& t, const TuneReport& r, std::string& out) {
  const AsBuilt& a = r.as_built;
  out += format_text("As built: rod length %s each side (%s), capacitors %s pF each (%s)\n",
                     length_text(a.built.rod_length_in, r.request.unit).c_str(),
                     a.rod_length_designed ? "designed" : "given",
                     quantity_text(a.built.capacitance_pf, 2).c_str(),
                     a.capacitance_designed ? "designed" : "given");
  out += row("Antenna impedance (ohms)", complex_text(a.antenna));
  out += row("Both rod sections (ohms)", complex_text(a.point.rod_section));
  out += row("Each capacitor's reactance (ohms)", fixed(a.point.capacitor_reactance, 2) + "j");
  out += row("Balanced input impedance (ohms)", complex_text(a.point.input));
  if (!t.balanced_line()) {
    out += row("Through the " + shortest(t.balun_ratio) + ":1 balun (ohms)",
               complex_text(t.line_input));
  }
  out += row(format_text("SWR (against %s ohms)", shortest(t.line_impedance).c_str()),
             fixed(a.mismatch.swr, 2));
  out += row("Return loss (dB)", return_loss_cell(a.mismatch.return_loss_db));
  out += format_text("At %s W\n", shortest(t.power_w).c_str());
  out += row("Current in each capacitor (A RMS)", quantity(a.capacitor_current_a, 2));
  out += row("Voltage across each capacitor (V RMS)",
             quantity(a.capacitor_voltage_v, 1) + " (" +
                 quantity_text(a.capacitor_voltage_peak_v, 1) + " V peak)");
  if (a.above_air_variable) air_variable_remark(out);
}

void as_built_section(const TuneReport& r, std::string& out) {
  const AsBuilt& a = r.as_built;
  out += format_text("As built: rod length %s (%s), capacitor %s pF (%s)\n",
                     length_text(a.built.rod_length_in, r.request.unit).c_str(),
                     a.rod_length_designed ? "designed" : "given",
                     quantity_text(a.built.capacitance_pf, 2).c_str(),
                     a.capacitance_designed ? "designed" : "given");
  out += row("Antenna impedance (ohms)", complex_text(a.antenna));
  out += row("Rod section impedance (ohms)", complex_text(a.point.rod_section));
  out += row("Capacitor reactance (ohms)", fixed(a.point.capacitor_reactance, 2) + "j");
  out += row("Input impedance (ohms)", complex_text(a.point.input));
  out += row("Reflection coefficient", first_word_at(reflection_text(a.mismatch.reflection)));
  out += row(format_text("SWR (against %s ohms)", shortest(r.request.line_impedance).c_str()),
             fixed(a.mismatch.swr, 2));
  out += row("Return loss (dB)", return_loss_cell(a.mismatch.return_loss_db));
  out += format_text("At %s W\n", shortest(a.power_w).c_str());
  out += row("Capacitor current (A RMS)", quantity(a.capacitor_current_a, 2));
  out += row("Capacitor voltage (V RMS)", quantity(a.capacitor_voltage_v, 1) + " (" +
                                              quantity_text(a.capacitor_voltage_peak_v, 1) +
                                              " V peak)");
  if (a.above_air_variable) air_variable_remark(out);
}

void feed_line_section(const FeedLineReport& l, const TuneReport& r, std::string& out) {
  out += format_text("Feed line: %s, carried back from %s\n",
                     feed_path_description(l.path, r.request.unit).c_str(), l.option.c_str());
  const std::string at = format_text(" at %s MHz", shortest(l.frequency_mhz).c_str());
  out += row("Reading at the analyzer (ohms)", complex_text(l.reading));
  out +=
      row(l.to_element ? "At the element (ohms)" : "At the gamma (ohms)", complex_text(l.carried));
  if (l.loss_db && l.electrical_deg) {
    out += row("Matched loss" + at + " (dB)", fixed(*l.loss_db, 2));
    out += row("Electrical length" + at + " (deg)", fixed(*l.electrical_deg, 1));
  }
  if (l.option != "--measured") {
    out += "  (every reading of the file is carried back at its own frequency)\n";
  }
}

std::string band_edges_text(const SwrBand& band) {
  if (!band.found) return "none";
  return format_text("%s%.3f to %s%.3f MHz", band.low_open ? "below " : "", band.low_mhz,
                     band.high_open ? "above " : "", band.high_mhz);
}

void band_match_section(const BandMatch& m, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  out += format_text("Match for the band %s to %s MHz: the lowest worst-case SWR across it\n",
                     shortest(m.from_mhz).c_str(), shortest(m.to_mhz).c_str());
  out += format_text("  %-38s %18s %18s\n", "", "single frequency", "band");
  const auto pair_row = [&out](std::string_view label, const std::string& a, const std::string& b) {
    out += format_text("  %-38.*s %18s %18s\n", static_cast<int>(label.size()), label.data(),
                       a.c_str(), b.c_str());
  };
  const std::string symbol(unit_symbol(unit));
  pair_row("Rod length (" + symbol + ")",
           quantity(from_inches(m.single.build.rod_length_in, unit), unit_decimals(unit), 0),
           quantity(from_inches(m.band.build.rod_length_in, unit), unit_decimals(unit), 0));
  pair_row("Capacitor (pF)", quantity(m.single.build.capacitance_pf, 2, 0),
           quantity(m.band.build.capacitance_pf, 2, 0));
  pair_row("Worst-case SWR", fixed(m.single.worst_swr, 2, 0), fixed(m.band.worst_swr, 2, 0));
  pair_row("  at (MHz)", format_text("%.4f", m.single.worst_mhz),
           format_text("%.4f", m.band.worst_mhz));
  pair_row("SWR at " + shortest(m.from_mhz) + " MHz", fixed(m.single.swr_at_low_end, 2, 0),
           fixed(m.band.swr_at_low_end, 2, 0));
  pair_row("SWR at " + shortest(m.to_mhz) + " MHz", fixed(m.single.swr_at_high_end, 2, 0),
           fixed(m.band.swr_at_high_end, 2, 0));
  out += "  SWR 2:1 band, single frequency: " + band_edges_text(m.single.swr_2) + "\n";
  out += "  SWR 2:1 band, band:             " + band_edges_text(m.band.swr_2) + "\n";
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
    out += filled_lines(text, "  ");
  }
  if (m.narrower_2_band) {
    out += filled_lines(
        std::string(m.band.swr_2.found ? "The band's answer has a narrower 2:1 band than"
                                       : "The band's answer has no 2:1 band, unlike") +
            " the single-frequency match: prefer the single-frequency match unless the SWR at "
            "the band's ends matters more than a 2:1 band.",
        "  ");
  }
  for (const auto& [name, answer] :
       {std::pair{"For the single frequency", &m.single}, std::pair{"For the band", &m.band}}) {
    const Instruction instruction =
        instruction_for(BuildChange{r.as_built.built, answer->build}, unit);
    out += std::string("  ") + name + ":\n";
    out += "    " + instruction.strap + "\n";
    out += "    " + instruction.capacitor + "\n";
  }
}

// Every tenth point of the chart's grid, rod lengths down from the longest
// as the chart draws them.
void tuning_chart_section(const TuningChart& c, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  const std::string what =
      c.band ? "Worst-case SWR from " + shortest(c.from_mhz) + " to " + shortest(c.to_mhz) + " MHz"
             : "SWR at " + shortest(c.frequency_mhz) + " MHz";
  out += "Tuning chart: " + what + " by rod length (rows) and capacitor (columns)\n";
  const TuningTable& t = c.table;
  const std::string symbol(unit_symbol(unit));
  out += format_text("  %9s", (symbol + " \\ pF").c_str());
  for (const double pf : t.capacitances_pf) out += format_text(" %7.2f", pf);
  out += '\n';
  for (std::size_t i = 0; i < t.rods_in.size(); ++i) {
    out += "  " + quantity(from_inches(t.rods_in[i], unit), unit_decimals(unit), 9);
    for (const double swr : t.swr[i]) {
      out += swr < 10.0 ? format_text(" %7.2f", swr) : std::string("     >10");
    }
    out += '\n';
  }
  const auto point = [unit](const BuiltMatch& b, double swr) {
    return format_text("rod %s, %.2f pF, SWR %s", length_text(b.rod_length_in, unit).c_str(),
                       b.capacitance_pf,
                       swr < 100.0 ? format_text("%.2f", swr).c_str() : "above 99");
  };
  out += "  Build: " + point(c.build, c.build_swr) + "\n";
  out += "  Best:  " + point(c.best, c.best_swr) + "\n";
}

void correction_section(const CorrectionReport& c, const TuneReport& r, Sides sides,
                        std::string& out) {
  const LengthUnit unit = r.request.unit;
  const std::string reading = complex_text(c.reading, 0) + " ohms";
  if (c.readings_path.empty()) {
    out += format_text("Correction for the reading %s at %s MHz%s\n", reading.c_str(),
                       shortest(r.request.frequency_mhz).c_str(),
                       sides.through_balun ? ", through the balun" : "");
  } else {
    out += format_text("Correction for the readings in %s: %s at %s MHz\n",
                       displayable(c.readings_path).c_str(), reading.c_str(),
                       shortest(r.request.frequency_mhz).c_str());
  }
  const Correction& k = c.at_design;
  out += row("Antenna impedance behind the reading (ohms)", complex_text(k.antenna));
  if (!c.reading_check.empty()) {
    out += "  Before changing anything, check the strap, the capacitor and the connector:\n";
    out += filled_lines(c.reading_check + ".", "    ");
  }
  if (!k.matched()) {
    out += "   *** No gamma match of this geometry serves this antenna\n";
    no_match_lines(k.design, out);
    return;
  }
  const std::string symbol(unit_symbol(unit));
  out +=
      row((sides.each ? "Rod length needed, each side (" : "Gamma length needed (") + symbol + ")",
          quantity(from_inches(k.change.needed.rod_length_in, unit), unit_decimals(unit)));
  out += row(sides.each ? "Each capacitor needed (pF)" : "Gamma capacitor needed (pF)",
             quantity(k.change.needed.capacitance_pf, 2));
  const Instruction instruction = instruction_for(k.change, unit);
  const std::string each_side = sides.each ? "On each side: " : "";
  out += "  " + each_side + lowercase_first(instruction.strap, !each_side.empty()) + "\n";
  out += "  " + each_side + lowercase_first(instruction.capacitor, !each_side.empty()) + "\n";
  if (c.each.empty()) return;
  out += "Correction at each reading\n";
  out += format_text("  %12s %10s %10s %10s %10s\n", "MHz", "antenna R", "antenna X",
                     ("rod " + symbol).c_str(), "pF");
  // The readings' frequencies with the decimals the file gives the most
  // precise of them, so that the column lines up.
  int decimals = 0;
  for (const Correction& e : c.each) {
    decimals = std::max(decimals, std::min(typed_decimals(shortest(e.frequency_mhz)), 9));
  }
  for (const Correction& e : c.each) {
    out += format_text("  %12.*f", decimals, e.frequency_mhz) + " " + fixed(e.antenna.real(), 2) +
           " " + fixed(e.antenna.imag(), 2);
    if (e.matched()) {
      out += ' ' + quantity(from_inches(e.change.needed.rod_length_in, unit), unit_decimals(unit)) +
             ' ' + quantity(e.change.needed.capacitance_pf, 2) + '\n';
    } else {
      out += format_text(" %21s\n", "no match");
    }
  }
}

void coax_section(const CoaxReport& c, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  const CoaxCapacitorBuild& b = c.build;
  const CoaxCapacitor& k = c.capacitor;
  const std::string symbol(unit_symbol(unit));
  out += format_text(
      "Coaxial capacitor of %s pF%s: inner conductor %s, tube bore %s, %.*s (er %s)\n",
      quantity_text(b.capacitance_pf, 2).c_str(), c.corrected ? " (corrected)" : "",
      given_length_text(b.rod_diameter_in, unit).c_str(),
      given_length_text(b.tube_bore_in, unit).c_str(), static_cast<int>(b.dielectric.name.size()),
      b.dielectric.name.data(), shortest(b.dielectric.permittivity).c_str());
  out += row("Rod inside the tube (" + symbol + ")",
             quantity(from_inches(k.length_in, unit), unit_decimals(unit)));
  out += row("Capacitance per " + symbol + " (pF)", fixed(k.pf_per_in / from_inches(1.0, unit), 3));
  if (c.longer_than_rod) {
    out += "   *** Longer than the gamma rod (" + length_text(c.gamma_rod_in, unit) +
           "): use a narrower tube or a dielectric of higher permittivity\n";
  }
  out += format_text("At %s W, %s V peak\n", shortest(r.request.power_w).c_str(),
                     quantity_text(b.peak_voltage_v, 1).c_str());
  out += row("Peak field at the inner conductor (kV/mm)", fixed(k.peak_field_kv_per_mm, 3));
  if (!k.breakdown_kv_per_mm) {
    out += row("Breakdown field (kV/mm)", "   unknown for a dielectric given by permittivity");
    return;
  }
  out += row("Breakdown field (kV/mm)", fixed(*k.breakdown_kv_per_mm, 3));
  out += row("Margin", fixed(*k.margin, 2));
  if (k.margin_warning) {
    out += format_text("   *** The margin is below %g: use a wider tube or a stronger dielectric\n",
                       MIN_BREAKDOWN_MARGIN);
  }
}

// One row of changes and one of the SWR they give.
void sensitivity_table(std::string_view name, const std::vector<SensitivityEntry>& entries,
                       std::string& out) {
  std::string changes = format_text("  %-12.*s", static_cast<int>(name.size()), name.data());
  std::string swrs = format_text("  %-12s", "SWR");
  for (const SensitivityEntry& e : entries) {
    changes += format_text("%8s", format_text("%+g %%", e.change_percent).c_str());
    // A space before each, so that no figure runs into the one before.
    swrs += ' ' + fixed(e.swr, 2, 7);
  }
  out += changes + "\n" + swrs + "\n";
}

void sensitivity_section(const TuneReport& r, Sides sides, std::string& out) {
  out += format_text("Tuning sensitivity: SWR at %s MHz%s\n",
                     shortest(r.request.frequency_mhz).c_str(),
                     sides.each ? ", both sides changed alike" : "");
  sensitivity_table("rod length", r.sensitivity.rod_length, out);
  sensitivity_table("capacitor", r.sensitivity.capacitance, out);
}

// A message that starts a line of the report.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The omega: the capacitors for the rod as built and the shortest rod.
void omega_design_section(const OmegaReport& w, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  const double f = r.request.frequency_mhz;
  out += format_text("Omega match: rod length %s (given, the strap fixed)\n",
                     length_text(w.rod_length_in, unit).c_str());
  const OmegaCapacitors& c = w.designed;
  out += row("Rod section impedance (ohms)", complex_text(c.rod_section));
  if (c.fits()) {
    out += row("Series capacitor (pF)", quantity(c.series_pf, 2));
    out += row("Series capacitor reactance (ohms)", fixed(w.designed_series_reactance, 2) + "j");
    out += row("Shunt capacitor (pF)", quantity(c.shunt_pf, 2));
    out += row("Shunt capacitor reactance (ohms)", fixed(w.designed_shunt_reactance, 2) + "j");
    if (c.series_pf > w.limit_pf || c.shunt_pf > w.limit_pf) {
      out += format_text("   *** A capacitor is above the limit of %s pF: lengthen the rod\n",
                         shortest(w.limit_pf).c_str());
    }
  } else {
    out += "   *** " + capitalised(omega_misfit_text(w, f, r.request.line_impedance, unit)) + "\n";
  }
  const std::string symbol(unit_symbol(unit));
  const std::string shortest_label = format_text("Shortest rod, capacitors at most %s pF (%s)",
                                                 shortest(w.limit_pf).c_str(), symbol.c_str());
  if (!w.shortest.found) {
    out += row(shortest_label, "      none below a quarter wave");
    return;
  }
  out += row(shortest_label,
             quantity(from_inches(w.shortest.rod_length_in, unit), unit_decimals(unit)) +
                 format_text(" (series %s pF, shunt %s pF)",
                             quantity_text(w.shortest.capacitors.series_pf, 2).c_str(),
                             quantity_text(w.shortest.capacitors.shunt_pf, 2).c_str()));
  if (w.gamma_rod_in) {
    out += row("Gamma alone (" + symbol + ")",
               quantity(from_inches(*w.gamma_rod_in, unit), unit_decimals(unit)) +
                   format_text(" (capacitor %s pF)",
                               quantity_text(w.gamma_capacitance_pf.value_or(0.0), 2).c_str()));
  }
}

void omega_as_built_section(const OmegaReport& w, const TuneReport& r, std::string& out) {
  const OmegaBuild& b = w.build;
  out += format_text(
      "As built: rod length %s, series capacitor %s pF (%s), shunt capacitor %s pF (%s)\n",
      length_text(b.rod_length_in, r.request.unit).c_str(), quantity_text(b.series_pf, 2).c_str(),
      w.series_designed ? "designed" : "given", quantity_text(b.shunt_pf, 2).c_str(),
      w.shunt_designed ? "designed" : "given");
  out += row("Antenna impedance (ohms)", complex_text(w.antenna));
  out += row("Rod section impedance (ohms)", complex_text(w.point.gamma.rod_section));
  out += row("With the series capacitor (ohms)", complex_text(w.point.gamma.input));
  out += row("Input impedance (ohms)", complex_text(w.point.input));
  out += row(format_text("SWR (against %s ohms)", shortest(r.request.line_impedance).c_str()),
             fixed(w.mismatch.swr, 2));
  out += row("Return loss (dB)", return_loss_cell(w.mismatch.return_loss_db));
  out += format_text("At %s W\n", shortest(w.power_w).c_str());
  for (const auto& [name, load] :
       {std::pair{"Series", &w.duty.series}, std::pair{"Shunt", &w.duty.shunt}}) {
    out += row(std::string(name) + " capacitor current (A RMS)", quantity(load->current_a, 2));
    out += row(
        std::string(name) + " capacitor voltage (V RMS)",
        quantity(load->voltage_v, 1) + " (" + quantity_text(load->voltage_peak_v, 1) + " V peak)");
  }
}

void omega_sensitivity_section(const OmegaReport& w, const TuneReport& r, std::string& out) {
  out +=
      format_text("Tuning sensitivity: SWR at %s MHz\n", shortest(r.request.frequency_mhz).c_str());
  sensitivity_table("series", w.sensitivity.series, out);
  sensitivity_table("shunt", w.sensitivity.shunt, out);
}

void omega_correction_section(const OmegaCorrection& c, const OmegaReport& w, const TuneReport& r,
                              std::string& out) {
  const std::string reading = complex_text(c.reading, 0) + " ohms";
  const std::string f = shortest(r.request.frequency_mhz);
  if (c.readings_path.empty()) {
    out += format_text("Correction for the reading %s at %s MHz, the strap where it is\n",
                       reading.c_str(), f.c_str());
  } else {
    out += format_text("Correction for the readings in %s: %s at %s MHz, the strap where it is\n",
                       displayable(c.readings_path).c_str(), reading.c_str(), f.c_str());
  }
  out += row("Antenna impedance behind the reading (ohms)", complex_text(c.antenna));
  if (!c.needed.fits()) {
    out += "   *** " +
           capitalised(omega_misfit_text(c, w, r.request.frequency_mhz, r.request.line_impedance,
                                         r.request.unit)) +
           "\n";
    return;
  }
  out += row("Series capacitor needed (pF)", quantity(c.needed.series_pf, 2));
  out += row("Shunt capacitor needed (pF)", quantity(c.needed.shunt_pf, 2));
  out += "  " + capacitor_instruction("series", w.build.series_pf, c.needed.series_pf) + "\n";
  out += "  " + capacitor_instruction("shunt", w.build.shunt_pf, c.needed.shunt_pf) + "\n";
}

void sweep_section(const SweepReport& s, const TuneReport& r, std::string& out) {
  out += "Band sweep " + sweep_range_text(s.range) + "\n";
  if (s.corrected && s.shunt_pf != 0.0) {
    out += format_text(
        "Corrected build: rod length %s, series capacitor %s pF, shunt capacitor "
        "%s pF\n",
        length_text(s.built.rod_length_in, r.request.unit).c_str(),
        quantity_text(s.built.capacitance_pf, 2).c_str(), quantity_text(s.shunt_pf, 2).c_str());
  } else if (s.corrected) {
    out += format_text("Corrected build: rod length %s, capacitor %s pF\n",
                       length_text(s.built.rod_length_in, r.request.unit).c_str(),
                       quantity_text(s.built.capacitance_pf, 2).c_str());
  }
  switch (s.source) {
    case SweepAntenna::Held:
      out += "Antenna impedance held at " + antenna_text(s.held, r.request) + " across the band\n";
      break;
    case SweepAntenna::File:
      out += "Antenna impedance from " + displayable(s.antenna_path) + "\n";
      break;
    case SweepAntenna::Readings:
      out += "Antenna impedance behind the readings in " + displayable(s.antenna_path) + "\n";
      break;
    case SweepAntenna::Nec:
      out +=
          "Antenna impedance from NEC-2's bare element at each frequency; NEC-2's match "
          "beside the model's\n";
      break;
  }
  const bool nec = s.nec.size() == s.points.size() && !s.nec.empty();
  out += format_text("  %12s %10s %10s %10s %10s %10s", "MHz", "antenna R", "antenna X", "input R",
                     "input X", "SWR");
  out += nec ? format_text(" %10s %10s %10s\n", "NEC-2 R", "NEC-2 X", "NEC-2 SWR") : "\n";
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const SweepPoint& p = s.points[i];
    const std::string frequency = grid_frequency_text(s.range, p.frequency_mhz);
    out += "  ";
    if (frequency.size() < 12) out.append(12 - frequency.size(), ' ');
    out += frequency;
    for (const double value :
         {p.antenna.real(), p.antenna.imag(), p.input.real(), p.input.imag(), p.swr}) {
      out += ' ';
      out += fixed(value, 2);
    }
    if (nec) {
      for (const double value : {s.nec[i].input.real(), s.nec[i].input.imag(), s.nec[i].swr}) {
        out += ' ';
        out += fixed(value, 2);
      }
    }
    out += "\n";
  }
  findings_rows(s.swr_2, s.swr_1_5, s.minimum, "", out);
  if (s.nec_findings) {
    const SolvedFindings& n = *s.nec_findings;
    findings_rows(n.swr_2, n.swr_1_5, n.minimum, "NEC-2", out);
  }
}

// The omega in place of the gamma's build, sensitivity and correction.
void omega_sections(const OmegaReport& w, const TuneReport& r, std::string& out) {
  out += "\n";
  omega_design_section(w, r, out);
  if (!w.evaluated) return;
  out += "\n";
  omega_as_built_section(w, r, out);
  out += "\n";
  omega_sensitivity_section(w, r, out);
  if (w.correction) {
    out += "\n";
    omega_correction_section(*w.correction, w, r, out);
  }
}

// What every match's report ends with: the coaxial capacitor, the sweep
// and NEC-2.
void closing_sections(const TuneReport& report, std::string& out) {
  if (report.coax) {
    out += "\n";
    coax_section(*report.coax, report, out);
  }
  if (report.sweep) {
    out += "\n";
    sweep_section(*report.sweep, report, out);
  }
  if (report.nec) {
    out += nec::render_nec_text(report.nec->element, report.nec->study, report.nec->model);
  }
}

// The antenna's source as the first line names it; NEC-2's `nec` element.
std::string source_text(const TuneReport& report, const char* nec) {
  const AnalysisRequest& o = report.request;
  switch (report.design_antenna.source) {
    case ImpedanceSource::Given:
      break;
    case ImpedanceSource::Nec:
      return nec;
    case ImpedanceSource::AntennaFile:
      return " (from " + displayable(o.antenna->name) + ")";
    case ImpedanceSource::Readings:
      return " (behind the readings in " + displayable(o.readings->name) + ")";
    case ImpedanceSource::Reading:
      return " (behind the reading)";
  }
  return {};
}

// "D = 0.5 in, d = 0.25 in, S = 3 in" and a blank line.
void dimensions(const AnalysisRequest& o, std::string& out) {
  const std::string_view symbol = unit_symbol(o.unit);
  out +=
      format_text("D = %s %.*s, d = %s %.*s, S = %s %.*s\n", shortest(o.element_diameter).c_str(),
                  static_cast<int>(symbol.size()), symbol.data(), shortest(o.rod_diameter).c_str(),
                  static_cast<int>(symbol.size()), symbol.data(), shortest(o.spacing).c_str(),
                  static_cast<int>(symbol.size()), symbol.data());
  out += "\n";
}

// "Gamma match at 14.2 MHz: antenna 25 -10j ohms, feed line 50 ohms".
std::string match_line(const TuneReport& report, const char* match, const char* nec) {
  const AnalysisRequest& o = report.request;
  return format_text("%s match at %s MHz: antenna %s%s, feed line %s ohms\n", match,
                     shortest(o.frequency_mhz).c_str(),
                     antenna_text(report.design_antenna.impedance, o).c_str(),
                     source_text(report, nec).c_str(), shortest(o.line_impedance).c_str());
}

// What follows a gamma section's as-built figures: the sensitivity, the
// band's match, the tuning chart, the feed line, the correction and the
// closing sections.
void gamma_sections(const TuneReport& report, Sides sides, std::string& out) {
  out += "\n";
  sensitivity_section(report, sides, out);
  if (report.band_match) {
    out += "\n";
    band_match_section(*report.band_match, report, out);
  }
  if (report.tuning_chart) {
    out += "\n";
    tuning_chart_section(*report.tuning_chart, report, out);
  }
  if (report.feed_line) {
    out += "\n";
    feed_line_section(*report.feed_line, report, out);
  }
  if (report.correction) {
    out += "\n";
    correction_section(*report.correction, report, sides, out);
  }
  closing_sections(report, out);
}

// Each kind's report, from its first line on.
void kind_text(const GammaReport&, const TuneReport& report, std::string& out) {
  out += match_line(report, "Gamma", " (NEC-2's bare element)");
  dimensions(report.request, out);
  design_section(report, out);
  out += "\n";
  as_built_section(report, out);
  gamma_sections(report, {}, out);
}

void kind_text(const OmegaReport& w, const TuneReport& report, std::string& out) {
  out += match_line(report, "Omega", " (NEC-2's bare element)");
  dimensions(report.request, out);
  design_section(report, out);
  omega_sections(w, report, out);
  closing_sections(report, out);
}

void kind_text(const TMatchReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out +=
      format_text("T match at %s MHz: antenna %s%s, %s\n", shortest(o.frequency_mhz).c_str(),
                  antenna_text(report.design_antenna.impedance, o).c_str(),
                  source_text(report, " (NEC-2's bare element)").c_str(), t_feed_text(t).c_str());
  dimensions(o, out);
  design_section(report, out);
  out += "\n";
  t_as_built_section(t, report, out);
  gamma_sections(report, {true, !t.balanced_line()}, out);
}

void kind_text(const TowerReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out += format_text(
      "Shunt-fed tower at %s MHz: base impedance %s%s, feed line %s ohms\n",
      shortest(o.frequency_mhz).c_str(), antenna_text(report.design_antenna.impedance, o).c_str(),
      source_text(report, " (NEC-2's tower)").c_str(), shortest(o.line_impedance).c_str());
  dimensions(o, out);
  design_section(report, out);
  tower_section(t, report, out);
  out += "\n";
  as_built_section(report, out);
  gamma_sections(report, {}, out);
}

}  // namespace

std::string render_text_report(const TuneReport& report) {
  std::string out;
  std::visit([&](const auto& kind) { kind_text(kind, report, out); }, report.match);
  return out;
}

std::string render_design_text(const TuneReport& report) {
  std::string out;
  design_section(report, out);
  return out;
}

}  // namespace gamma_match::tune
