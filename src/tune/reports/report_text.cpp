#include "gamma_match/tune/reports/report_text.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/reports/report_sections.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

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

// A text that starts a line or a sentence.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// The same, starting a label.
std::string rod_label(const TuneReport& r) {
  return r.kind<TowerReport>() ? "Strap height" : "Rod length";
}

// " of the model's design" after a heading, where NEC-2 gave the build
// to cut.
std::string of_model_build(const TuneReport& r) {
  const std::string name = model_build_name(r);
  return name.empty() ? std::string() : " of " + name;
}

// How the sections every gamma section shares name its rod and
// capacitor: one of each, or a T's each side, its reading through a balun.
struct Sides {
  bool each = false;
  bool through_balun = false;
};

// The heading of the design and the line under it that a kind of match
// has: an omega's engine design is the gamma's, shown to compare with; a
// T's halves.
std::string design_note(const GammaReport&) {
  return "Design\n";
}
std::string design_note(const OmegaReport&) {
  return "Design of the gamma alone, without the omega's shunt capacitor\n";
}
std::string design_note(const TowerReport&) {
  return "Design\n";
}
std::string design_note(const TMatchReport& t) {
  ReportSection halves = t_match_section(t);
  halves.title.clear();
  return "Design\n" + section_text(halves);
}

