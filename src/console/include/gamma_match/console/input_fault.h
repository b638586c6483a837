// The faults a free-form read can end with, and the one shape in which every
// step of a read reports them.
#pragma once

#include <gamma_match/console/fault_number.h>

#include <optional>

namespace gamma_match::console {

struct InputFault {
  FaultNumber number = FAULT_SYNTAX;  // 22, 24, 39, 59 or 64
  int system_error = 0;               // the system's error code, 0 when the system reported none
};

// What each step of a read gives, from the number token through the line
// input up to the reader: nothing when the step went through, otherwise the
// fault that ends the read.
using ReadResult = std::optional<InputFault>;

}  // namespace gamma_match::console
