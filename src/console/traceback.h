// The traceback block written after a fault message.
#pragma once

#include <string>

namespace gamma_match::console {

// Appends the traceback block (header, one line per active call frame,
// innermost first, at most 20, and the closing note) to message.
void append_traceback(std::string& message);

}  // namespace gamma_match::console
