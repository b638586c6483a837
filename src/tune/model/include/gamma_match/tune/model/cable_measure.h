// The feed line measured from its own end: its input impedance with the
// far end open (Zoc) and shorted (Zsc), across a band, gives the line
// whole. Zsc = Z0 tanh(gamma l) and Zoc = Z0 coth(gamma l), so
//   Z0 = sqrt(Zoc Zsc)  (the root of positive real part),
//   gamma l = atanh(Zsc / Z0) = alpha l + j beta l.
// beta l is known only to a multiple of pi from one frequency: across the
// band it is unwrapped, and the multiple taken that makes beta l most
// nearly proportional to frequency (as a line's is) with a velocity factor
// of 0.3 to 1. With the length, beta l gives the velocity factor, alpha l
// the matched loss, scaled to one frequency by the square root of
// frequency as the line model takes it.
#pragma once

#include <cstddef>
#include <string>

#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

struct CableMeasurement {
  std::string error;       // empty when the two sweeps describe a line
  double impedance = 0.0;  // ohms, the mean of Z0's real part
  double velocity_factor = 0.0;
  double loss_db_per_100m = 0.0;  // matched, at loss_mhz
  double loss_mhz = 0.0;
  double from_mhz = 0.0;  // the frequencies both sweeps cover
  double to_mhz = 0.0;
  std::size_t points = 0;
  bool ok() const { return error.empty(); }
};

// The line of length_m whose open and shorted input impedances are the
// two tables (at the open table's frequencies inside the shorted one's
// range), its loss given at at_mhz.
CableMeasurement measure_cable(const AntennaTable& open, const AntennaTable& shorted,
                               double length_m, double at_mhz);

}  // namespace gamma_match::tune
