#include "gamma_match/tune/model/build_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gamma_match/tune/model/model_inverse.h"

namespace gamma_match::tune {

namespace {

constexpr int SCAN_STEPS = 200;
constexpr int GOLDEN_STEPS = 60;

bool same_build(const BuiltMatch& a, const BuiltMatch& b) {
  return a.rod_length_in == b.rod_length_in && a.capacitance_pf == b.capacitance_pf;
}

}  // namespace

LineGeometry geometry_at_spacing(const engine::DesignInputs& inputs, double spacing) {
  engine::DesignInputs at = inputs;
  at.rod_spacing = static_cast<float>(spacing);
  const engine::GammaSection section =
      engine::compute_gamma_section(at, engine::compute_wave_quantities(at.frequency_mhz));
  return {section.section_impedance.re, section.step_up};
}

double build_disagreement(const engine::DesignInputs& inputs,
                          const std::vector<BuildReadings>& builds, double spacing) {
  if (builds.size() < 2 || builds.front().readings.points().empty()) return 0.0;
  const LineGeometry geometry = geometry_at_spacing(inputs, spacing);
  double sum = 0.0;
  std::size_t terms = 0;
  std::vector<Impedance> antennas(builds.size());
  for (const AntennaPoint& p : builds.front().readings.points()) {
    const double f = p.frequency_mhz;
    const bool covered = std::all_of(builds.begin(), builds.end(), [f](const BuildReadings& b) {
      return !b.readings.points().empty() && b.readings.covers(f, f);
    });
    if (!covered) continue;
    Impedance mean = 0.0;
    for (std::size_t i = 0; i < builds.size(); ++i) {
      const AntennaInference inferred =
          infer_antenna(geometry, builds[i].build, f, builds[i].readings.at(f));
      if (!inferred.ok()) return std::numeric_limits<double>::infinity();
      antennas[i] = inferred.antenna;
      mean += inferred.antenna;
    }
    mean /= static_cast<double>(builds.size());
    for (const Impedance& z : antennas) {
      sum += std::norm(z - mean);
      ++terms;
    }
  }
  return terms == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(terms));
}

SpacingFit fit_spacing(const engine::DesignInputs& inputs,
                       const std::vector<BuildReadings>& builds) {
  SpacingFit fit;
  fit.typed_spacing = inputs.rod_spacing;
  fit.fitted_spacing = fit.typed_spacing;
  std::vector<BuildReadings> distinct;
  for (const BuildReadings& b : builds) {
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&b](const BuildReadings& d) {
      return same_build(d.build, b.build);
    });
    if (!seen) distinct.push_back(b);
  }
  fit.builds = distinct.size();
  if (distinct.size() < 2) return fit;
  const auto spread = [&](double s) {
    const double d = build_disagreement(inputs, distinct, s);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
  };
  fit.typed_disagreement_ohm = spread(fit.typed_spacing);
  // Log-spaced scan for the best region, then golden-section search in it.
  const double bound =
      1.001 * engine::half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
  const double low = std::max(bound, 0.5 * fit.typed_spacing);
  const double high = 2.0 * fit.typed_spacing;
  const double ratio = std::pow(high / low, 1.0 / SCAN_STEPS);
  int best = 0;
  double best_spread = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= SCAN_STEPS; ++i) {
    const double d = spread(low * std::pow(ratio, i));
    if (d < best_spread) {
      best_spread = d;
      best = i;
    }
  }
  if (!std::isfinite(best_spread)) return fit;
  double a = low * std::pow(ratio, std::max(0, best - 1));
  double b = low * std::pow(ratio, std::min(SCAN_STEPS, best + 1));
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = b - golden * (b - a);
  double d = a + golden * (b - a);
  double fc = spread(c);
  double fd = spread(d);
  for (int i = 0; i < GOLDEN_STEPS; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = spread(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = spread(d);
    }
  }
  const double s = (a + b) / 2.0;
  const double at_s = spread(s);
  fit.fitted_spacing = at_s <= best_spread ? s : low * std::pow(ratio, best);
  fit.residual_ohm = std::min(at_s, best_spread);
  fit.used = fit.typed_disagreement_ohm > 2.0 * fit.residual_ohm &&
             fit.typed_disagreement_ohm > FIT_SCATTER_FLOOR_OHM;
  if (!fit.used) {
    fit.fitted_spacing = fit.typed_spacing;
    fit.residual_ohm = fit.typed_disagreement_ohm;
  }
  return fit;
}

}  // namespace gamma_match::tune
