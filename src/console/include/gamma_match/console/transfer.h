// What one transfer of bytes between the console and the system gives.
#pragma once

#include <cstddef>

namespace gamma_match::console {

struct Transfer {
  std::size_t count = 0;  // bytes moved; 0 without an error is the end of input
  int system_error = 0;   // the system's error code when it refused, else 0
};

}  // namespace gamma_match::console
