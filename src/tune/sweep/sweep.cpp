#include "gamma_match/tune/sweep/sweep.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double SNAPS_PER_MHZ = 1e9;  // 1 / SWEEP_RESOLUTION_MHZ

// Frequencies on the grid up to TO: a hair of slack keeps TO itself when
// (TO - FROM) / STEP lands a few units in the last place below a whole number.
double grid_intervals(const SweepRange& r) {
  return std::floor((r.to_mhz - r.from_mhz) / r.step_mhz + 1e-9);
}

}  // namespace

SweepRangeParse parse_sweep_range(std::string_view text) {
  SweepRangeParse parse;
  const auto fields = split_on(text, ':');
  if (fields.size() != 3) {
    parse.error = "expected FROM:TO:STEP in MHz";
    return parse;
  }
  const auto from = parse_number(fields[0]);
  const auto to = parse_number(fields[1]);
  const auto step = parse_number(fields[2]);
  if (!from || !to || !step) {
    parse.error = "expected FROM:TO:STEP in MHz, three numbers";
    return parse;
  }
  parse.range = {*from,
                 *to,
                 *step,
                 std::string(trim(fields[0])),
                 std::string(trim(fields[1])),
                 std::string(trim(fields[2]))};
  // A FROM or STEP below the resolution would put several grid points on
  // one millihertz (or on 0), and beyond MAX_SWEEP_MHZ the millihertz grid
  // and the model's numbers lose their meaning.
  const std::string resolution = " must be at least " + shortest(SWEEP_RESOLUTION_MHZ) +
                                 " MHz (1 mHz, the resolution of the grid)";
  if (!(*from > 0.0)) {
    parse.error = "FROM must be above 0 MHz";
  } else if (*from < SWEEP_RESOLUTION_MHZ) {
    parse.error = "FROM" + resolution;
  } else if (!(*to > *from)) {
    parse.error = "TO must be above FROM";
  } else if (*to > MAX_SWEEP_MHZ) {
    parse.error = format_text("TO must be at most %.0f MHz", MAX_SWEEP_MHZ);
  } else if (!(*step > 0.0) || *step > *to - *from) {
    parse.error = "STEP must be above 0 and at most TO - FROM";
  } else if (*step < SWEEP_RESOLUTION_MHZ) {
    parse.error = "STEP" + resolution;
  } else if (grid_intervals(parse.range) + 1 > static_cast<double>(MAX_SWEEP_POINTS)) {
    parse.error = "the sweep has more than " + std::to_string(MAX_SWEEP_POINTS) + " frequencies";
  }
  return parse;
}

namespace {

std::string typed_or_shortest(const std::string& typed, double value) {
  return typed.empty() ? shortest(value) : typed;
}

}  // namespace

std::string sweep_range_text(const SweepRange& range) {
  return typed_or_shortest(range.from_text, range.from_mhz) + " to " +
         typed_or_shortest(range.to_text, range.to_mhz) + " MHz in steps of " +
         typed_or_shortest(range.step_text, range.step_mhz) + " MHz";
}

int grid_decimals(const SweepRange& range) {
  constexpr int GRID_DECIMALS = 9;  // a millihertz in MHz
  const int decimals = std::max(typed_decimals(typed_or_shortest(range.from_text, range.from_mhz)),
                                typed_decimals(typed_or_shortest(range.step_text, range.step_mhz)));
  return std::min(decimals, GRID_DECIMALS);
}

std::string grid_frequency_text(const SweepRange& range, double frequency_mhz) {
  return fixed_text(frequency_mhz, grid_decimals(range));
}

std::vector<double> sweep_frequencies(const SweepRange& range) {
  const auto intervals = static_cast<std::size_t>(grid_intervals(range));
  std::vector<double> grid;
  grid.reserve(intervals + 1);
  for (std::size_t i = 0; i <= intervals; ++i) {
    const double f = range.from_mhz + static_cast<double>(i) * range.step_mhz;
    grid.push_back(std::round(f * SNAPS_PER_MHZ) / SNAPS_PER_MHZ);
  }
  return grid;
}

std::vector<SweepPoint> run_sweep(const TunedSystem& system, const std::vector<double>& grid) {
  std::vector<SweepPoint> points;
  points.reserve(grid.size());
  for (const double f : grid) {
    const ModelPoint model = system.at(f);
    const Impedance antenna = system.antenna.at(f);
    points.push_back(
        {f, antenna, model.input, mismatch_against(model.input, system.line_impedance).swr});
  }
  return points;
}

}  // namespace gamma_match::tune
