// What to change on a gamma match as built: the engine's design for the
// antenna impedance that a reading explains, set against what was built.
//
// The reading's antenna impedance comes from infer_antenna (one reading) or
// from an inferred table at the design frequency (a file of readings); the
// design is the engine's own, by run_engine_design with that impedance in
// place of R + jX, so it is the design gamma_match would give. Z0 and the
// step-up ratio depend on the geometry alone, so the corrected design keeps
// the model of the design it replaces.
#pragma once

#include <string>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

// A rod length change smaller than this leaves the strap where it is: no
// builder sets a strap to a few thousandths of an inch.
inline constexpr double STRAP_STAYS_IN = 0.005;
// A capacitor change smaller than this leaves the capacitor as it is.
inline constexpr double CAPACITOR_STAYS_PF = 0.005;

enum class StrapMove { AwayFromFeed, TowardsFeed, Stays };

// The change from what was built to what the antenna needs.
struct BuildChange {
  BuiltMatch built;
  BuiltMatch needed;
  double rod_change_in() const { return needed.rod_length_in - built.rod_length_in; }
  double capacitance_change_pf() const { return needed.capacitance_pf - built.capacitance_pf; }
  // Away from the feed point lengthens the rod; towards it shortens it.
  StrapMove strap_move() const;
};

struct Correction {
  double frequency_mhz = 0.0;  // the frequency the design is for
  Impedance antenna;           // the antenna impedance that the design is for
  EngineDesign design;         // the engine's design for it
  BuildChange change;          // set when the design is Matched
  bool matched() const { return design.matched(); }
};

// The engine's design for `antenna`, with the frequency, feed line and
// geometry of `as_designed`, and the change from `built` to it. Lets the
// engine's MathFaultError pass, as run_engine_design does.
Correction correct_for_antenna(const EngineDesign& as_designed, const BuiltMatch& built,
                               Impedance antenna);

// One correction per point of an antenna table (the readings of a file run
// backwards), each the engine's design at that point's frequency: what the
// build would need to be matched there.
std::vector<Correction> correct_at_each_frequency(const EngineDesign& as_designed,
                                                  const BuiltMatch& built,
                                                  const AntennaTable& antenna);

// The builder's instruction, one sentence for the strap and one for the
// capacitor, lengths in `unit`:
//   "Move the strap 0.42 in away from the feed point (rod 32.09 in)."
//   "Set the capacitor to 151.30 pF (6.92 pF less than built)."
struct Instruction {
  std::string strap;
  std::string capacitor;
};

// On a shunt-fed tower (strap_height) the rod length is said as the
// strap's height: "(strap height 784.32 in)".
Instruction instruction_for(const BuildChange& change, LengthUnit unit, bool strap_height = false);

}  // namespace gamma_match::tune