void design_section(const TuneReport& r, std::string& out) {
  const EngineDesign& d = r.design;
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
  pair_row(rod_label(r) + " (" + symbol + ")",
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
    const Instruction instruction = instruction_for(BuildChange{r.as_built.built, answer->build},
                                                    unit, r.kind<TowerReport>() != nullptr);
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
  out += "Tuning chart: " + what + " by " + rod_word(r) + " (rows) and capacitor (columns)\n";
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
  const char* const rod = r.kind<TowerReport>() ? "strap" : "rod";
  const auto point = [unit, rod](const BuiltMatch& b, double swr) {
    return format_text("%s %s, %.2f pF, SWR %s", rod, length_text(b.rod_length_in, unit).c_str(),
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
  const char* const needed = sides.each              ? "Rod length needed, each side ("
                             : r.kind<TowerReport>() ? "Strap height needed ("
                                                     : "Gamma length needed (";
  out += row(needed + symbol + ")",
             quantity(from_inches(k.change.needed.rod_length_in, unit), unit_decimals(unit)));
  out += row(sides.each ? "Each capacitor needed (pF)" : "Gamma capacitor needed (pF)",
             quantity(k.change.needed.capacitance_pf, 2));
  const Instruction instruction = instruction_for(k.change, unit, r.kind<TowerReport>() != nullptr);
  const std::string each_side = sides.each ? "On each side: " : "";
  out += "  " + each_side + lowercase_first(instruction.strap, !each_side.empty()) + "\n";
  out += "  " + each_side + lowercase_first(instruction.capacitor, !each_side.empty()) + "\n";
  if (c.each.empty()) return;
  out += "Correction at each reading\n";
  out += format_text("  %12s %10s %10s %10s %10s\n", "MHz", "antenna R", "antenna X",
                     ((r.kind<TowerReport>() ? "strap " : "rod ") + symbol).c_str(), "pF");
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
  out += format_text("Tuning sensitivity%s: SWR at %s MHz%s\n", of_model_build(r).c_str(),
                     shortest(r.request.frequency_mhz).c_str(),
                     sides.each ? ", both sides changed alike" : "");
  sensitivity_table(rod_word(r), r.sensitivity.rod_length, out);
  sensitivity_table("capacitor", r.sensitivity.capacitance, out);
}

void omega_sensitivity_section(const OmegaReport& w, const TuneReport& r, std::string& out) {
  out += format_text("Tuning sensitivity%s: SWR at %s MHz\n", of_model_build(r).c_str(),
                     shortest(r.request.frequency_mhz).c_str());
  sensitivity_table("series", w.sensitivity.series, out);
  sensitivity_table("shunt", w.sensitivity.shunt, out);
}

void sweep_section(const SweepReport& s, const TuneReport& r, std::string& out) {
  out += "Band sweep " + sweep_range_text(s.range) +
         (s.corrected || !r.to_cut ? "" : "," + of_model_build(r)) + "\n";
  if (s.corrected && s.shunt_pf != 0.0) {
    out += format_text(
        "Corrected build: rod length %s, series capacitor %s pF, shunt capacitor "
        "%s pF\n",
        length_text(s.built.rod_length_in, r.request.unit).c_str(),
        quantity_text(s.built.capacitance_pf, 2).c_str(), quantity_text(s.shunt_pf, 2).c_str());
  } else if (s.corrected) {
    out += format_text("Corrected build: %s %s, capacitor %s pF\n", rod_word(r).c_str(),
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
  out += section_text(omega_design_section(w, r));
  if (!w.evaluated) return;
  out += "\n";
  out += section_text(omega_as_built_section(w, r));
  out += "\n";
  omega_sensitivity_section(w, r, out);
  if (w.correction) {
    out += "\n";
    out += section_text(omega_correction_section(*w.correction, w, r));
  }
}

// What every match's report ends with: the coaxial capacitor, the sweep
// and NEC-2.
void closing_sections(const TuneReport& report, std::string& out) {
  if (report.coax) {
    out += "\n";
    out += section_text(coax_section(*report.coax, report));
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

// A build of the report's kind in words: "rod length 48.90 in, capacitor
// 79.75 pF", a T's each side, a tower's strap height, an omega's two
// capacitors.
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

// Where NEC-2 refined the match, the report opens with the build to cut
// and set: NEC-2's answer where its checks hold it, else why there is
// none; and which build the model's sections are of, a starting point.
void cut_section(const BuildToCut& c, const TuneReport& r, std::string& out) {
  const LengthUnit unit = r.request.unit;
  const std::string symbol(unit_symbol(unit));
  const auto length = [&](double in) {
    return quantity(from_inches(in, unit), unit_decimals(unit));
  };
  switch (c.from) {
    case CutFrom::Nec: {
      out += format_text(
          "Build to cut and set: NEC-2's refined answer%s, SWR %.2f against %s ohms\n",
          c.corrected ? " with R x AGT" : "", c.swr, shortest(c.line_impedance).c_str());
      if (r.kind<TMatchReport>()) {
        out += row("Rod length to cut, each side (" + symbol + ")", length(c.build.rod_length_in));
        out += row("Each capacitor to set (pF)", quantity(c.build.capacitance_pf, 2));
      } else if (c.shunt_pf) {
        out += row("Rod length, the strap where it is (" + symbol + ")",
                   length(c.build.rod_length_in));
        out += row("Series capacitor to set (pF)", quantity(c.build.capacitance_pf, 2));
        out += row("Shunt capacitor to set (pF)", quantity(*c.shunt_pf, 2));
      } else {
        out += row(rod_label(r) + " to cut (" + symbol + ")", length(c.build.rod_length_in));
        out += row("Capacitor to set (pF)", quantity(c.build.capacitance_pf, 2));
      }
      break;
    }
    case CutFrom::InDoubt: {
      out += "No one build to cut: NEC-2 is near its limits\n";
      const std::string why =
          c.kernel_holds
              ? format_text("NEC-2's convergence check does not hold its answer to %g %% and %g %%",
                            nec::MAX_CONVERGENCE_ROD_PERCENT,
                            nec::MAX_CONVERGENCE_CAPACITANCE_PERCENT)
              : format_text("NEC-2's plain kernel needs segments of %g radii to hold here",
                            nec::EXTENDED_KERNEL_RATIO);
      out += filled_lines(why +
                              ": its build and the model's are side by side in its refinement "
                              "below, and the build is in doubt across",
                          "  ");
      const auto span = [](const std::string& low, const std::string& high) {
        return low + " to " + std::string(trim(high));
      };
      out += row(rod_label(r) + " in doubt (" + symbol + ")",
                 span(length(c.low.rod_length_in), length(c.high.rod_length_in)));
      out += row("Capacitor in doubt (pF)",
                 span(quantity(c.low.capacitance_pf, 2), quantity(c.high.capacitance_pf, 2)));
      break;
    }
    case CutFrom::NoAnswer:
      out += "No build to cut from NEC-2: its refinement's own check misses (see below)\n";
      break;
  }
  if (c.start) {
    out += filled_lines(capitalised(model_build_name(r)) + " (" +
                            build_words(r, *c.start, c.start_shunt_pf) + ") is a starting point" +
                            (c.from == CutFrom::Nec ? " only" : ", to tune by the SWR") + ": " +
                            model_sections(r) + " below are of it.",
                        "  ");
  }
  out += "\n";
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
    out += section_text(feed_line_section(*report.feed_line, report));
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
  if (report.to_cut) cut_section(*report.to_cut, report, out);
  design_section(report, out);
  out += "\n";
  out += section_text(as_built_section(report));
  gamma_sections(report, {}, out);
}

void kind_text(const OmegaReport& w, const TuneReport& report, std::string& out) {
  out += match_line(report, "Omega", " (NEC-2's bare element)");
  dimensions(report.request, out);
  if (report.to_cut) cut_section(*report.to_cut, report, out);
  design_section(report, out);
  omega_sections(w, report, out);
  closing_sections(report, out);
}

void kind_text(const TMatchReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out += format_text("T match at %s MHz: antenna %s%s, %s\n", shortest(o.frequency_mhz).c_str(),
                     antenna_text(report.design_antenna.impedance, o).c_str(),
                     source_text(report, " (NEC-2's bare element)").c_str(),
                     t_match_feed_text(t).c_str());
  dimensions(o, out);
  if (report.to_cut) cut_section(*report.to_cut, report, out);
  design_section(report, out);
  out += "\n";
  out += section_text(t_as_built_section(t, report));
  gamma_sections(report, {true, !t.balanced_line()}, out);
}

void kind_text(const TowerReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out += format_text(
      "Shunt-fed tower at %s MHz: base impedance %s%s, feed line %s ohms\n",
      shortest(o.frequency_mhz).c_str(), antenna_text(report.design_antenna.impedance, o).c_str(),
      source_text(report, " (NEC-2's tower)").c_str(), shortest(o.line_impedance).c_str());
  dimensions(o, out);
  if (report.to_cut) cut_section(*report.to_cut, report, out);
  design_section(report, out);
  out += "\n" + section_text(tower_section(t, report));
  if (t.refined) out += "\n" + section_text(tower_refined_section(*t.refined, report));
  out += "\n";
  out += section_text(as_built_section(report));
  gamma_sections(report, {}, out);
}

}  // namespace

std::string render_text_report(const TuneReport& report) {
  std::string out;
  std::visit([&](const auto& kind) { kind_text(kind, report, out); }, report.match);
  return out;
}

std::string build_to_cut_sentence(const TuneReport& r) {
  if (!r.to_cut) return {};
  const BuildToCut& c = *r.to_cut;
  std::string out;
  switch (c.from) {
    case CutFrom::Nec:
      out = "Build to cut and set: NEC-2's refined answer" +
            std::string(c.corrected ? " with R x AGT, " : ", ") +
            build_words(r, c.build, c.shunt_pf) +
            format_text(" (SWR %.2f against %s ohms).", c.swr, shortest(c.line_impedance).c_str());
      break;
    case CutFrom::InDoubt:
      out =
          "No one build to cut: NEC-2 is near its limits, and the build is in doubt across " +
          rod_word(r) + " " + length_text(c.low.rod_length_in, r.request.unit) + " to " +
          length_text(c.high.rod_length_in, r.request.unit) +
          format_text(", capacitor %.2f to %.2f pF.", c.low.capacitance_pf, c.high.capacitance_pf);
      break;
    case CutFrom::NoAnswer:
      out = "No build to cut from NEC-2: its refinement's own check misses.";
      break;
  }
  if (c.start) {
    out += ' ' + capitalised(model_build_name(r)) + " (" +
           build_words(r, *c.start, c.start_shunt_pf) + ") is a starting point" +
           (c.from == CutFrom::Nec ? " only." : ", to tune by the SWR.");
  }
  return out;
}

std::string render_design_text(const TuneReport& report) {
  std::string out;
  design_section(report, out);
  return out;
}

}  // namespace gamma_match::tune
