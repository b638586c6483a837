#include "gamma_match/tune/reports/watch_block.h"

#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

std::string band_text(const SwrBand& band) {
  if (!band.found) return "none in the sweep";
  return format_text("%s%.3f to %s%.3f MHz, %s%.3f MHz wide", band.low_open ? "below " : "",
                     band.low_mhz, band.high_open ? "above " : "", band.high_mhz,
                     band.low_open || band.high_open ? "at least " : "", band.width_mhz());
}

std::string swr_text(double swr) {
  return std::isfinite(swr) ? format_text("%.2f", swr) : std::string("infinite");
}

std::string lowercase_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

}  // namespace

std::string spacing_fit_text(const SpacingFit& fit, LengthUnit unit) {
  const std::string symbol(unit_symbol(unit));
  if (fit.used) {
    return format_text("spacing %s fitted to %zu builds (%s typed), residual %.3f ohms",
                       (format_text("%.2f", fit.fitted_spacing) + ' ' + symbol).c_str(), fit.builds,
                       (shortest(fit.typed_spacing) + ' ' + symbol).c_str(), fit.residual_ohm);
  }
  return format_text("%zu builds agree with the typed spacing %s (%.3f ohms apart)", fit.builds,
                     (shortest(fit.typed_spacing) + ' ' + symbol).c_str(),
                     fit.typed_disagreement_ohm);
}

std::string render_watch_block(const WatchStep& s, LengthUnit unit) {
  std::string out =
      format_text("Sweep %d at %s from %s: ", s.sweep, s.time.c_str(), s.device.c_str());
  out += "rod " + length_text(s.build.rod_length_in, unit) + ", capacitor " +
         format_text("%.2f pF", s.build.capacitance_pf) +
         (s.readings ? "" : " (the bare element swept)") + "\n";
  out += format_text("  %-30s %s", ("SWR at " + shortest(s.frequency_mhz) + " MHz").c_str(),
                     swr_text(s.swr).c_str());
  if (s.swr_before) out += " (" + swr_text(*s.swr_before) + " before)";
  out += '\n';
  out += format_text("  %-30s %s", "SWR 2:1 band", band_text(s.band).c_str());
  if (s.band_before) {
    out += s.band_before->found ? format_text(" (%.3f MHz before)", s.band_before->width_mhz())
                                : std::string(" (none before)");
  }
  out += '\n';
  if (s.fit) out += "  Model: " + spacing_fit_text(*s.fit, unit) + "\n";
  if (s.move) {
    const Instruction next = instruction_for(*s.move, unit);
    out += "  Next: " + lowercase_first(next.strap) + "\n";
    out += "        " + next.capacitor + "\n";
  } else {
    out += format_text(
        "  Next: no gamma match of this geometry serves the antenna found; the largest feed "
        "line it matches is %.2f ohms\n",
        s.largest_line);
  }
  return out;
}

}  // namespace gamma_match::tune
