#include "gamma_match/tune/pictures/amateur_bands.h"

#include <array>

namespace gamma_match::tune {

namespace {

// The United States amateur allocations of 47 CFR 97.301, which lie within
// the IARU Region 2 band plan for these bands. 60 m is the span of the five
// channels shared there with other services; 1.25 m is the 222 to 225 MHz
// band, without the separate 219 to 220 MHz message-forwarding segment.
constexpr std::array<AmateurBand, 16> BANDS{{
    {"160 m", 1.8, 2.0},
    {"80 m", 3.5, 4.0},
    {"60 m", 5.3305, 5.4064},
    {"40 m", 7.0, 7.3},
    {"30 m", 10.1, 10.15},
    {"20 m", 14.0, 14.35},
    {"17 m", 18.068, 18.168},
    {"15 m", 21.0, 21.45},
    {"12 m", 24.89, 24.99},
    {"10 m", 28.0, 29.7},
    {"6 m", 50.0, 54.0},
    {"2 m", 144.0, 148.0},
    {"1.25 m", 222.0, 225.0},
    {"70 cm", 420.0, 450.0},
    {"33 cm", 902.0, 928.0},
    {"23 cm", 1240.0, 1300.0},
}};

}  // namespace

std::span<const AmateurBand> amateur_bands() {
  return BANDS;
}

std::vector<AmateurBand> bands_overlapping(double from_mhz, double to_mhz) {
  std::vector<AmateurBand> found;
  if (!(from_mhz < to_mhz)) return found;
  // Strict comparisons: a band that the range meets only at one end is not
  // overlapped.
  for (const AmateurBand& band : BANDS) {
    if (band.low_mhz < to_mhz && from_mhz < band.high_mhz) found.push_back(band);
  }
  return found;
}

}  // namespace gamma_match::tune
