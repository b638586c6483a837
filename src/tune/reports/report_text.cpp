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

// The report's figures end in one column, ten characters in.
constexpr int FIGURE_WIDTH = 10;

std::string fixed(double value, int decimals, int width = FIGURE_WIDTH) {
  return fixed_cell(value, decimals, width);
}

// How the sensitivity names its changes: of one rod and capacitor, or of
// a T's both sides alike.
struct Sides {
  bool each = false;
};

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
           fixed(from_inches(m.single.build.rod_length_in, unit), unit_decimals(unit), 0),
           fixed(from_inches(m.band.build.rod_length_in, unit), unit_decimals(unit), 0));
  pair_row("Capacitor (pF)", fixed(m.single.build.capacitance_pf, 2, 0),
           fixed(m.band.build.capacitance_pf, 2, 0));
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
    out += "  " + fixed(from_inches(t.rods_in[i], unit), unit_decimals(unit), 9);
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

void omega_sensitivity_section(const OmegaReport& w, const TuneReport& r, std::string& out) {
  out +=
      format_text("Tuning sensitivity: SWR at %s MHz\n", shortest(r.request.frequency_mhz).c_str());
  sensitivity_table("series", w.sensitivity.series, out);
  sensitivity_table("shunt", w.sensitivity.shunt, out);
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
    out += section_text(sweep_section(*report.sweep, report));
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
    out += section_text(feed_line_section(*report.feed_line, report));
  }
  if (report.correction) {
    out += "\n";
    out += section_text(correction_section(*report.correction, report));
  }
  closing_sections(report, out);
}

// Each kind's report, from its first line on.
void kind_text(const GammaReport&, const TuneReport& report, std::string& out) {
  out += match_line(report, "Gamma", " (NEC-2's bare element)");
  dimensions(report.request, out);
  out += section_text(design_section(report));
  out += "\n";
  out += section_text(as_built_section(report));
  gamma_sections(report, {}, out);
}

void kind_text(const OmegaReport& w, const TuneReport& report, std::string& out) {
  out += match_line(report, "Omega", " (NEC-2's bare element)");
  dimensions(report.request, out);
  out += section_text(design_section(report));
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
  out += section_text(design_section(report));
  out += "\n";
  out += section_text(t_as_built_section(t, report));
  gamma_sections(report, {true}, out);
}

void kind_text(const TowerReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out += format_text(
      "Shunt-fed tower at %s MHz: base impedance %s%s, feed line %s ohms\n",
      shortest(o.frequency_mhz).c_str(), antenna_text(report.design_antenna.impedance, o).c_str(),
      source_text(report, " (NEC-2's tower)").c_str(), shortest(o.line_impedance).c_str());
  dimensions(o, out);
  out += section_text(design_section(report));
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

std::string render_design_text(const TuneReport& report) {
  return section_text(design_section(report));
}

}  // namespace gamma_match::tune
