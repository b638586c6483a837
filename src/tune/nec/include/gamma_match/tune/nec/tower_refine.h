// The strap height and capacitor that NEC-2 says match a shunt-fed tower
// to the line.
//
// As for the gamma's rod (nec_refine.h), NEC's input resistance depends on
// the strap height alone (the capacitor adds only reactance on the source
// segment), so the search shares the rod's phases (nec_length_search.h): a
// bracket round of three straps around the model's, widened and narrowed
// by a run at each estimate (the secant beyond the bracket, interpolation
// within it) until a run lies within a segment of the estimate, since the
// model's strap can be far from NEC-2's; then, the tower's segments held
// as they are there, rounds of one run at the estimate, each carrying the
// capacitor for NEC's reactance there, until the estimate stays where the
// last run was made, which is then the answer and its verification. Over ground the average gain
// holds the ground's loss, so there is no corrected answer and no variants.
// The run of a cage of twice the wires at the answer starts beside each
// run of that phase, in case the search ends there (one never taken costs
// only a core's time), and is not counted unless taken.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "gamma_match/tune/nec/tower_deck.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune::nec {

// At most this many nec2c runs for one refinement of the strap, a cage's
// run of twice its wires included.
inline constexpr int MAX_TOWER_REFINE_RUNS = 16;

// The lowest strap for the search: this far in wavelengths above the feed
// wire.
inline constexpr double LOWEST_STRAP_WAVELENGTHS = 0.01;

struct TowerRefineOptions {
  double line_impedance = 50.0;
  double start_strap_in = 0.0;         // where the search looks first: the model's strap
  LengthUnit unit = LengthUnit::Inch;  // of the lengths in messages
  // Called after each nec2c run with the runs done and the most there can
  // be, as RefineOptions::progress is.
  std::function<void(int done, int most)> progress;
};

// The answer of the tower as a cage of twice the wires, from one run of it
// at the answer and the answer's slopes there: the tower model's spread.
struct TowerSpread {
  int cage_wires = 0;
  double strap_in = 0.0;
  double capacitance_pf = 0.0;  // NaN: that cage's reactance is capacitive
};

struct TowerRefinement {
  double strap_in = 0.0;
  double capacitance_pf = 0.0;
  MatchCheck check;                   // the verification run of this strap and capacitor
  std::optional<TowerSpread> spread;  // a cage's; none for one wire
  int runs = 0;
  // False when the runs were spent before the strap settled: no answer.
  bool closed = true;
  // What the verification contradicts, in the user's terms with what to
  // try; empty when the answer holds.
  std::string miss;
};

// Refines the feed's strap and capacitor (the feed's own are ignored).
// NoMatch when no strap on the tower brings NEC's resistance to the line,
// or NEC's reactance there is capacitive; DeckRefused for a tower too short
// for the search; the errors of the runs as they come.
// The decks of the refinement's first round (its bracket of straps), for a
// caller to run ahead beside its own runs; none where the search cannot
// begin.
std::vector<std::string> tower_first_decks(const TowerModel& tower, const ShuntFeed& feed,
                                           const TowerRefineOptions& options);

NecOutcome<TowerRefinement> refine_tower(const NecRunner& runner, const TowerModel& tower,
                                         const ShuntFeed& feed, const TowerRefineOptions& options);

}  // namespace gamma_match::tune::nec
