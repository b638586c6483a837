#include "gamma_match/tune/model/correction.h"

#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

Correction correct_at(engine::DesignInputs inputs, const BuiltMatch& built, double frequency_mhz,
                      Impedance antenna) {
  Correction correction;
  correction.frequency_mhz = frequency_mhz;
  correction.antenna = antenna;
  inputs.frequency_mhz = static_cast<float>(frequency_mhz);
  inputs.feed_resistance = static_cast<float>(antenna.real());
  inputs.feed_reactance = static_cast<float>(antenna.imag());
  correction.design = run_engine_design(inputs);
  correction.change.built = built;
  if (correction.matched()) correction.change.needed = designed_match(correction.design);
  return correction;
}

}  // namespace

StrapMove BuildChange::strap_move() const {
  const double change = rod_change_in();
  if (change >= STRAP_STAYS_IN) return StrapMove::AwayFromFeed;
  if (change <= -STRAP_STAYS_IN) return StrapMove::TowardsFeed;
  return StrapMove::Stays;
}

Correction correct_for_antenna(const EngineDesign& as_designed, const BuiltMatch& built,
                               Impedance antenna) {
  return correct_at(as_designed.inputs, built, as_designed.inputs.frequency_mhz, antenna);
}

std::vector<Correction> correct_at_each_frequency(const EngineDesign& as_designed,
                                                  const BuiltMatch& built,
                                                  const AntennaTable& antenna) {
  std::vector<Correction> corrections;
  corrections.reserve(antenna.points().size());
  for (const AntennaPoint& p : antenna.points()) {
    corrections.push_back(correct_at(as_designed.inputs, built, p.frequency_mhz, p.impedance));
  }
  return corrections;
}

Instruction instruction_for(const BuildChange& change, LengthUnit unit, bool strap_height) {
  Instruction instruction;
  const std::string rod =
      (strap_height ? "strap height " : "rod ") + length_text(change.needed.rod_length_in, unit);
  const std::string distance = length_text(std::fabs(change.rod_change_in()), unit);
  switch (change.strap_move()) {
    case StrapMove::AwayFromFeed:
      instruction.strap = "Move the strap " + distance + " away from the feed point (" + rod + ").";
      break;
    case StrapMove::TowardsFeed:
      instruction.strap = "Move the strap " + distance + " towards the feed point (" + rod + ").";
      break;
    case StrapMove::Stays:
      instruction.strap = "Leave the strap where it is (" + rod + ").";
      break;
  }
  const double to_pf = change.needed.capacitance_pf;
  const double by_pf = change.capacitance_change_pf();
  if (std::fabs(by_pf) < CAPACITOR_STAYS_PF) {
    instruction.capacitor = format_text("Leave the capacitor at %.2f pF.", to_pf);
  } else {
    instruction.capacitor = format_text("Set the capacitor to %.2f pF (%.2f pF %s than built).",
                                        to_pf, std::fabs(by_pf), by_pf < 0.0 ? "less" : "more");
  }
  return instruction;
}

}  // namespace gamma_match::tune
