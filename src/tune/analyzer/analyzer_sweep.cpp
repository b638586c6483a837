#include "gamma_match/tune/analyzer/analyzer_sweep.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

#include "gamma_match/tune/files/touchstone.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr std::size_t BAND_POINTS = 101;
constexpr double BAND_HALF_WIDTH = 0.05;
// |S11| may reach 1 by rounding alone; past it the device is not
// calibrated at the cable's end (a passive load reflects at most all).
constexpr double ABOVE_ONE_SLACK = 1e-9;

std::uint64_t hertz(double mhz) {
  return static_cast<std::uint64_t>(std::llround(mhz * 1e6));
}

std::string mhz_text(std::uint64_t hz) {
  return shortest(static_cast<double>(hz) / 1e6) + " MHz";
}

std::string range_text(const DeviceSweep& sweep) {
  return format_text("the device sweep of %zu points from %s to %s", sweep.points,
                     mhz_text(sweep.start_hz).c_str(), mhz_text(sweep.stop_hz).c_str());
}

// A device sweep's points, checked: as many as asked, in increasing
// frequency within the sweep (a step's slack either side), and S11 a
// reflection a passive load can give.
bool check_points(const std::string& device, const DeviceSweep& sweep,
                  const std::vector<ReflectionPoint>& points, std::uint64_t after_hz,
                  std::string& error) {
  if (points.size() != sweep.points) {
    error = format_text("%s gave %zu points for %s", device.c_str(), points.size(),
                        range_text(sweep).c_str());
    return false;
  }
  const std::uint64_t span = sweep.stop_hz - sweep.start_hz;
  const std::uint64_t slack = sweep.points > 1 ? span / (sweep.points - 1) : 0;
  std::uint64_t previous = after_hz;
  for (const ReflectionPoint& p : points) {
    const std::string line = p.frequency_text + ' ' + p.re_text + ' ' + p.im_text;
    const bool repeated = previous != 0 && p.frequency_hz <= previous;
    if (p.frequency_hz + slack < sweep.start_hz || p.frequency_hz > sweep.stop_hz + slack ||
        repeated) {
      error = device + " gave the frequency " + mhz_text(p.frequency_hz) + " (\"" +
              quoted_excerpt(line, 60) + "\") in " + range_text(sweep) +
              (repeated ? ", not above the one before" : ", outside it");
      return false;
    }
    previous = p.frequency_hz;
    const double magnitude = std::abs(std::complex<double>(p.re, p.im));
    if (!std::isfinite(magnitude) || magnitude > 1.0 + ABOVE_ONE_SLACK) {
      error = device + " gave |S11| " + format_text("%.6g", magnitude) + " at " +
              mhz_text(p.frequency_hz) + " (\"" + quoted_excerpt(line, 60) +
              "\"), above 1: an antenna reflects at most all; calibrate the analyzer at the "
              "end of its cable (open, short, load) and sweep again";
      return false;
    }
  }
  return true;
}

}  // namespace

AnalyzerBand band_of_grid(double from_mhz, double to_mhz, double step_mhz) {
  // The grid's own step, on to the first of its frequencies at or past TO,
  // the ends outwards to the hertz: the sweep covers the grid.
  AnalyzerBand band;
  band.points = static_cast<std::size_t>(std::ceil((to_mhz - from_mhz) / step_mhz - 1e-9)) + 1;
  band.start_hz = static_cast<std::uint64_t>(std::floor(from_mhz * 1e6));
  band.stop_hz = static_cast<std::uint64_t>(
      std::ceil((from_mhz + static_cast<double>(band.points - 1) * step_mhz) * 1e6));
  return band;
}

AnalyzerBand band_around(double frequency_mhz) {
  return {hertz(frequency_mhz * (1.0 - BAND_HALF_WIDTH)),
          hertz(frequency_mhz * (1.0 + BAND_HALF_WIDTH)), BAND_POINTS};
}

std::vector<DeviceSweep> device_sweeps(const AnalyzerBand& band, std::size_t max_points) {
  std::vector<DeviceSweep> sweeps;
  if (band.points == 0) return sweeps;
  const std::size_t count = (band.points + max_points - 1) / max_points;
  const double step = band.points > 1 ? static_cast<double>(band.stop_hz - band.start_hz) /
                                            static_cast<double>(band.points - 1)
                                      : 0.0;
  const auto at = [&](std::size_t i) {
    return band.start_hz + static_cast<std::uint64_t>(std::llround(step * static_cast<double>(i)));
  };
  std::size_t first = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t size = (band.points - first) / (count - k);
    sweeps.push_back({at(first), at(first + size - 1), size});
    first += size;
  }
  return sweeps;
}

BandReading::BandReading(std::string device, const AnalyzerBand& band, std::size_t max_points,
                         const std::vector<std::string>& heading)
    : device_(std::move(device)),
      sweeps_(device_sweeps(band, std::max<std::size_t>(2, max_points))) {
  for (const std::string& line : heading) record_ += "! " + line + '\n';
  record_ += "# Hz S RI R 50\n";
}

bool BandReading::add(const std::vector<ReflectionPoint>& points, std::string& error) {
  if (complete()) {
    error = device_ + " gave a device sweep more than the band has";
    return false;
  }
  if (!check_points(device_, sweeps_[taken_], points, last_hz_, error)) return false;
  for (const ReflectionPoint& p : points) {
    record_ += p.frequency_text + ' ' + p.re_text + ' ' + p.im_text + '\n';
  }
  last_hz_ = points.back().frequency_hz;
  ++taken_;
  return true;
}

AnalyzerReading BandReading::finish() const {
  AnalyzerReading reading;
  if (!complete()) {
    reading.load.error = device_ + ": the sweep is not whole";
    return reading;
  }
  AntennaLoad load = parse_touchstone(record_);
  if (!load.ok()) {
    reading.load.error = device_ + ": " + load.error;
    return reading;
  }
  reading.record = record_;
  reading.load = std::move(load);
  return reading;
}

AnalyzerReading take_band(Analyzer& analyzer, const std::string& device, const AnalyzerBand& band,
                          const std::vector<std::string>& heading) {
  BandReading band_reading(device, band, analyzer.max_points(), heading);
  while (!band_reading.complete()) {
    AnalyzerReading reading;
    std::vector<ReflectionPoint> points;
    AnalyzerFault fault;
    if (!analyzer.sweep(band_reading.next(), points, fault)) {
      reading.load.error = fault.message;
      reading.interrupted = fault.interrupted;
      return reading;
    }
    if (!band_reading.add(points, reading.load.error)) return reading;
  }
  return band_reading.finish();
}

}  // namespace gamma_match::tune
