#include "console/traceback.h"

namespace gamma::console {

// Placeholder until the traceback is written.
void append_traceback(std::string&) {}

}  // namespace gamma::console
