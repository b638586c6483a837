// The gamma capacitor built as a coaxial capacitor: the rod (or a rod of
// its own) sliding into a tube, a dielectric sleeve between them.
//
// Its capacitance is C = 2 pi e0 er L / ln(b / a), b the tube's bore and a
// the inner conductor's diameter, so the length of rod inside the tube is
// L = C ln(b / a) / (2 pi e0 er). The field is strongest at the inner
// conductor's surface: E = V / (r ln(b / a)), r = a / 2, at the capacitor's
// peak voltage. Fringing at the tube's mouth is left out: it adds a little
// capacitance, so the rod ends a little short of the length found, which
// the builder trims by the analyzer anyway. Nothing here writes or throws.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/model/dielectric.h"

namespace gamma_match::tune {

// A margin of breakdown field over working field below this is warned of:
// humidity, dirt and a sharp rod end all lower the breakdown field.
inline constexpr double MIN_BREAKDOWN_MARGIN = 2.0;

// The permittivity of free space, F/m (CODATA 2018).
inline constexpr double VACUUM_PERMITTIVITY = 8.8541878128e-12;

struct CoaxCapacitorBuild {
  double capacitance_pf = 0.0;
  double tube_bore_in = 0.0;     // b, the inside diameter of the tube
  double rod_diameter_in = 0.0;  // a, the inner conductor's outside diameter
  DielectricMaterial dielectric;
  double peak_voltage_v = 0.0;  // across the capacitor, at the power it carries
};

struct CoaxCapacitor {
  double length_in = 0.0;                     // of rod inside the tube
  double pf_per_in = 0.0;                     // capacitance per inch of rod inside
  double peak_field_kv_per_mm = 0.0;          // at the inner conductor's surface
  std::optional<double> breakdown_kv_per_mm;  // the dielectric's, when known
  std::optional<double> margin;               // breakdown over peak field, when known
  bool margin_warning = false;                // the margin is known and below MIN_BREAKDOWN_MARGIN
  std::string error;                          // empty when the build is possible
  bool ok() const { return error.empty(); }
};

// Refused with a message naming the value at fault: a capacitance or
// diameter that is not a finite positive number, a tube bore not larger
// than the rod, a permittivity not finite or below 1, a peak voltage not
// finite or negative.
CoaxCapacitor design_coax_capacitor(const CoaxCapacitorBuild& build);

}  // namespace gamma_match::tune
