#include "bandwidth.h"

#include <cmath>

namespace gamma_match::tune {

namespace {

constexpr int kBisections = 60;

// Written so that a NaN SWR counts as outside the band.
bool meets(double swr, double limit) {
  return swr <= limit;
}

// The crossing between inside (meets the limit) and outside, by bisection:
// 60 halvings take any grid step below a double's resolution.
double bisect(const std::function<double(double)>& swr_at, double inside, double outside,
              double limit) {
  for (int i = 0; i < kBisections; ++i) {
    const double middle = inside + (outside - inside) / 2;
    if (middle == inside || middle == outside) break;
    (meets(swr_at(middle), limit) ? inside : outside) = middle;
  }
  return inside + (outside - inside) / 2;
}

}  // namespace

SwrBand find_swr_band(const std::function<double(double)>& swr_at, const std::vector<double>& grid,
                      double anchor_mhz, double limit) {
  SwrBand band;
  band.limit = limit;
  if (grid.empty()) return band;

  std::vector<double> swr(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) swr[i] = swr_at(grid[i]);

  // The start of the walk: the anchor with the grid points either side of
  // it, or the best grid point.
  double start = anchor_mhz;
  std::size_t below = 0;  // last grid index at or below start
  const bool anchored =
      anchor_mhz >= grid.front() && anchor_mhz <= grid.back() && meets(swr_at(anchor_mhz), limit);
  if (anchored) {
    while (below + 1 < grid.size() && grid[below + 1] <= anchor_mhz) ++below;
  } else {
    std::size_t best = grid.size();
    for (std::size_t i = 0; i < grid.size(); ++i) {
      if (meets(swr[i], limit) && (best == grid.size() || swr[i] < swr[best])) best = i;
    }
    if (best == grid.size()) return band;
    start = grid[best];
    below = best;
  }
  band.found = true;

  // Upward: the first grid point above start that fails the limit.
  double inside = start;
  std::size_t i = below + 1;
  for (; i < grid.size() && meets(swr[i], limit); ++i) inside = grid[i];
  if (i == grid.size()) {
    band.high_mhz = grid.back();
    band.high_open = true;
  } else {
    band.high_mhz = bisect(swr_at, inside, grid[i], limit);
  }

  // Downward: the first grid point below start that fails the limit.
  inside = start;
  std::size_t j = below + 1;  // one past the candidate, so the loop can stop at 0
  if (grid[below] == start) --j;
  for (; j > 0 && meets(swr[j - 1], limit); --j) inside = grid[j - 1];
  if (j == 0) {
    band.low_mhz = grid.front();
    band.low_open = true;
  } else {
    band.low_mhz = bisect(swr_at, inside, grid[j - 1], limit);
  }
  return band;
}

}  // namespace gamma_match::tune
