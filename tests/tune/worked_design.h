// The worked design of the manual (14.2 MHz, 25 -10j ohms on a 50 ohm
// line, D 0.5, d 0.25) with its rod at a spacing of the caller's: the
// build the simulated readings and the spacing fit are taken of.
#pragma once

#include "gamma_match/engine/gamma_engine.h"

namespace gamma_match::tune {

inline engine::DesignInputs worked_inputs(double spacing) {
  engine::DesignInputs inputs;
  inputs.frequency_mhz = 14.2F;
  inputs.feed_resistance = 25.0F;
  inputs.feed_reactance = -10.0F;
  inputs.line_impedance = 50.0F;
  inputs.element_diameter = 0.5F;
  inputs.rod_diameter = 0.25F;
  inputs.rod_spacing = static_cast<float>(spacing);
  return inputs;
}

}  // namespace gamma_match::tune
