// Start-up of the run-time environment and the console interrupt events.
#pragma once

#include <chrono>

namespace gamma_match::console {

// Round to nearest, every floating-point exception masked (none traps),
// results below the normal range kept as subnormals (no flush to zero),
// exception flags cleared. Call once at start, before any computation.
void set_floating_point_environment();

enum class ConsoleEvent { Interrupt, Break, WindowClose, Other };

// Writes the fault 200 message for the interrupt key ("control-C"), the
// break key ("control-BREAK") or the window close ("window-CLOSE") and ends
// the process with status 0, 1 or 2. Declines any other event by returning
// false, having written nothing.
bool on_console_event(ConsoleEvent event);

// The console events are signals here: SIGINT for the interrupt key,
// SIGQUIT for the break key, SIGHUP for the window close. Blocks them in the
// calling thread and in every thread started after it, so that one that
// arrives from now on waits for its handler instead of ending the process
// by its default action. The program's very first step.
void block_console_signals();

// Blocks the console's signals (see block_console_signals) and takes them on
// a thread of its own, which calls on_console_event. A signal the process
// was started with ignored stays ignored; every other signal keeps its
// default handling. Call before any other thread starts and before the
// first output.
void start_console_event_thread();

// A transfer on fd that failed with EIO, or a read that found the end of
// input, may be a terminal's hangup that overtook its own signal: the
// kernel fails the pending read or write and sends the hangup at almost the
// same moment. When fd is a terminal that has been hung up and the event
// thread runs, waits a short while (HANGUP_SIGNAL_WAIT) for a console event
// and ends the process by it; returns when none comes, and the caller then
// reports its fault.
void yield_to_console_event(int fd);

inline constexpr std::chrono::milliseconds HANGUP_SIGNAL_WAIT{500};

}  // namespace gamma_match::console
