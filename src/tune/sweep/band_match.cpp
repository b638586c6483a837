#include "gamma_match/tune/sweep/band_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gamma_match::tune {

namespace {

constexpr int EDGE_POINTS = 401;  // the grid the 2:1 band is looked for on

std::vector<double> even_grid(double from_mhz, double to_mhz, int points) {
  std::vector<double> grid;
  grid.reserve(static_cast<std::size_t>(points));
  for (int i = 0; i < points; ++i) {
    grid.push_back(i + 1 == points ? to_mhz : from_mhz + (to_mhz - from_mhz) * i / (points - 1));
  }
  return grid;
}

BandAnswer answer_of(const BandWorstCase& worst, const BuiltMatch& build, double range_from_mhz,
                     double range_to_mhz) {
  BandAnswer a;
  a.build = build;
  std::tie(a.worst_swr, a.worst_mhz) = worst.worst_and_where(build);
  const std::size_t last = worst.frequencies().size() - 1;
  a.swr_at_low_end = worst.swr(build, 0);
  a.swr_at_high_end = worst.swr(build, last);
  double lowest = std::numeric_limits<double>::infinity();
  double anchor = worst.frequencies().front();
  for (std::size_t i = 0; i <= last; ++i) {
    const double value = worst.swr(build, i);
    if (value < lowest) {
      lowest = value;
      anchor = worst.frequencies()[i];
    }
  }
  const auto swr_at = [&worst, &build](double f) { return worst.swr_off_band(build, f); };
  a.swr_2 = find_swr_band(swr_at, even_grid(range_from_mhz, range_to_mhz, EDGE_POINTS), anchor,
                          SWR_LIMIT_2);
  return a;
}

}  // namespace

BandWorstCase::BandWorstCase(const LineGeometry& geometry, double line_impedance,
                             const AntennaSource& antenna, std::vector<double> frequencies)
    : geometry_(geometry),
      line_(line_impedance),
      antenna_(antenna),
      frequencies_(std::move(frequencies)) {
  at_.reserve(frequencies_.size());
  for (const double f : frequencies_) at_.push_back(model_frequency(geometry_, f, antenna_.at(f)));
  // The band's ends first: a build's worst case lies there more often than
  // not, and the early exit of worst_unless_below comes soonest.
  if (!frequencies_.empty()) {
    order_.push_back(0);
    if (frequencies_.size() > 1) order_.push_back(frequencies_.size() - 1);
    for (std::size_t i = 1; i + 1 < frequencies_.size(); ++i) order_.push_back(i);
  }
}

double BandWorstCase::finite_or_infinity(double swr) {
  return std::isfinite(swr) ? swr : std::numeric_limits<double>::infinity();
}

double BandWorstCase::swr(const BuiltMatch& build, std::size_t i) const {
  // The rod sections of the last rod asked for: a chart's row, or a
  // search's step in the capacitor alone, reuses them.
  if (!(build.rod_length_in == sections_rod_)) {
    sections_.clear();
    for (const ModelFrequency& at : at_) {
      sections_.push_back(model_rod_section(geometry_, build.rod_length_in, at));
    }
    sections_rod_ = build.rod_length_in;
  }
  return finite_or_infinity(
      swr_against(model_input_of_section(sections_[i], build.capacitance_pf, at_[i]), line_));
}

double BandWorstCase::swr_off_band(const BuiltMatch& build, double frequency_mhz) const {
  const TunedSystem system{geometry_, build, line_, antenna_};
  return finite_or_infinity(system.swr_at(frequency_mhz));
}

std::pair<double, double> BandWorstCase::worst_and_where(const BuiltMatch& build) const {
  double highest = -1.0;
  double where = frequencies_.front();
  for (std::size_t i = 0; i < frequencies_.size(); ++i) {
    const double value = swr(build, i);
    if (value > highest) {
      highest = value;
      where = frequencies_[i];
    }
  }
  return {highest, where};
}

double BandWorstCase::worst(const BuiltMatch& build) const {
  return worst_unless_below(build, std::numeric_limits<double>::infinity());
}

double BandWorstCase::worst_unless_below(const BuiltMatch& build, double bound) const {
  // The highest of the values is the same whatever order they are taken in.
  double highest = -1.0;
  for (const std::size_t i : order_) {
    const double value = swr(build, i);
    if (value >= bound) return value;
    highest = std::max(highest, value);
  }
  return highest;
}

double worst_swr_across(const LineGeometry& geometry, double line_impedance,
                        const AntennaSource& antenna, const BuiltMatch& build,
                        const std::vector<double>& frequencies) {
  return BandWorstCase(geometry, line_impedance, antenna, frequencies).worst(build);
}

std::vector<double> band_frequencies(double from_mhz, double to_mhz) {
  return even_grid(from_mhz, to_mhz, BAND_MATCH_POINTS);
}

