#include "gamma_match/tune/sweep/tuning_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gamma_match::tune {

namespace {

std::vector<double> axis(double a, double b, double least_fraction) {
  const double low = std::min(a, b);
  const double high = std::max(a, b);
  const double middle = (low + high) / 2.0;
  const double half = std::max(high - low, least_fraction * middle);
  const double from = std::max(middle - half, 0.1 * low);
  const double to = middle + half;
  std::vector<double> values;
  for (int i = 0; i < TUNING_CHART_POINTS; ++i) {
    values.push_back(from + (to - from) * i / (TUNING_CHART_POINTS - 1));
  }
  return values;
}

double finite_or_infinity(double swr) {
  return std::isfinite(swr) ? swr : std::numeric_limits<double>::infinity();
}

// An SWR that no contour reaches stands in for infinity in the
// interpolation.
constexpr double CEILING = 1e3;

double clamped(double swr) {
  return std::isfinite(swr) ? std::min(swr, CEILING) : CEILING;
}

}  // namespace

std::vector<std::pair<ChartPoint, ChartPoint>> tuning_contour(const TuningChart& c, double level) {
  std::vector<std::pair<ChartPoint, ChartPoint>> segments;
  const auto& rods = c.rods_in;
  const auto& caps = c.capacitances_pf;
  for (std::size_t i = 0; i + 1 < rods.size(); ++i) {
    for (std::size_t j = 0; j + 1 < caps.size(); ++j) {
      // Corners: 0 (i, j), 1 (i, j + 1), 2 (i + 1, j + 1), 3 (i + 1, j).
      const std::array<double, 4> v{clamped(c.at(i, j)), clamped(c.at(i, j + 1)),
                                    clamped(c.at(i + 1, j + 1)), clamped(c.at(i + 1, j))};
      const std::array<ChartPoint, 4> p{
          ChartPoint{caps[j], rods[i]}, ChartPoint{caps[j + 1], rods[i]},
          ChartPoint{caps[j + 1], rods[i + 1]}, ChartPoint{caps[j], rods[i + 1]}};
      int mask = 0;
      for (int k = 0; k < 4; ++k) {
        if (v[k] > level) mask |= 1 << k;
      }
      if (mask == 0 || mask == 15) continue;
      // The crossing on edge e, from corner e to corner e + 1.
      const auto edge = [&](int e) {
        const int a = e;
        const int b = (e + 1) % 4;
        const double t = (level - v[a]) / (v[b] - v[a]);
        return ChartPoint{p[a].capacitance_pf + t * (p[b].capacitance_pf - p[a].capacitance_pf),
                          p[a].rod_length_in + t * (p[b].rod_length_in - p[a].rod_length_in)};
      };
      std::vector<int> crossed;
      for (int e = 0; e < 4; ++e) {
        if (((mask >> e) & 1) != ((mask >> ((e + 1) % 4)) & 1)) crossed.push_back(e);
      }
      if (crossed.size() == 2) {
        segments.emplace_back(edge(crossed[0]), edge(crossed[1]));
      } else if (crossed.size() == 4) {
        // Corners 0 and 2 lie on one side, 1 and 3 on the other: the centre
        // decides which pair the contour keeps apart.
        const double centre = (v[0] + v[1] + v[2] + v[3]) / 4.0;
        if ((centre > level) == ((mask & 1) != 0)) {
          segments.emplace_back(edge(0), edge(1));
          segments.emplace_back(edge(2), edge(3));
        } else {
          segments.emplace_back(edge(3), edge(0));
          segments.emplace_back(edge(1), edge(2));
        }
      }
    }
  }
  return segments;
}

TuningChart tuning_chart(const std::function<double(const BuiltMatch&)>& swr_of,
                         const BuiltMatch& build, const BuiltMatch& best) {
  TuningChart c;
  c.build = build;
  c.best = best;
  c.build_swr = finite_or_infinity(swr_of(build));
  c.best_swr = finite_or_infinity(swr_of(best));
  c.rods_in = axis(build.rod_length_in, best.rod_length_in, 0.10);
  c.capacitances_pf = axis(build.capacitance_pf, best.capacitance_pf, 0.15);
  c.swr.reserve(c.rods_in.size() * c.capacitances_pf.size());
  for (const double rod : c.rods_in) {
    for (const double pf : c.capacitances_pf) {
      c.swr.push_back(finite_or_infinity(swr_of(BuiltMatch{rod, pf})));
    }
  }
  for (std::size_t j = 0; j < c.capacitances_pf.size(); j += TUNING_TABLE_EVERY) {
    c.table.capacitances_pf.push_back(c.capacitances_pf[j]);
  }
  for (std::size_t k = 0; k < c.rods_in.size(); k += TUNING_TABLE_EVERY) {
    const std::size_t i = c.rods_in.size() - 1 - k;
    c.table.rods_in.push_back(c.rods_in[i]);
    std::vector<double>& row = c.table.swr.emplace_back();
    for (std::size_t j = 0; j < c.capacitances_pf.size(); j += TUNING_TABLE_EVERY) {
      row.push_back(c.at(i, j));
    }
  }
  return c;
}

}  // namespace gamma_match::tune
