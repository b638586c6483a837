// The dielectrics of a coaxial gamma capacitor: the sleeve between the rod
// and the tube it slides into.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace gamma_match::tune {

struct DielectricMaterial {
  std::string_view name;      // as the builder names it: "air", "ptfe", "polyethylene"
  double permittivity = 1.0;  // relative, er
  // The field at which the material breaks down, kV/mm (MV/m); unknown for a
  // material given only by its permittivity.
  std::optional<double> breakdown_kv_per_mm;
};

// The named materials, with their sources beside the table.
std::span<const DielectricMaterial> dielectric_materials();

// The material of that name (exactly, lower case); nullopt otherwise.
std::optional<DielectricMaterial> dielectric_named(std::string_view name);

// A material given only by its permittivity, with no known breakdown field.
DielectricMaterial custom_dielectric(double permittivity);

}  // namespace gamma_match::tune
