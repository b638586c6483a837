// Whether a refinement's answer is one: the refinement's own verification
// run must bear it out, apart from how the search found it. An answer whose
// check contradicts it is reported as a miss, never as an answer.
#pragma once

#include <string>

#include "gamma_match/tune/nec/nec_refine.h"

namespace gamma_match::tune::nec {

// The raw answer's verification must show the line matched to within this
// SWR; the answer is interpolated within a bracket of 1e-4 wavelength, so a
// real match verifies far closer.
inline constexpr double MAX_VERIFIED_SWR = 1.1;

// What of the refinement misses, in the user's terms with what to try, or
// an empty text when its answer holds: the raw answer's verification above
// MAX_VERIFIED_SWR, an average gain test outside the plausible range where
// it applies, or the run budget spent before the search closed.
std::string refinement_miss(const Refinement& refinement, double line_impedance);

// The warning a check of the match as built earns when its average gain
// test applies and lies outside the plausible range, as the refinement's
// would be refused; empty otherwise.
std::string agt_warning(const MatchCheck& check);

}  // namespace gamma_match::tune::nec
