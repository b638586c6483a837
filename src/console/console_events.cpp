#include "console/console_events.h"

#include <cfenv>

namespace gamma_match::console {

// Placeholder until the console events are written.
void set_floating_point_environment() { std::fesetround(FE_TONEAREST); }
bool on_console_event(ConsoleEvent) { return false; }
void start_console_event_thread() {}

}  // namespace gamma_match::console
