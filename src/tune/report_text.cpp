#include "report_text.h"

#include <cmath>
#include <numbers>

#include "text_fields.h"
#include "utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr int LABEL_WIDTH = 47;

std::string row(std::string_view label, const std::string& value) {
  return format_text("  %-*.*s%s\n", LABEL_WIDTH, static_cast<int>(label.size()), label.data(),
                     value.c_str());
}

// A value that prints as zero prints without a sign: a residue of -1e-9
// ohms after the capacitor is no negative reactance.
double unsigned_zero(double value, int decimals) {
  return std::fabs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
}

std::string fixed(double value, int decimals, int width = 10) {
  if (std::isnan(value)) return format_text("%*s", width, "nan");  // never "-nan"
  return format_text("%*.*f", width, decimals, unsigned_zero(value, decimals));
}

// "R +jX" as the dialog writes an impedance: the sign of X before the j.
std::string complex_text(Impedance z, int width = 10) {
  const std::string x = fixed(z.imag(), 2, 0);
  return fixed(z.real(), 2, width) + " " + (x.starts_with('-') || x == "nan" ? "" : "+") + x + "j";
}

std::string signed_text(double value) {
  return value >= 0.0 ? '+' + shortest(value) : shortest(value);
}

std::string band_text(const SwrBand& band, std::string_view ratio) {
  std::string label = "SWR " + std::string(ratio) + " bandwidth (MHz)";
  if (!band.found) {
    return row(label, "      none (the SWR is above " + std::string(ratio) + " across the sweep)");
  }
  std::string text =
      fixed(band.width_mhz(), 4) + format_text(" (%.4f to %.4f)", band.low_mhz, band.high_mhz);
  if (band.low_open || band.high_open) {
    text += format_text(", at least: the sweep ends inside the band");
  }
  return row(label, text);
}

void design_section(const TuneReport& r, std::string& out) {
  const EngineDesign& d = r.design;
  out += "Design\n";
  if (d.matched()) {
    const engine::MatchReport& m = d.report;
    if (!d.outcome.converged) out += "   *** Search did not converge, try different parameters\n";
    out += row("Gamma length (deg)", fixed(m.length_deg, 2));
    out += row("Gamma length (feet)", fixed(m.length_feet, 2));
    out += row("Gamma length (inches)", fixed(m.length_inches, 2));
    out += row("Gamma length (cm)", fixed(m.length_cm, 2));
    out += row("Gamma capacitor (pF)", fixed(m.capacitor_pf, 2));
    out += row("Gamma capacitor reactance (ohms)", fixed(m.capacitor_reactance, 2) + "j");
    out += row("Equivalent gamma rod shunt reactance (ohms)", fixed(m.shunt_reactance, 2) + "j");
    out += row("Equivalent gamma rod shunt inductance (microH)", fixed(m.shunt_inductance_uh, 4));
    out += row("Step Up Value, SU", fixed(m.step_up, 2));
    out += row("Stepped Up Antenna Impedance (ohms)",
               complex_text({m.stepped_up_impedance.re, m.stepped_up_impedance.im}));
    return;
  }
  out += "   *** No gamma match solution is possible with these parameters\n";
  if (d.outcome.kind == engine::OutcomeKind::NoSolutionInQuarterWave) {
    out += "       for gamma rod length less than 1/4 wavelength\n";
  }
  out += format_text("       Largest feed line impedance possible is %.4f ohms\n",
                     static_cast<double>(d.outcome.largest_feed_impedance));
  out += row("Step Up Value, SU", fixed(d.section.step_up, 2));
  out += row("Stepped Up Antenna Impedance (ohms)",
             complex_text({d.section.stepped_up_impedance.re, d.section.stepped_up_impedance.im}));
}

