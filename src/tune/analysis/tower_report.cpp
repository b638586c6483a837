#include "gamma_match/tune/analysis/tower_report.h"

#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

double tower_base_spread_percent(Impedance base, Impedance finer) {
  return 100.0 * std::abs(finer - base) / std::abs(base);
}

std::string tower_base_spread_text(const TowerReport& t) {
  if (!t.base_finer) return {};
  return format_text(" (%.1f %% apart%s)", t.base_spread_percent,
                     t.base_settled ? "" : ": does not settle");
}

std::string tower_spread_text(const TowerRefined& n) {
  if (!std::isfinite(n.spread_capacitance_pf)) {
    return format_text("%+.1f %% strap", n.strap_spread_percent);
  }
  return format_text("%+.1f %% strap, %+.1f %% capacitor", n.strap_spread_percent,
                     n.capacitance_spread_percent);
}

std::string tower_base_source_text(const TowerReport& tower, LengthUnit unit) {
  if (!tower.base_from_nec) return "given";
  if (tower.radials == 0) return "NEC-2, over " + tower.ground;
  return format_text("NEC-2, %d radials of %s over %s", tower.radials,
                     length_text(tower.radial_length_in, unit).c_str(), tower.ground.c_str());
}

std::string tower_misfit_text(const TowerRequest& tower, double frequency_mhz, Impedance base,
                              const EngineDesign& design, LengthUnit unit) {
  if (design.matched() && design.report.length_inches <= tower.height_in) return {};
  const std::string height = length_text(tower.height_in, unit);
  const double wavelengths = tower.height_in / wavelength_in(frequency_mhz);
  std::string text = format_text(
      "the %s tower is %.3f wavelengths at %s MHz, too short for a shunt feed by a gamma wire "
      "alone: ",
      height.c_str(), wavelengths, shortest(frequency_mhz).c_str());
  const std::string z = format_text("%.2f %+.2fj ohms", base.real(), base.imag());
  if (design.matched()) {
    text += "its base impedance of " + z + " needs the strap at " +
            length_text(design.report.length_inches, unit) + ", above the top";
  } else {
    text += format_text(
        "no gamma wire of this spacing matches its base impedance of %s (it reaches at most "
        "%.2f ohms)",
        z.c_str(), static_cast<double>(design.outcome.largest_feed_impedance));
  }
  text +=
      "; top loading (a beam or a top hat) to raise its electrical height towards a quarter "
      "wave, a wider --spacing, or an omega's shunt capacitor across the feed would help";
  return text;
}

}  // namespace gamma_match::tune
