// The lowest SWR of a sweep and its SWR bandwidths, found on the SWR as a
// function of frequency rather than on the grid alone, so that a coarse
// step finds what a fine one finds.
//
// The SWR may come from the model at any frequency or from a file's
// interpolated impedance; either way it is a function the search can call
// between the grid points. The lowest SWR is refined by golden-section
// search between the neighbours of the lowest grid point; each band edge by
// bisection between the last frequency inside the band and the first grid
// point outside it. A band whose dip lies between two grid points that are
// both above the limit is found from the refined minimum. Every search is
// bounded by a fixed number of steps. A NaN SWR counts as outside every
// band and is never the lowest.
#pragma once

#include <functional>
#include <vector>

#include "gamma_match/tune/sweep/sweep.h"

namespace gamma_match::tune {

inline constexpr double SWR_LIMIT_2 = 2.0;
inline constexpr double SWR_LIMIT_1_5 = 1.5;

struct SwrMinimum {
  bool found = false;  // false when no grid point has a defined SWR
  double frequency_mhz = 0.0;
  double swr = 0.0;
};

// The lowest SWR between the grid's ends: the lowest grid point, refined
// between its neighbours (never beyond the grid's ends, never above the
// grid point's own SWR). grid is increasing.
SwrMinimum find_swr_minimum(const std::function<double(double)>& swr_at,
                            const std::vector<double>& grid);

struct SwrBand {
  double limit = 0.0;
  bool found = false;      // false when no frequency of the sweep meets the limit
  double low_mhz = 0.0;    // lower edge
  double high_mhz = 0.0;   // upper edge
  bool low_open = false;   // the SWR still meets the limit at the sweep's lower end
  bool high_open = false;  // ... at its upper end
  double width_mhz() const { return high_mhz - low_mhz; }
};

// The band is the one around `anchor_mhz` (the design frequency) when the
// SWR meets the limit there and the anchor lies inside the grid; otherwise
// the one around the refined minimum, when that meets the limit. grid is
// increasing.
SwrBand find_swr_band(const std::function<double(double)>& swr_at, const std::vector<double>& grid,
                      double anchor_mhz, double limit);

}  // namespace gamma_match::tune