BandMatch match_for_band(const LineGeometry& geometry, double line_impedance,
                         const AntennaSource& antenna, const BuiltMatch& single, double from_mhz,
                         double to_mhz, double range_from_mhz, double range_to_mhz) {
  const BandWorstCase worst(geometry, line_impedance, antenna, band_frequencies(from_mhz, to_mhz));
  int evaluations = 0;
  double rod_low = single.rod_length_in * (1.0 - BAND_ROD_RANGE);
  double rod_high = single.rod_length_in * (1.0 + BAND_ROD_RANGE);
  const double log_c = std::log(single.capacitance_pf);
  double log_low = log_c - std::log(BAND_CAPACITOR_RANGE);
  double log_high = log_c + std::log(BAND_CAPACITOR_RANGE);

  BuiltMatch best = single;
  ++evaluations;
  double best_worst = worst.worst(single);
  const auto consider = [&](double rod, double log_cap) {
    rod = std::clamp(rod, rod_low, rod_high);
    log_cap = std::clamp(log_cap, log_low, log_high);
    const BuiltMatch candidate{rod, std::exp(log_cap)};
    // A candidate is taken only below the best so far: its worst case stops
    // at the first frequency that reaches that.
    ++evaluations;
    const double value = worst.worst_unless_below(candidate, best_worst);
    if (value < best_worst) {
      best_worst = value;
      best = candidate;
      return true;
    }
    return false;
  };
  for (int i = 0; i <= BAND_GRID_STEPS; ++i) {
    for (int j = 0; j <= BAND_GRID_STEPS; ++j) {
      consider(rod_low + (rod_high - rod_low) * i / BAND_GRID_STEPS,
               log_low + (log_high - log_low) * j / BAND_GRID_STEPS);
    }
  }
  const double first_rod_step = (rod_high - rod_low) / BAND_GRID_STEPS;
  const double first_log_step = (log_high - log_low) / BAND_GRID_STEPS;
  const auto compass = [&]() {
    double rod_step = first_rod_step;
    double log_step = first_log_step;
    for (int moves = 0; moves < BAND_MAX_MOVES; ++moves) {
      const double cap_step_pf = best.capacitance_pf * (std::exp(log_step) - 1.0);
      if (rod_step < BAND_STOP_IN && cap_step_pf < BAND_STOP_PF) break;
      const BuiltMatch from = best;
      bool moved = false;
      constexpr std::array<std::array<int, 2>, 8> DIRECTIONS{
          {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
      for (const auto& d : DIRECTIONS) {
        moved = consider(from.rod_length_in + d[0] * rod_step,
                         std::log(from.capacitance_pf) + d[1] * log_step) ||
                moved;
      }
      if (!moved) {
        rod_step /= 2.0;
        log_step /= 2.0;
      }
    }
  };
  compass();

  // An answer on a bound is no answer yet: the bound it lies on moves out
  // (the rod by its first half-range, or halved; the capacitor by its first
  // ratio) and the search goes on from it, until the answer lies inside or
  // the bound can go no further. The rod stays shorter than a quarter wave
  // at the band's top, where its section's reactance turns.
  const double rod_longest =
      std::min(single.rod_length_in * BAND_ROD_LIMIT, 0.25 * SPEED_OF_LIGHT_IN_PER_US / to_mhz);
  const double rod_shortest = single.rod_length_in / BAND_ROD_LIMIT;
  const double log_widest = std::log(BAND_CAPACITOR_LIMIT);
  const auto on = [](double value, double bound) {
    return std::fabs(value - bound) <= 1e-9 * std::fabs(bound);
  };
  for (int widening = 0; widening < BAND_MAX_WIDENINGS; ++widening) {
    const double log_best = std::log(best.capacitance_pf);
    bool widened = false;
    if (on(best.rod_length_in, rod_high) && rod_high < rod_longest) {
      rod_high = std::min(rod_high + single.rod_length_in * BAND_ROD_RANGE, rod_longest);
      widened = true;
    }
    if (on(best.rod_length_in, rod_low) && rod_low > rod_shortest) {
      rod_low = std::max(rod_low / 2.0, rod_shortest);
      widened = true;
    }
    if (on(log_best, log_high) && log_high < log_c + log_widest) {
      log_high = std::min(log_high + std::log(BAND_CAPACITOR_RANGE), log_c + log_widest);
      widened = true;
    }
    if (on(log_best, log_low) && log_low > log_c - log_widest) {
      log_low = std::max(log_low - std::log(BAND_CAPACITOR_RANGE), log_c - log_widest);
      widened = true;
    }
    if (!widened) break;
    compass();
  }
  const double log_best = std::log(best.capacitance_pf);
  const auto side = [&on](double value, double low, double high) {
    return on(value, high) ? BandBound::High : on(value, low) ? BandBound::Low : BandBound::Inside;
  };

  BandMatch m;
  m.from_mhz = from_mhz;
  m.to_mhz = to_mhz;
  m.single = answer_of(worst, single, range_from_mhz, range_to_mhz);
  m.band = answer_of(worst, best, range_from_mhz, range_to_mhz);
  m.evaluations = evaluations + 2;
  m.rod_bound = side(best.rod_length_in, rod_low, rod_high);
  m.capacitor_bound = side(log_best, log_low, log_high);
  m.rod_bounds_in = {rod_low, rod_high};
  m.capacitor_bounds_pf = {std::exp(log_low), std::exp(log_high)};
  const auto width = [](const SwrBand& b) { return b.found ? b.high_mhz - b.low_mhz : 0.0; };
  m.narrower_2_band = m.single.swr_2.found && width(m.band.swr_2) < width(m.single.swr_2);
  return m;
}

}  // namespace gamma_match::tune
