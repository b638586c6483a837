// SWR bandwidths: the stretch of the sweep around the design frequency in
// which the SWR stays at or below a limit, with edges found by bisection on
// the model between the grid points that straddle them.
#pragma once

#include <functional>
#include <vector>

#include "sweep.h"

namespace gamma_match::tune {

inline constexpr double SWR_LIMIT_2 = 2.0;
inline constexpr double SWR_LIMIT_1_5 = 1.5;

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
// the one around the grid point of lowest SWR. grid is increasing.
SwrBand find_swr_band(const std::function<double(double)>& swr_at, const std::vector<double>& grid,
                      double anchor_mhz, double limit);

}  // namespace gamma_match::tune
