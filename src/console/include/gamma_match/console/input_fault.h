// The faults a free-form read can end with.
#pragma once

namespace gamma_match::console {

inline constexpr int FAULT_RECORD_TOO_LONG = 22;
inline constexpr int FAULT_END_OF_FILE = 24;
inline constexpr int FAULT_WRITE_ERROR = 38;
inline constexpr int FAULT_READ_ERROR = 39;
inline constexpr int FAULT_SYNTAX = 59;
inline constexpr int FAULT_CONVERSION = 64;

struct InputFault {
  int number = 0;        // 22, 24, 39, 59 or 64
  int system_error = 0;  // the system's error code, 0 when the system reported none
};

}  // namespace gamma_match::console
