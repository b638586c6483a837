// The dialog script: the banner, the loop of designs and the normal end.
#pragma once

#include <gamma_match/console/console_output.h>
#include <gamma_match/console/free_form_reader.h>
#include <gamma_match/engine/gamma_engine.h>

namespace gamma_match::driver {

// Called with every fault of a read; the program's handler ends the run and
// does not return.
using InputFaultHandler = void (*)(const console::InputFault& fault);

// The driver's state for the whole run: zero at start, never reset, so that
// an answer with no value keeps the previous design's value.
struct DialogState {
  engine::DesignInputs inputs;
  char repeat_answer = '\0';
};

// Runs the banner and designs until the repeat answer is neither Y nor y,
// then returns (the normal end).
void run_dialog(console::ConsoleOutput& out, console::FreeFormReader& in,
                InputFaultHandler on_input_fault, DialogState& state);

}  // namespace gamma_match::driver
