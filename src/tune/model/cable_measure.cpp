#include "gamma_match/tune/model/cable_measure.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double DB_PER_NEPER = 20.0 / std::numbers::ln10;
constexpr double LOWEST_VF = 0.3;
constexpr double HIGHEST_VF = 1.0;

}  // namespace

CableMeasurement measure_cable(const AntennaTable& open, const AntennaTable& shorted,
                               double length_m, double at_mhz) {
  CableMeasurement m;
  m.loss_mhz = at_mhz;
  std::vector<double> mhz;
  std::vector<double> alpha_l;
  std::vector<double> beta_l;  // principal, then unwrapped
  double z0_sum = 0.0;
  for (const AntennaPoint& p : open.points()) {
    if (shorted.points().empty() || !shorted.covers(p.frequency_mhz, p.frequency_mhz)) continue;
    const std::complex<double> zoc = p.impedance;
    const std::complex<double> zsc = shorted.at(p.frequency_mhz);
    std::complex<double> z0 = std::sqrt(zoc * zsc);
    if (z0.real() < 0.0) z0 = -z0;
    const std::complex<double> gamma_l = std::atanh(zsc / z0);
    if (!std::isfinite(gamma_l.real()) || !std::isfinite(gamma_l.imag()) ||
        !std::isfinite(z0.real())) {
      continue;
    }
    mhz.push_back(p.frequency_mhz);
    alpha_l.push_back(gamma_l.real());
    beta_l.push_back(gamma_l.imag());
    z0_sum += z0.real();
  }
  if (mhz.size() < 2) {
    m.error = "the open and the shorted sweep share fewer than two frequencies";
    return m;
  }
  for (std::size_t i = 1; i < beta_l.size(); ++i) {
    while (beta_l[i] - beta_l[i - 1] > std::numbers::pi / 2) beta_l[i] -= std::numbers::pi;
    while (beta_l[i] - beta_l[i - 1] < -std::numbers::pi / 2) beta_l[i] += std::numbers::pi;
  }
  // beta l / f of a line, in radians per MHz, for the velocity factor vf.
  const auto per_mhz = [length_m](double vf) {
    return 2.0 * std::numbers::pi * length_m * 1e6 / (SPEED_OF_LIGHT_M_S * vf);
  };
  const double f0 = mhz.front();
  const int most = static_cast<int>(std::ceil(per_mhz(LOWEST_VF) * f0 / std::numbers::pi)) + 1;
  double best_spread = std::numeric_limits<double>::infinity();
  double best_ratio = 0.0;
  for (int n = -1; n <= most; ++n) {
    const double shift = n * std::numbers::pi;
    double sum = 0.0;
    double sum2 = 0.0;
    for (std::size_t i = 0; i < mhz.size(); ++i) {
      const double ratio = (beta_l[i] + shift) / mhz[i];
      sum += ratio;
      sum2 += ratio * ratio;
    }
    const double mean = sum / static_cast<double>(mhz.size());
    if (!(mean >= per_mhz(HIGHEST_VF) * (1.0 - 1e-6) && mean <= per_mhz(LOWEST_VF))) continue;
    const double spread =
        std::sqrt(std::max(0.0, sum2 / static_cast<double>(mhz.size()) - mean * mean)) / mean;
    if (spread < best_spread) {
      best_spread = spread;
      best_ratio = mean;
    }
  }
  if (best_ratio == 0.0) {
    m.error = format_text(
        "no velocity factor from %.1f to %.1f explains the open and the shorted sweep with "
        "--cable-length %s m: is the length right, and the far end open and then shorted?",
        LOWEST_VF, HIGHEST_VF, shortest(length_m).c_str());
    return m;
  }
  m.velocity_factor = per_mhz(1.0) / best_ratio;
  double loss = 0.0;
  for (std::size_t i = 0; i < mhz.size(); ++i) {
    loss += alpha_l[i] * DB_PER_NEPER * std::sqrt(at_mhz / mhz[i]);
  }
  m.loss_db_per_100m = loss / static_cast<double>(mhz.size()) * 100.0 / length_m;
  m.impedance = z0_sum / static_cast<double>(mhz.size());
  m.from_mhz = mhz.front();
  m.to_mhz = mhz.back();
  m.points = mhz.size();
  if (!(m.loss_db_per_100m >= -1e-6) || !(m.impedance > 0.0)) {
    m.error = format_text(
        "the open and the shorted sweep give a line of %.2f ohms and %.3f dB/100 m, which no "
        "cable is: were they taken in the right order (open first)?",
        m.impedance, m.loss_db_per_100m);
  }
  return m;
}

}  // namespace gamma_match::tune
