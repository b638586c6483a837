// How a run ends when something goes wrong: transfer faults, math failures.
//
// Each report writes one message to standard error (after the system's text
// for a system error, followed by the traceback block), closes the program's
// files and ends the process. None of them returns.
#pragma once

#include <functional>
#include <string_view>

namespace gamma_match::console {

inline constexpr int INPUT_UNIT = 5;
inline constexpr int OUTPUT_UNIT = -1;
inline constexpr std::string_view CONSOLE_INPUT_NAME = "CONIN$";
inline constexpr std::string_view CONSOLE_OUTPUT_NAME = "CONOUT$";

// A transfer fault (22, 24, 38, 39, 59, 64) on the given unit and file.
// system_error is the system's error code, 0 when there is none. The exit
// status is the fault number.
[[noreturn]] void report_fatal_fault(int fault_number, int unit, std::string_view file_name,
                                     int system_error);

enum class MathFailureKind { Domain, Singularity };

// A rejected argument of sqrt, log, sin, cos or tan. Exit status 3.
[[noreturn]] void report_math_fault(std::string_view function_name, MathFailureKind kind);

// The dialog output as the reports see it: its descriptor, and whether a
// prompt stands on it without a line end.
void register_dialog_output(int fd, std::function<bool()> line_open);

// A descriptor the program opened (output file, input file); closed at any end.
void register_program_file(int fd);

// Closes the program's files and ends the process with status.
[[noreturn]] void end_process(int status);

}  // namespace gamma_match::console
