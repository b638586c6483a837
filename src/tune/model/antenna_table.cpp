#include "gamma_match/tune/model/antenna_table.h"

#include <algorithm>
#include <cmath>

namespace gamma_match::tune {

namespace {

double slack(double frequency_mhz) {
  return 1e-9 * std::max(1.0, std::fabs(frequency_mhz));
}

}  // namespace

bool AntennaTable::covers(double from_mhz, double to_mhz) const {
  if (points_.empty()) return false;
  return from_mhz >= first_mhz() - slack(first_mhz()) && to_mhz <= last_mhz() + slack(last_mhz());
}

Impedance AntennaTable::at(double frequency_mhz) const {
  // Written so that a NaN frequency takes the first point instead of a
  // search that no comparison can steer.
  if (!(frequency_mhz > first_mhz())) return points_.front().impedance;
  if (!(frequency_mhz < last_mhz())) return points_.back().impedance;
  const auto above =
      std::upper_bound(points_.begin(), points_.end(), frequency_mhz,
                       [](double f, const AntennaPoint& p) { return f < p.frequency_mhz; });
  const AntennaPoint& hi = *above;
  const AntennaPoint& lo = *(above - 1);
  const double t = (frequency_mhz - lo.frequency_mhz) / (hi.frequency_mhz - lo.frequency_mhz);
  // std::lerp stays finite and between its ends where the difference of two
  // large values of opposite sign would overflow.
  return {std::lerp(lo.impedance.real(), hi.impedance.real(), t),
          std::lerp(lo.impedance.imag(), hi.impedance.imag(), t)};
}

AntennaLoad loaded_table(std::vector<AntennaPoint> points) {
  AntennaLoad load;
  if (points.empty()) {
    load.error = "no frequency points";
  } else {
    load.table = AntennaTable(std::move(points));
  }
  return load;
}

}  // namespace gamma_match::tune
