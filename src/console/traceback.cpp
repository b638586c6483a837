#include "console/traceback.h"

namespace gamma_match::console {

// Placeholder until the traceback is written.
void append_traceback(std::string&) {}

}  // namespace gamma_match::console
