// The antenna's feed-point impedance across a band, from measured or
// simulated points.
#pragma once

#include <string>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

struct AntennaPoint {
  double frequency_mhz = 0.0;
  Impedance impedance;
};

// Points in strictly increasing, finite frequency with finite impedances.
// Between two points R and X are interpolated linearly and separately, and
// the result stays between the two points' values (so it is finite too).
class AntennaTable {
 public:
  AntennaTable() = default;
  explicit AntennaTable(std::vector<AntennaPoint> points) : points_(std::move(points)) {}

  const std::vector<AntennaPoint>& points() const { return points_; }
  double first_mhz() const { return points_.front().frequency_mhz; }
  double last_mhz() const { return points_.back().frequency_mhz; }

  // True when [from, to] lies inside the table's range. A hair of slack
  // admits band edges that the file's unit conversion moved by a few units
  // in the last place (0.0135 GHz is not exactly 13.5 MHz).
  bool covers(double from_mhz, double to_mhz) const;

  // The impedance at f MHz; outside the range, the nearest end's value.
  Impedance at(double frequency_mhz) const;

 private:
  std::vector<AntennaPoint> points_;
};

// The outcome of reading an antenna file: a table, or a message that names
// the line at fault ("line 7: ...") or the file as a whole; and warnings
// about lines that were read but look wrong or were skipped.
struct AntennaLoad {
  AntennaTable table;
  std::string error;  // empty when the file was read
  std::vector<std::string> warnings;
  bool ok() const { return error.empty(); }
};

// The load of a file whose rows were all read: its table, or the complaint
// that it held no frequency point.
AntennaLoad loaded_table(std::vector<AntennaPoint> points);

}  // namespace gamma_match::tune
