// The engine's work for one design, in a translation unit of its own: the
// benchmark loops see only these calls, never the engine's records, so
// nothing of a design can be computed once outside a loop.
#pragma once

namespace bench {

// The seven answers of a design, in the order the dialog asks them.
struct DesignAnswers {
  float frequency_mhz;
  float feed_resistance;
  float feed_reactance;
  float line_impedance;
  float element_diameter;
  float rod_diameter;
  float rod_spacing;
};

// Everything the dialog asks of the engine for one design, from the wave
// quantities to the report values; returns one result value.
float run_design(const DesignAnswers& answers);

// The step at which the design's length scan stopped.
int scan_steps(const DesignAnswers& answers);

// SCAN_STEPS of the engine.
int scan_step_limit();

}  // namespace bench
