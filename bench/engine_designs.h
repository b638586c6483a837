// The engine's work for one design, in a translation unit of its own: the
// benchmark loops see only these calls and the answers, never the work
// behind them, so nothing of a design can be computed once outside a loop.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

namespace bench {

using gamma_match::engine::DesignInputs;

// Everything the dialog asks of the engine for one design, from the wave
// quantities to the report values; returns one result value.
float run_design(const DesignInputs& inputs);

// The step at which the design's length scan stopped.
int scan_steps(const DesignInputs& inputs);

// SCAN_STEPS of the engine.
int scan_step_limit();

}  // namespace bench
