#include "gamma_match/tune/model/dielectric.h"

#include <array>

namespace gamma_match::tune {

namespace {

// Permittivities from the table of the Wikipedia article "Relative
// permittivity" (air at STP and 0.9 MHz, 1.00058986; PTFE 2.1; polyethylene
// 2.25). Breakdown fields from the table of the Wikipedia article
// "Dielectric strength": air 3 MV/m; PTFE as an insulator 19.7 MV/m;
// polyethylene 19 to 160 MV/m, of which the lowest is taken. A sleeve is
// bulk material with air in its gaps, not a thin film, so the lower figure
// is the one a margin can stand on.
constexpr std::array<DielectricMaterial, 3> MATERIALS{{
    {"air", 1.00058986, 3.0},
    {"ptfe", 2.1, 19.7},
    {"polyethylene", 2.25, 19.0},
}};

}  // namespace

std::span<const DielectricMaterial> dielectric_materials() {
  return MATERIALS;
}

std::optional<DielectricMaterial> dielectric_named(std::string_view name) {
  for (const DielectricMaterial& material : MATERIALS) {
    if (material.name == name) return material;
  }
  return std::nullopt;
}

DielectricMaterial custom_dielectric(double permittivity) {
  return {"custom", permittivity, std::nullopt};
}

}  // namespace gamma_match::tune
