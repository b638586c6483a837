// The rod length and capacitor that NEC says match the line.
//
// NEC's input resistance depends on the rod length alone (the series
// capacitor adds only reactance on the source segment), so the rod is found
// on the resistance, in phases: a bracket round of three rods around the
// model's answer; then rounds of one run per answer at the estimate that
// interpolation within the bracket (or the secant beyond it) gives, each
// run carrying the capacitor for NEC's reactance there, until the estimate
// stays where one of its runs was made (the latest, else an earlier one),
// which is then the answer and its verification; and the modelling
// variants, started with the first of those rounds and left to run beside
// the rounds after it (no round waits on them), give the spread.
//
// With the capacitor inside the rod its load moves the resistance too:
// each run then also solves the structure from the load's segment, and
// the two-port between feed and load gives the load that would bring the
// input to the target's resistance; the search finds the rod at which that
// load is a pure reactance, the capacitor's, in the same phases.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/nec/nec_sound_run.h"
#include "gamma_match/tune/nec/nec_verify.h"

namespace gamma_match::tune::nec {

// At most this many nec2c runs for one refinement, variants included
// (unless the search has not yet run an answer at all).
inline constexpr int MAX_REFINE_RUNS = 10;

// A T's: the model's rod lies further from NEC-2's answer, and the search
// takes more rounds to reach it; so does a gamma's whose first round of
// rods lies all on one side of the answer (at VHF, where the segments are
// a few radii long, the model's rod can be 30 % from NEC-2's).
inline constexpr int MAX_T_MATCH_REFINE_RUNS = 16;

// The run budget of the request's match.
int refine_run_budget(const DeckRequest& request);

// The search stops once the next estimate lies this close to the rod of
// the last run, in wavelengths (about 0.004 in at 14 MHz).
inline constexpr double LENGTH_TOLERANCE_WAVELENGTHS = 5e-6;

// And once the capacitor for NEC's reactance there moves by no more than
// this, in pF: half the last printed digit.
inline constexpr double CAPACITOR_TOLERANCE_PF = 0.005;

inline constexpr double SHORTEST_ROD_WAVELENGTHS = 0.01;
inline constexpr double LONGEST_ROD_WAVELENGTHS = 0.12;

struct RefineOptions {
  double line_impedance = 50.0;
  // Where the search looks first: the model's rod length, when it has one.
  std::optional<double> start_length;
  bool variants = true;  // estimate the answer for the other modelling variants
  // Called after each nec2c run with the runs done and the most there can
  // be; one call at a time, from the thread that ran it.
  std::function<void(int done, int most)> progress;
};

struct RefinedMatch {
  double rod_length = 0.0;
  double capacitance_pf = 0.0;
  MatchCheck check;  // the verification run of this rod and capacitor
};

// The answer another modelling variant gives, from one run of it at the
// baseline's answer and the baseline's slope there.
struct VariantAnswer {
  std::string name;
  double rod_length = 0.0;
  double capacitance_pf = 0.0;
  double corrected_rod_length = NAN;
  double corrected_capacitance_pf = NAN;
};

// A modelling variant whose deck could not be built, and why.
struct UncutVariant {
  std::string name;
  std::string reason;  // "its deck cannot be cut: " and the deck's refusal, or the like
};

struct Spread {
  double rod_length = 0.0;  // the largest departure of a variant from the answer
  double capacitance_pf = 0.0;
};

struct Refinement {
  RefinedMatch raw;                       // NEC's input resistance equal to the line's
  std::optional<RefinedMatch> corrected;  // R x AGT equal to it (free space only)
  std::vector<VariantAnswer> variants;
  std::vector<UncutVariant> not_cut;  // left out of the spread
  Spread raw_spread;
  Spread corrected_spread;
  int runs = 0;
  // False when the run budget was spent before the bracket closed to
  // LENGTH_TOLERANCE_WAVELENGTHS: the answer is then no answer.
  bool closed = true;
  // What the refinement's own check contradicts (nec_refine_check.h);
  // empty when its answer holds.
  std::string miss;
  // Where the segments are under NEAR_LIMIT_SEGMENT_RATIO radii: the
  // answer of the convergence check's coarser segmentation
  // (convergence_variant), run beside the variants and left out of the
  // spread.
  std::optional<VariantAnswer> convergence;
  // The kernel of the answer's runs: the extended one's solutions, where
  // the deck takes it, stop the search when one is unsound (or, for a
  // deck of wires of more than one radius, far from the plain kernel's at
  // the first rod), and the search begins again with the plain kernel.
  KernelNote kernel;
};

// The modelling variants other than the request's own whose decks can be
// cut for the request (its rod as given), and those that cannot, with why.
struct CutVariants {
  std::vector<ModelVariant> cut;
  std::vector<UncutVariant> not_cut;
};

CutVariants cut_variants(const DeckRequest& baseline);

// The segmentation that checks the answer's convergence near the
// thin-wire model's limits: segments of S/2, half as long again as the
// baseline's S/3, or as long as the wires' radii allow.
ModelVariant convergence_variant();

// Refines the match of the request's element and rod (its rod length and
// capacitor are ignored) at the request's first frequency. NoMatch when no
// rod length in the search range brings NEC's input resistance to the line,
// or when NEC's reactance there is capacitive, which no series capacitor
// cancels; the errors of the runs as they come.
NecOutcome<Refinement> refine_match(const NecRunner& runner, const DeckRequest& request,
                                    const RefineOptions& options);

// The decks of that refinement's first round (the kernel's probe where the
// deck takes one, else the bracket of rods), which wait on nothing: for a
// caller to run ahead beside its own runs. None where the search would
// not begin.
std::vector<std::string> refine_first_decks(const DeckRequest& request,
                                            const RefineOptions& options);

}  // namespace gamma_match::tune::nec
