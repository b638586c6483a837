// How a run ends when something goes wrong: transfer faults, math failures
// and console interrupt events.
//
// Each report writes its message to standard error (after the system's text
// for a system error, and followed by the traceback block for a transfer
// fault or a math failure), closes the program's files and ends the process.
// None of them returns. Only the first end of the process goes ahead: a
// report begun on one thread while another thread is already ending the
// process waits for that end and writes nothing.
//
// Every run-time message is written in one piece through a text-mode
// conversion that turns each line feed into carriage return and line feed,
// so a message line whose text already ends in CR LF reaches standard error
// ending in CR CR LF. The environment settings GAMMA_MATCH_NO_TRACEBACK,
// GAMMA_MATCH_MESSAGE_LOG (append every message to a file),
// GAMMA_MATCH_NO_MESSAGES (nothing to standard error) and
// GAMMA_MATCH_STDERR_FILE (standard error appended to a file from the first
// message on) change where the messages go and what they hold.
#pragma once

#include <gamma_match/console/fault_number.h>
#include <gamma_match/engine/gamma_engine.h>

#include <functional>
#include <string_view>

namespace gamma_match::console {

inline constexpr int INPUT_UNIT = 5;
inline constexpr int OUTPUT_UNIT = -1;
inline constexpr std::string_view CONSOLE_INPUT_NAME = "CONIN$";
inline constexpr std::string_view CONSOLE_OUTPUT_NAME = "CONOUT$";

inline constexpr int MATH_FAILURE_STATUS = 3;

// A transfer fault (22, 24, 38, 39, 59 or 64) on the given unit and file.
// system_error is the system's error code, 0 when there is none; its text
// comes first, on a line of its own. The exit status is the fault number
// (the low eight bits of the fault's 32-bit code).
[[noreturn]] void report_fatal_fault(FaultNumber fault_number, int unit, std::string_view file_name,
                                     int system_error);

// The engine's rejected argument of sqrt, log, sin, cos or tan: the math
// message and the traceback block. Exit status 3.
[[noreturn]] void report_math_fault(const engine::MathFault& fault);

// A console interrupt event: the fault 200 line naming the event, without
// traceback. Exit status as given (0, 1 or 2).
[[noreturn]] void report_console_event(std::string_view event_name, int status);

// The dialog output as the reports see it: its descriptor, and whether a
// prompt stands on it without a line end. When that descriptor and standard
// error are one file that is not a terminal (a file or a pipe both name), a
// transfer fault first ends such a line.
void register_dialog_output(int fd, std::function<bool()> line_open);

// A descriptor the program opened (output file, input file); closed at any end.
void register_program_file(int fd);

// Closes the program's files and ends the process with status.
[[noreturn]] void end_process(int status);

}  // namespace gamma_match::console
