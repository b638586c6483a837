// A band swept by an analyzer: split into as many device sweeps as the
// device's point limit needs, every point checked, and written as the
// Touchstone file of the sweep (S11, real and imaginary, in the device's
// own digits). The table is the one that file gives when read back, so a
// sweep from the device and the file it was recorded in are one input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamma_match/tune/analyzer/analyzer.h"
#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

// The frequencies of a sweep: `points` of them, evenly from start to stop.
struct AnalyzerBand {
  std::uint64_t start_hz = 0;
  std::uint64_t stop_hz = 0;
  std::size_t points = 0;
};

// The band of a grid from from_mhz in steps of step_mhz to to_mhz: the
// grid's step, on to its first frequency at or past to_mhz, the ends taken
// outwards to the hertz so that the band covers the grid.
AnalyzerBand band_of_grid(double from_mhz, double to_mhz, double step_mhz);
// The design frequency +/- 5 %, in 101 points.
AnalyzerBand band_around(double frequency_mhz);

// The device sweeps that take the band, each of at most max_points
// (max_points at least 2), of nearly equal size, together the band's
// frequencies in order.
std::vector<DeviceSweep> device_sweeps(const AnalyzerBand& band, std::size_t max_points);

struct AnalyzerReading {
  // The Touchstone file of the sweep, with `heading` as its first comment
  // lines; empty on a fault.
  std::string record;
  // Its table and warnings; on a fault the message, naming the device and
  // what it said. No table is given from a sweep that is not whole.
  AntennaLoad load;
  bool interrupted = false;
};

// A band read from its device sweeps as they come, each checked (as many
// points as asked, in increasing frequency within it, |S11| at most 1) and
// written into the record: what take_band does over a port, for a caller
// that moves the device's bytes itself (the page).
class BandReading {
 public:
  BandReading(std::string device, const AnalyzerBand& band, std::size_t max_points,
              const std::vector<std::string>& heading);
  bool complete() const { return taken_ == sweeps_.size(); }
  // The device sweep to take next (not complete()).
  const DeviceSweep& next() const { return sweeps_[taken_]; }
  // Its points: false, with the message in error, when they are not sound;
  // then the band is not whole.
  bool add(const std::vector<ReflectionPoint>& points, std::string& error);
  // The band's record and table, once complete.
  AnalyzerReading finish() const;

 private:
  std::string device_;
  std::vector<DeviceSweep> sweeps_;
  std::size_t taken_ = 0;
  std::uint64_t last_hz_ = 0;
  std::string record_;
};

// Takes the band from the analyzer. `heading`: comment lines for the record,
// each without its "!".
AnalyzerReading take_band(Analyzer& analyzer, const std::string& device, const AnalyzerBand& band,
                          const std::vector<std::string>& heading);

}  // namespace gamma_match::tune