void as_built_section(const TuneReport& r, std::string& out) {
  const AsBuilt& a = r.as_built;
  out += format_text("As built: rod length %.2f in (%s), capacitor %.2f pF (%s)\n",
                     a.built.rod_length_in, a.rod_length_designed ? "designed" : "given",
                     a.built.capacitance_pf, a.capacitance_designed ? "designed" : "given");
  out += row("Rod section impedance (ohms)", complex_text(a.point.rod_section));
  out += row("Capacitor reactance (ohms)", fixed(a.point.capacitor_reactance, 2) + "j");
  out += row("Input impedance (ohms)", complex_text(a.point.input));
  constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
  out += row("Reflection coefficient",
             fixed(std::abs(a.mismatch.reflection), 4) +
                 format_text(" at %.1f deg", std::arg(a.mismatch.reflection) * DEGREES_PER_RADIAN));
  out += row(format_text("SWR (against %s ohms)", shortest(r.options.line_impedance).c_str()),
             fixed(a.mismatch.swr, 2));
  out += row("Return loss (dB)", fixed(a.mismatch.return_loss_db, 2));
  out += format_text("At %s W\n", shortest(a.power_w).c_str());
  out += row("Capacitor current (A RMS)", fixed(a.capacitor_current_a, 2));
  out += row(
      "Capacitor voltage (V RMS)",
      fixed(a.capacitor_voltage_v, 1) + format_text(" (%.1f V peak)", a.capacitor_voltage_peak_v));
}

void sensitivity_section(const TuneReport& r, std::string& out) {
  out +=
      format_text("Tuning sensitivity: SWR at %s MHz\n", shortest(r.options.frequency_mhz).c_str());
  const auto table = [&out](std::string_view name, const std::vector<SensitivityEntry>& entries) {
    std::string changes = format_text("  %-12.*s", static_cast<int>(name.size()), name.data());
    std::string swrs = format_text("  %-12s", "SWR");
    for (const SensitivityEntry& e : entries) {
      changes += format_text("%8s", format_text("%+g %%", e.change_percent).c_str());
      swrs += fixed(e.swr, 2, 8);
    }
    out += changes + "\n" + swrs + "\n";
  };
  table("rod length", r.sensitivity.rod_length);
  table("capacitor", r.sensitivity.capacitance);
}

void sweep_section(const SweepReport& s, const TuneReport& r, std::string& out) {
  out += format_text("Band sweep %s to %s MHz in steps of %s MHz\n",
                     shortest(s.range.from_mhz).c_str(), shortest(s.range.to_mhz).c_str(),
                     shortest(s.range.step_mhz).c_str());
  if (s.antenna_path.empty()) {
    out += format_text("Antenna impedance held at %s %sj ohms across the band\n",
                       shortest(r.options.resistance).c_str(),
                       signed_text(r.options.reactance).c_str());
  } else {
    out += "Antenna impedance from " + displayable(s.antenna_path) + "\n";
  }
  out += format_text("  %12s %10s %10s %10s %10s %10s\n", "MHz", "antenna R", "antenna X",
                     "input R", "input X", "SWR");
  for (const SweepPoint& p : s.points) {
    out += format_text("  %12s", shortest(p.frequency_mhz).c_str());
    for (const double value :
         {p.antenna.real(), p.antenna.imag(), p.input.real(), p.input.imag(), p.swr}) {
      out += ' ';
      out += fixed(value, 2);
    }
    out += "\n";
  }
  out += band_text(s.swr_2, "2:1");
  out += band_text(s.swr_1_5, "1.5:1");
}

}  // namespace

std::string render_text_report(const TuneReport& report) {
  std::string out;
  const TuneOptions& o = report.options;
  out += format_text("Gamma match at %s MHz: antenna %s %sj ohms, feed line %s ohms\n",
                     shortest(o.frequency_mhz).c_str(), shortest(o.resistance).c_str(),
                     signed_text(o.reactance).c_str(), shortest(o.line_impedance).c_str());
  out += format_text("D = %s, d = %s, S = %s\n", shortest(o.element_diameter).c_str(),
                     shortest(o.rod_diameter).c_str(), shortest(o.spacing).c_str());
  out += "\n";
  design_section(report, out);
  out += "\n";
  as_built_section(report, out);
  out += "\n";
  sensitivity_section(report, out);
  if (report.sweep) {
    out += "\n";
    sweep_section(*report.sweep, report, out);
  }
  return out;
}

}  // namespace gamma_match::tune
