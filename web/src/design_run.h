// One design run as the dialog runs it once the spacing is answered, with
// the report composed by the dialog's own report code into a string.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include <string>

namespace gamma_match::web {

struct DesignRun {
  float spacing_bound = 0.0f;     // D/2 + d/2 as the spacing prompt shows it
  bool spacing_accepted = false;  // the rest is set only for an accepted spacing
  bool math_fault = false;        // a checked function refused its argument
  engine::MathFault fault{"", engine::MathFaultKind::Domain};
  engine::ScanOutcome outcome;
  engine::MatchReport report;  // Matched outcomes only
  // The report lines exactly as the console writes them, each ended by
  // carriage return and line feed; empty for a refused spacing or a fault.
  std::string report_text;
};

// Runs one design. Needs the engine's default math fault handling (a thrown
// MathFaultError), which it turns into math_fault; it writes nothing.
DesignRun run_design(const engine::DesignInputs& inputs);

// The outcome kind's name as the engine spells it ("Matched", ...).
const char* outcome_kind_name(engine::OutcomeKind kind);

}  // namespace gamma_match::web
