#include "gamma_match/tune/pictures/plot_ticks.h"

#include <algorithm>
#include <cmath>

namespace gamma_match::tune {

Ticks ticks_across(double low, double high, int about) {
  Ticks ticks;
  const double raw = (high - low) / about;
  if (!(raw > 0.0 && std::isfinite(raw) && std::isfinite(low))) return ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (const double factor : {5.0, 2.0, 1.0}) {
    if (factor * power >= raw) step = factor * power;
  }
  const double first = std::ceil(low / step - 1e-9) * step;
  const double count = std::floor((high - first) / step + 1e-9) + 1;
  if (!(step > 0.0 && count >= 1 && count <= MAX_TICKS)) return ticks;
  // log10 of a finite positive step is finite, and the clamp keeps the
  // conversion to int inside the range of printf's precision.
  const double decimals = std::clamp(-std::floor(std::log10(step) + 1e-9), 0.0, 17.0);
  ticks.first = first;
  ticks.step = step;
  ticks.count = static_cast<int>(count);
  ticks.decimals = static_cast<int>(decimals);
  return ticks;
}

}  // namespace gamma_match::tune
