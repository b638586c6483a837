// The band sweep: the built gamma match evaluated over a grid of
// frequencies, with the antenna impedance from a file or held fixed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

struct SweepRange {
  double from_mhz = 0.0;
  double to_mhz = 0.0;
  double step_mhz = 0.0;
  // The three numbers as the builder typed them, trimmed ("14.350"); empty
  // for a range that was not typed, which is then written as its doubles.
  std::string from_text;
  std::string to_text;
  std::string step_text;
};

// The grid holds at most this many frequencies.
inline constexpr std::size_t MAX_SWEEP_POINTS = 100001;
// Grid frequencies are whole millihertz: FROM and STEP are at least one.
inline constexpr double SWEEP_RESOLUTION_MHZ = 1e-9;
// The highest frequency a sweep reaches. Millihertz up to here are whole
// numbers well inside a double's exact range, and the model's wavelength
// and reactances stay finite.
inline constexpr double MAX_SWEEP_MHZ = 1e6;

struct SweepRangeParse {
  SweepRange range;
  std::string error;  // empty when the text was a valid range
  bool ok() const { return error.empty(); }
};

// "FROM:TO:STEP" in MHz: 0 < FROM < TO <= MAX_SWEEP_MHZ, 0 < STEP <= TO -
// FROM, FROM and STEP at least SWEEP_RESOLUTION_MHZ, and at most
// MAX_SWEEP_POINTS frequencies.
SweepRangeParse parse_sweep_range(std::string_view text);

// The range as the builder typed it: "14 to 14.350 MHz in steps of 0.05 MHz".
std::string sweep_range_text(const SweepRange& range);

// The decimals that tell the grid's frequencies apart: those FROM and STEP
// were typed with, at most 9 (the grid's millihertz).
int grid_decimals(const SweepRange& range);

// A frequency of the grid with grid_decimals, so that a column of them
// lines up: "14.00", "14.05", "14.10".
std::string grid_frequency_text(const SweepRange& range, double frequency_mhz);

// FROM, FROM + STEP, ... up to TO (TO itself when it lies on the grid). Each
// frequency is FROM + i * STEP snapped to a millihertz, so 13 + 3 * 0.1 is
// 13.3 and not 13.299999999999999.
std::vector<double> sweep_frequencies(const SweepRange& range);

// The antenna's impedance at each frequency: from a table, or one value
// held across the band.
class AntennaSource {
 public:
  explicit AntennaSource(Impedance held) : held_(held) {}
  explicit AntennaSource(const AntennaTable* table, Impedance held = {})
      : table_(table), held_(held) {}

  Impedance at(double frequency_mhz) const {
    return table_ != nullptr ? table_->at(frequency_mhz) : held_;
  }

 private:
  const AntennaTable* table_ = nullptr;
  Impedance held_;
};

// Everything that decides the SWR at a frequency.
struct TunedSystem {
  LineGeometry geometry;
  BuiltMatch built;
  double line_impedance = 0.0;
  AntennaSource antenna{Impedance{}};
  // An omega's shunt capacitor across the input; 0 for a gamma.
  double shunt_pf = 0.0;

  ModelPoint at(double frequency_mhz) const {
    ModelPoint point = evaluate_model(geometry, built, frequency_mhz, antenna.at(frequency_mhz));
    if (shunt_pf != 0.0) point.input = with_shunt_capacitor(point.input, frequency_mhz, shunt_pf);
    return point;
  }
  double swr_at(double frequency_mhz) const {
    return mismatch_against(at(frequency_mhz).input, line_impedance).swr;
  }
};

struct SweepPoint {
  double frequency_mhz = 0.0;
  Impedance antenna;
  Impedance input;
  double swr = 0.0;
};

// The matched antenna at one frequency as NEC-2 solved it.
struct SolvedPoint {
  double frequency_mhz = 0.0;
  Impedance input;
  double swr = 0.0;
  double average_gain = 0.0;  // NaN where NEC formed none
};

std::vector<SweepPoint> run_sweep(const TunedSystem& system, const std::vector<double>& grid);

}  // namespace gamma_match::tune
