// The numbers of the run-time faults. A fault's number selects its message
// and forms the low bits of its code; a transfer fault's number is also the
// exit status.
#pragma once

namespace gamma_match::console {

enum FaultNumber : int {
  FAULT_RECORD_TOO_LONG = 22,
  FAULT_END_OF_FILE = 24,
  FAULT_WRITE_ERROR = 38,
  FAULT_READ_ERROR = 39,
  FAULT_SYNTAX = 59,
  FAULT_CONVERSION = 64,
  FAULT_CONSOLE_EVENT = 200,
};

}  // namespace gamma_match::console
