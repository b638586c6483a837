// NEC-2's solutions that can be used: where the deck takes NEC-2's
// extended thin-wire kernel and a solution comes back with a negative
// input resistance, an average gain test far from 1, or an input far from
// the same deck's with the plain kernel, the kernel has failed (it holds
// for a straight wire of one radius, and fails at junctions of wires of
// different radii, as a Yagi's driver with its gamma and thinner
// parasitic elements has): the decks are solved again with the plain
// kernel, and which kernel gave the figures is told.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"
#include "gamma_match/tune/nec/nec_runner.h"

namespace gamma_match::tune::nec {

// Which of NEC-2's kernels solved a set of decks, and why.
struct KernelNote {
  bool extended = false;  // NEC-2's extended kernel, the segments being short for their radii
  // The extended kernel's solution was none, and the plain kernel's was
  // taken: `failure` says what the extended kernel's showed.
  bool changed = false;
  std::string failure;
  double segment_ratio = 0.0;  // the match's shortest segment over its wire's radius
  bool near_limit = false;     // segment_ratio under NEAR_LIMIT_SEGMENT_RATIO
};

// The note of a deck's kernel and shortest segment, unchanged.
KernelNote kernel_note(bool extended, double segment_ratio);

// "solved with NEC-2's extended thin-wire kernel at segments of 2.11
// radii, near its limit of 2" and the like, for the reports.
std::string kernel_text(const KernelNote& note);

// Whether a report tells the kernel: where it changed, or the segments are
// near the limit.
bool kernel_worth_telling(const KernelNote& note);

// What failed of a set of decks' solutions: the first unsound one's fault
// (unsound_solution), or empty.
std::string unsound_points(const std::vector<std::vector<NecPoint>>& points, bool agt_asked,
                           double lowest_agt = LOWEST_PLAUSIBLE_AGT);

using DeckBuilder = NecOutcome<NecDeck> (*)(const DeckRequest&);

struct SoundRuns {
  std::vector<std::vector<NecPoint>> points;  // each request's, in order
  KernelNote kernel;
};

// The decks `build` makes of the requests, run side by side; where they
// take the extended kernel, a deck of wires of more than one radius whose
// segments are under NEAR_LIMIT_SEGMENT_RATIO radii also runs the first
// request with the plain kernel beside them. Where a
// solution is unsound, or the first request's two solutions disagree
// (kernels_disagree), every deck runs again with the plain kernel.
// DeckRefused, naming both kernels' faults, when the plain kernel's
// solutions are unsound too; the first error of a run as it comes.
// The decks run_sound runs first for the requests (each as built, and
// the plain kernel's twin of the first where it is asked), for a caller
// to run ahead; none where one cannot be built.
std::vector<std::string> sound_decks(const std::vector<DeckRequest>& requests,
                                     const DeckBuilder& build);

NecOutcome<SoundRuns> run_sound(const NecRunner& runner, const std::vector<DeckRequest>& requests,
                                const DeckBuilder& build,
                                const std::function<void()>& on_done = {});

}  // namespace gamma_match::tune::nec
