// The three reports that end a design.
#pragma once

#include <gamma_match/console/console_output.h>
#include <gamma_match/engine/gamma_engine.h>

namespace gamma_match::driver {

// Writes the report of the outcome's kind: the matched design's values (with
// the non-convergence notice when the refinement did not converge), or one
// of the two no-solution reports with the largest feed line impedance.
void write_report(console::ConsoleOutput& out, const engine::ScanOutcome& outcome,
                  const engine::MatchReport& report);

}  // namespace gamma_match::driver
