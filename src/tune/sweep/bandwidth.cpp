#include "gamma_match/tune/sweep/bandwidth.h"

#include <cmath>

namespace gamma_match::tune {

namespace {

constexpr int BISECTIONS = 60;
// Each golden-section step keeps 0.618 of the bracket: 200 steps take any
// bracket a double can hold below a double's resolution.
constexpr int GOLDEN_SECTION_STEPS = 200;
constexpr double INVERSE_GOLDEN_RATIO = 0.6180339887498949;
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

using SwrFunction = std::function<double(double)>;

// Written so that a NaN SWR counts as outside the band.
bool meets(double swr, double limit) {
  return swr <= limit;
}

// An SWR for comparing: NaN is worse than any SWR, infinity included.
bool lower(double a, double b) {
  if (std::isnan(a)) return false;
  return std::isnan(b) || a < b;
}

std::vector<double> sample(const SwrFunction& swr_at, const std::vector<double>& grid) {
  std::vector<double> swr(grid.size());
  for (std::size_t i = 0; i < grid.size(); ++i) swr[i] = swr_at(grid[i]);
  return swr;
}

std::size_t lowest_index(const std::vector<double>& swr) {
  std::size_t best = NONE;
  for (std::size_t i = 0; i < swr.size(); ++i) {
    if (!std::isnan(swr[i]) && (best == NONE || swr[i] < swr[best])) best = i;
  }
  return best;
}

// The lowest grid point refined between its neighbours. The grid point's
// neighbours are no lower than it, so the bracket holds a minimum; should
// the curve have more than one dip there, the search may find the shallower,
// and the grid point itself is then kept.
SwrMinimum refine_minimum(const SwrFunction& swr_at, const std::vector<double>& grid,
                          const std::vector<double>& swr) {
  SwrMinimum minimum;
  const std::size_t k = lowest_index(swr);
  if (k == NONE) return minimum;
  minimum = {true, grid[k], swr[k]};
  double lo = grid[k > 0 ? k - 1 : k];
  double hi = grid[k + 1 < grid.size() ? k + 1 : k];
  double x1 = hi - INVERSE_GOLDEN_RATIO * (hi - lo);
  double x2 = lo + INVERSE_GOLDEN_RATIO * (hi - lo);
  double f1 = swr_at(x1);
  double f2 = swr_at(x2);
  // Stops when the two probes meet or cross: the bracket has then reached
  // a double's resolution.
  for (int step = 0; step < GOLDEN_SECTION_STEPS && x1 < x2; ++step) {
    if (!lower(f2, f1)) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - INVERSE_GOLDEN_RATIO * (hi - lo);
      f1 = swr_at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + INVERSE_GOLDEN_RATIO * (hi - lo);
      f2 = swr_at(x2);
    }
  }
  if (lower(f1, minimum.swr)) minimum = {true, x1, f1};
  if (lower(f2, minimum.swr)) minimum = {true, x2, f2};
  return minimum;
}

// The crossing between inside (meets the limit) and outside, by bisection:
// 60 halvings take any grid step below a double's resolution.
double bisect(const SwrFunction& swr_at, double inside, double outside, double limit) {
  for (int i = 0; i < BISECTIONS; ++i) {
    const double middle = inside + (outside - inside) / 2;
    if (middle == inside || middle == outside) break;
    (meets(swr_at(middle), limit) ? inside : outside) = middle;
  }
  return inside + (outside - inside) / 2;
}

}  // namespace

SwrMinimum find_swr_minimum(const SwrFunction& swr_at, const std::vector<double>& grid) {
  return refine_minimum(swr_at, grid, sample(swr_at, grid));
}

SwrBand find_swr_band(const SwrFunction& swr_at, const std::vector<double>& grid, double anchor_mhz,
                      double limit) {
  SwrBand band;
  band.limit = limit;
  if (grid.empty()) return band;
  const std::vector<double> swr = sample(swr_at, grid);

  double start = anchor_mhz;
  const bool anchored =
      anchor_mhz >= grid.front() && anchor_mhz <= grid.back() && meets(swr_at(anchor_mhz), limit);
  if (!anchored) {
    const SwrMinimum minimum = refine_minimum(swr_at, grid, swr);
    if (!minimum.found || !meets(minimum.swr, limit)) return band;
    start = minimum.frequency_mhz;
  }
  band.found = true;

  // Upward from start: the first grid point above it that fails the limit.
  double inside = start;
  std::size_t i = 0;
  while (i < grid.size() && grid[i] <= start) ++i;
  for (; i < grid.size() && meets(swr[i], limit); ++i) inside = grid[i];
  if (i == grid.size()) {
    band.high_mhz = grid.back();
    band.high_open = true;
  } else {
    band.high_mhz = bisect(swr_at, inside, grid[i], limit);
  }

  // Downward from start: j is one past the grid point looked at, so that
  // the walk can stop at the grid's first point.
  inside = start;
  std::size_t j = grid.size();
  while (j > 0 && grid[j - 1] >= start) --j;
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
