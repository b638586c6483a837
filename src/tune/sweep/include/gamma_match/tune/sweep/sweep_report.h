// A sweep of the match across a band as the report holds it: where the
// antenna impedance comes from, the build swept, the points of the grid and
// those refined between them, and the bands and lowest SWR found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/sweep/sweep.h"

namespace gamma_match::tune {

// Where the sweep's antenna impedance comes from.
enum class SweepAntenna {
  Held,      // held at one impedance across the band
  File,      // the --antenna file
  Readings,  // the --measured-file readings, run back through the build
  Nec,       // NEC-2's bare element at each frequency
};

struct SweepReport {
  SweepRange range;
  SweepAntenna source = SweepAntenna::Held;
  std::string antenna_path;  // the file of the antenna or of the readings; empty when held
  Impedance held;            // the impedance held across the band
  BuiltMatch built;          // the build swept
  bool corrected = false;    // the build is the correction, not the build as given
  std::vector<SweepPoint> points;
  SwrMinimum minimum;            // refined between the grid points
  std::vector<SolvedPoint> nec;  // the match as built in NEC-2, at the same frequencies
  SwrBand swr_2;
  SwrBand swr_1_5;
  // The match at the design frequency, evaluated there, when the sweep
  // reaches it.
  std::optional<SweepPoint> at_design;
  // The match at the lowest SWR and at each band edge found inside the
  // sweep, in increasing frequency: the points between the grid's that the
  // pictures' curves pass through.
  std::vector<SweepPoint> refined;
};

// The sweep's points with the refined ones and the one at the design
// frequency put in their places, for a curve that passes through its
// marks; a point on a frequency of the grid is not repeated. The sweep's
// points as they stand when their frequencies do not increase.
std::vector<SweepPoint> points_with_refined(const SweepReport& sweep);

// What the sweep's antenna impedance is, for a picture's caption: held at
// a value, from a file, behind readings or NEC-2's (saying which curve is
// which), and whether the build is the correction.
std::string antenna_caption(const SweepReport& sweep);

}  // namespace gamma_match::tune
