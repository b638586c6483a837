#include "gamma_match/tune/reports/report_text.h"

#include <variant>

#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/reports/report_sections.h"
#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// A text that starts a sentence.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// The omega in place of the gamma's build, sensitivity and correction.
void omega_sections(const OmegaReport& w, const TuneReport& r, std::string& out) {
  out += "\n";
  out += section_text(omega_design_section(w, r));
  if (!w.evaluated) return;
  out += "\n";
  out += section_text(omega_as_built_section(w, r));
  out += "\n";
  out += section_text(sensitivity_section(r));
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
      // A tapered element's design takes the uniform element that stands
      // for it, not NEC-2's stepped element.
      if (o.nec && !o.nec->element_taper_in.empty()) {
        return " (NEC-2's uniform equivalent of the tapered element)";
      }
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
void gamma_sections(const TuneReport& report, std::string& out) {
  out += "\n";
  out += section_text(sensitivity_section(report));
  if (report.band_match) {
    out += "\n";
    out += section_text(band_match_section(*report.band_match, report));
  }
  if (report.tuning_chart) {
    out += "\n";
    out += section_text(tuning_chart_section(*report.tuning_chart, report));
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
  if (report.to_cut) out += section_text(cut_section(*report.to_cut, report)) + "\n";
  out += section_text(design_section(report));
  out += "\n";
  out += section_text(as_built_section(report));
  gamma_sections(report, out);
}

void kind_text(const OmegaReport& w, const TuneReport& report, std::string& out) {
  out += match_line(report, "Omega", " (NEC-2's bare element)");
  dimensions(report.request, out);
  if (report.to_cut) out += section_text(cut_section(*report.to_cut, report)) + "\n";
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
  if (report.to_cut) out += section_text(cut_section(*report.to_cut, report)) + "\n";
  out += section_text(design_section(report));
  out += "\n";
  out += section_text(t_as_built_section(t, report));
  gamma_sections(report, out);
}

void kind_text(const TowerReport& t, const TuneReport& report, std::string& out) {
  const AnalysisRequest& o = report.request;
  out += format_text(
      "Shunt-fed tower at %s MHz: base impedance %s%s, feed line %s ohms\n",
      shortest(o.frequency_mhz).c_str(), antenna_text(report.design_antenna.impedance, o).c_str(),
      source_text(report, " (NEC-2's tower)").c_str(), shortest(o.line_impedance).c_str());
  dimensions(o, out);
  if (report.to_cut) out += section_text(cut_section(*report.to_cut, report)) + "\n";
  out += section_text(design_section(report));
  out += '\n';
  out += section_text(tower_section(t, report));
  if (t.refined) {
    out += '\n';
    out += section_text(tower_refined_section(*t.refined, report));
  }
  out += "\n";
  out += section_text(as_built_section(report));
  gamma_sections(report, out);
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
  return section_text(design_section(report));
}

}  // namespace gamma_match::tune
