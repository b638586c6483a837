// The amateur radio bands from 160 m to 23 cm, as allocated in IARU
// Region 2 (the Americas) and in the United States, for marking the bands
// that a sweep covers.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace gamma_match::tune {

struct AmateurBand {
  std::string_view name;  // the band by its wavelength: "20 m", "70 cm"
  double low_mhz = 0.0;
  double high_mhz = 0.0;
};

// Every band of the table, in increasing frequency; the bands do not overlap.
std::span<const AmateurBand> amateur_bands();

// The bands that share more than a single frequency with [from, to] MHz,
// in increasing frequency: a sweep that only touches a band's edge does not
// overlap it. Empty for an empty or undefined range.
std::vector<AmateurBand> bands_overlapping(double from_mhz, double to_mhz);

}  // namespace gamma_match::tune
