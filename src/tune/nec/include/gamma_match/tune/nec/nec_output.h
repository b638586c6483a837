// What gamma_tune reads from nec2c's output file: for each frequency (and
// each further excitation of it), the input impedance at the first source
// and the average power gain; and, when the run stopped early, the error
// block nec2c wrote last.
#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune::nec {

struct NecPoint {
  double frequency_mhz = 0.0;
  std::complex<double> input;  // at the source segment, ohms
  // NEC's average power gain over the sphere: 1 for a lossless antenna in
  // free space that the model solved well. NaN when the deck asked for none
  // or nec2c could not form it. Two printed for one point are the gains of
  // two pattern grids, the second of twice the first's step: the point's
  // is their extrapolation to a fine grid, (4 G1 - G2) / 3.
  double average_gain = 0.0;
};

// The points of a complete output, in the order of its frequencies.
// ProgramFailed with nec2c's last lines when the output stops before its
// run time is printed (an error block); NoImpedance when a frequency has
// no input impedance line, or no frequency was solved.
NecOutcome<std::vector<NecPoint>> parse_nec_output(std::string_view text);

}  // namespace gamma_match::tune::nec
