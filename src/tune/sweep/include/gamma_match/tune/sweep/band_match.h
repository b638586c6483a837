// The match for a band: the rod length (the strap) and the capacitor that
// give the lowest worst-case SWR across it, beside the match for one
// frequency.
//
// The worst case is the highest SWR at BAND_MATCH_POINTS frequencies evenly
// spread from the band's lower end to its upper end, both included. The
// search starts from the single-frequency match and stays within
// BAND_ROD_RANGE of its rod length and BAND_CAPACITOR_RANGE of its
// capacitor: first a grid of BAND_GRID_STEPS + 1 rod lengths (evenly
// spread) by BAND_GRID_STEPS + 1 capacitors (in even ratios), then a
// compass search from the best point of the grid or the single-frequency
// match, whichever is lower: it tries a step up and down in each of the
// two values and both together, moves to the lowest point found, and
// halves the steps when none is lower, until the rod's step is below
// BAND_STOP_IN and the capacitor's below BAND_STOP_PF, or after
// BAND_MAX_MOVES moves. An answer on a bound moves that bound out and the
// compass search goes on from it (see BAND_MAX_WIDENINGS). Its answer is never worse than the
// single-frequency match, which the search holds as a candidate
// throughout. A SWR that is not finite counts as worse than any. A
// candidate's worst case stops at the first frequency (the band's ends
// first) whose SWR reaches the lowest worst case so far, which it then
// cannot beat: the answer is the one every frequency would give.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/sweep/sweep.h"

namespace gamma_match::tune {

inline constexpr int BAND_MATCH_POINTS = 101;
inline constexpr double BAND_ROD_RANGE = 0.5;        // 0.5 to 1.5 times the rod
inline constexpr double BAND_CAPACITOR_RANGE = 2.0;  // half to twice the capacitor
inline constexpr int BAND_GRID_STEPS = 40;
inline constexpr double BAND_STOP_IN = 1e-4;
inline constexpr double BAND_STOP_PF = 1e-4;
inline constexpr int BAND_MAX_MOVES = 2000;
// An answer on a bound widens it, at most this many times, and never past
// BAND_ROD_LIMIT times or parts of the rod (nor a quarter wave), nor
// BAND_CAPACITOR_LIMIT times or parts of the capacitor.
inline constexpr int BAND_MAX_WIDENINGS = 12;
inline constexpr double BAND_ROD_LIMIT = 4.0;
inline constexpr double BAND_CAPACITOR_LIMIT = 16.0;
// The speed of light in inches per microsecond: a wavelength in inches is
// this over the frequency in MHz.
inline constexpr double SPEED_OF_LIGHT_IN_PER_US = 299.792458 / 0.0254;

// Where an answer lies against the search's bounds.
enum class BandBound { Inside, Low, High };

// One answer, on the antenna across the band.
struct BandAnswer {
  BuiltMatch build;
  double worst_swr = 0.0;  // the highest SWR across the band
  double worst_mhz = 0.0;  // where it is
  double swr_at_low_end = 0.0;
  double swr_at_high_end = 0.0;
  SwrBand swr_2;  // the 2:1 band around the band's lowest SWR, across the antenna's range
};

struct BandMatch {
  double from_mhz = 0.0;
  double to_mhz = 0.0;
  BandAnswer single;    // the match for the design frequency
  BandAnswer band;      // the lowest worst case
  int evaluations = 0;  // worst cases computed by the search
  // The band's answer against the search's bounds as they were last
  // widened: on one, a build beyond it may do better.
  BandBound rod_bound = BandBound::Inside;
  BandBound capacitor_bound = BandBound::Inside;
  std::pair<double, double> rod_bounds_in;
  std::pair<double, double> capacitor_bounds_pf;
  // The band's answer has a narrower 2:1 band than the single-frequency
  // match's (or none where that has one).
  bool narrower_2_band = false;
};

// The SWR of builds at a band's frequencies, on an antenna looked up once
// per frequency. A SWR that is not finite is infinity.
class BandWorstCase {
 public:
  BandWorstCase(const LineGeometry& geometry, double line_impedance, const AntennaSource& antenna,
                std::vector<double> frequencies);

  const std::vector<double>& frequencies() const { return frequencies_; }
  // At the i-th frequency.
  double swr(const BuiltMatch& build, std::size_t i) const;
  // At any frequency, the antenna looked up there.
  double swr_off_band(const BuiltMatch& build, double frequency_mhz) const;
  // The highest SWR, and the lowest frequency it is found at.
  std::pair<double, double> worst_and_where(const BuiltMatch& build) const;
  double worst(const BuiltMatch& build) const;
  // The highest SWR when it is below `bound`; otherwise some SWR at or
  // above it, found as soon as one is.
  double worst_unless_below(const BuiltMatch& build, double bound) const;

 private:
  static double finite_or_infinity(double swr);

  LineGeometry geometry_;
  double line_;
  AntennaSource antenna_;
  std::vector<double> frequencies_;
  std::vector<ModelFrequency> at_;
  std::vector<std::size_t> order_;  // the band's ends, then the rest
  // The rod sections at every frequency of the rod last asked for (none:
  // NaN); a copy of the object keeps its own.
  mutable double sections_rod_ = NAN;
  mutable std::vector<Impedance> sections_;
};

// The frequencies the worst case is taken at.
std::vector<double> band_frequencies(double from_mhz, double to_mhz);

// The worst case of a build across the frequencies (not finite: infinity).
double worst_swr_across(const LineGeometry& geometry, double line_impedance,
                        const AntennaSource& antenna, const BuiltMatch& build,
                        const std::vector<double>& frequencies);

// The band's match on the antenna, from the single-frequency match.
// range_mhz is the span the 2:1 band is looked for in (the antenna's own
// range, which holds the band).
BandMatch match_for_band(const LineGeometry& geometry, double line_impedance,
                         const AntennaSource& antenna, const BuiltMatch& single, double from_mhz,
                         double to_mhz, double range_from_mhz, double range_to_mhz);

}  // namespace gamma_match::tune
