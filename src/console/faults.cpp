#include "console/faults.h"

#include <unistd.h>

#include <string>

namespace gamma_match::console {

// Placeholder until the fault reports are written.
void report_fatal_fault(int fault_number, int, std::string_view, int) { end_process(fault_number); }
void report_math_fault(std::string_view, MathFailureKind) { end_process(3); }
void register_dialog_output(int, std::function<bool()>) {}
void register_program_file(int) {}
void end_process(int status) { ::_exit(status); }

}  // namespace gamma_match::console
