// The two capacitors of an omega match that NEC-2 says match the line,
// the strap fixed.
//
// Both capacitors sit at the feed's terminals: the series one on the
// source segment adds only its reactance, the shunt one is a network across
// the source. So NEC-2's impedance of the rod section alone (one run, both
// capacitors left out) gives the two exactly, by the L network of
// omega_match.h; a second run of the omega with them verifies the answer.
// The modelling variants are run beside the first, each giving its own two
// capacitors, for the spread; in free space the answer for R x AGT is
// checked beside the raw one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/nec/nec_verify.h"

namespace gamma_match::tune::nec {

struct OmegaVariantAnswer {
  std::string name;
  OmegaCapacitors capacitors;  // from that variant's rod section
};

// The capacitors that step NEC-2's rod section with its resistance times
// the average gain test (R x AGT, free space only) up to the line, and
// the check of them: NEC-2's own input, and that input with the gamma
// section's resistance (the input less the shunt capacitor) times the
// check's AGT, the shunt capacitor put back.
struct OmegaCorrected {
  OmegaCapacitors capacitors;
  MatchCheck check;
  Impedance corrected_input;
  double corrected_swr = 0.0;
};

struct OmegaRefinement {
  double rod_length = 0.0;                  // as built, the strap fixed
  NecPoint rod_section;                     // NEC-2's, at the feed's terminals, no capacitor
  OmegaCapacitors capacitors;               // the answer: rod_section stepped up to the line
  MatchCheck check;                         // the verification run of the omega with them
  std::optional<OmegaCorrected> corrected;  // in free space, where the AGT applies
  std::vector<OmegaVariantAnswer> variants;
  std::vector<UncutVariant> not_cut;  // left out of the spread
  double series_spread_pf = 0.0;      // the largest departure of a variant
  double shunt_spread_pf = 0.0;
  int runs = 0;
  // What the verification contradicts (as for the gamma's refinement);
  // empty when the answer holds.
  std::string miss;
};

// The capacitors for the request's rod as built (its capacitors are
// ignored) at the request's first frequency. NoMatch, with what would
// help, when NEC-2's rod section is not one an omega steps up to the line:
// a resistance at or above it (the rod too long) or too little inductance
// for a series capacitor (too short). `progress` as for refine_match.
NecOutcome<OmegaRefinement> refine_omega(const NecRunner& runner, const DeckRequest& request,
                                         const RefineOptions& options);

// The decks of that refinement's first round, the rod section alone in
// each variant: they wait on nothing but the element and the rod, for a
// caller to run ahead beside its own runs. None where one cannot be built.
std::vector<std::string> omega_section_decks(const DeckRequest& request,
                                             const RefineOptions& options);

}  // namespace gamma_match::tune::nec
