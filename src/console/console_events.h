// Start-up of the run-time environment and the console interrupt events.
#pragma once

namespace gamma_match::console {

// Round to nearest, no floating-point traps, no flush to zero.
void set_floating_point_environment();

enum class ConsoleEvent { Interrupt, Break, WindowClose, Other };

// Writes the fault 200 message for the interrupt key, the break key or the
// window close and ends the process (status 0, 1 or 2). Declines any other
// event by returning false.
bool on_console_event(ConsoleEvent event);

// Blocks the console event signals (SIGINT for the interrupt key, SIGQUIT
// for the break key, SIGHUP for the window close) in every thread and takes
// them on a thread of its own, which calls on_console_event. Call before any
// other thread starts and before the first output.
void start_console_event_thread();

}  // namespace gamma_match::console
