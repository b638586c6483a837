// What NEC says of a gamma match as built: its input impedance, the SWR on
// the feed line, the average gain test, and the impedance corrected by it.
//
// The average gain test (AGT): a lossless antenna in free space radiates
// all the power it takes, so NEC's average power gain over the sphere is 1
// when it solved the model well. A value below 1 means NEC's input
// resistance is too high by that factor for the power it radiates; R x AGT
// is the usual correction. Over ground the average gain holds the ground's
// losses too and is no such test.
#pragma once

#include <string>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"
#include "gamma_match/tune/nec/nec_runner.h"

namespace gamma_match::tune::nec {

// Why NEC-2's solution of a deck is none, whatever it matches: a negative
// (or unprinted) input resistance, or, where the deck asked for the
// average gain in free space, an average gain test outside
// LOWEST_PLAUSIBLE_AGT to HIGHEST_PLAUSIBLE_AGT or none formed. Empty when
// it is sound. Names the fault without its figure.
std::string unsound_solution(const NecPoint& point, bool agt_asked);
// The same with another lowest plausible average gain test (a T's deck's).
std::string unsound_solution(const NecPoint& point, bool agt_asked, double lowest_agt);

// Two solutions of one structure, with NEC-2's extended kernel and with
// its plain one, further apart than WILD_KERNEL_DIFFERENCE of the plain
// one's input: at least one of them is no solution.
inline constexpr double WILD_KERNEL_DIFFERENCE = 0.25;
bool kernels_disagree(const NecPoint& extended, const NecPoint& plain);

struct MatchCheck {
  NecPoint nec;
  Mismatch mismatch;                  // NEC's input impedance against the line
  bool agt_applies = false;           // free space, and the gain was formed
  double corrected_resistance = 0.0;  // R x AGT; R itself where the test does not apply
  Mismatch corrected_mismatch;        // (R x AGT + jX) against the line
};

MatchCheck check_point(const NecPoint& point, double line_impedance, bool free_space);

// One run of the gamma's deck at the request's frequencies, a check per
// frequency: the verification (one frequency) and the band sweep (many, in
// one frequency card and one run).
NecOutcome<std::vector<MatchCheck>> verify_match(const NecRunner& runner,
                                                 const DeckRequest& request, double line_impedance);

// The bare element's own centre-fed impedance at the request's frequencies,
// segmented as the gamma's deck would be (gamma_segment_length), so that
// model and NEC see one element.
NecOutcome<std::vector<NecPoint>> element_impedance(const NecRunner& runner,
                                                    const DeckRequest& request);

}  // namespace gamma_match::tune::nec
