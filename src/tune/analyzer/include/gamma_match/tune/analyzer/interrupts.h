// Interrupts while an analyzer is in use. SIGINT and SIGTERM are blocked
// for as long as an InterruptGuard lives and let through only while a port
// or the loop waits (ppoll with wait_mask()), where they set a flag: an
// interrupt never cuts a sweep, a record or a report in two, and the loop
// ends at its next wait with the port restored.
#pragma once

#include <signal.h>

namespace gamma_match::tune {

class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// Whether an interrupt arrived since the guard was made.
bool interrupted();

// The signal mask to wait with: the caller's mask with the interrupts let
// through while a guard lives; null (the mask as it is) without one.
const sigset_t* wait_mask();

}  // namespace gamma_match::tune
