// The engine's design of one gamma match, by the same calls the dialog
// makes, kept whole for the report.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

struct EngineDesign {
  engine::DesignInputs inputs;
  engine::WaveQuantities wave;
  engine::GammaSection section;
  engine::ScanOutcome outcome;
  engine::MatchReport report;  // set for Matched outcomes only

  bool matched() const { return outcome.kind == engine::OutcomeKind::Matched; }
};

// The engine's whole design of the inputs. The spacing must have been
// accepted. Lets the engine's MathFaultError pass (degenerate geometry).
EngineDesign run_engine_design(const engine::DesignInputs& inputs);

// Z0 and the step-up ratio of the design, widened for the model.
LineGeometry geometry_of(const EngineDesign& design);

// The designed rod length and capacitor (Matched designs).
BuiltMatch designed_match(const EngineDesign& design);

}  // namespace gamma_match::tune
