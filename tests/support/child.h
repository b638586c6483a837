// Runs a piece of the test program in a forked child, for code that ends
// the process (fault reports, console events): its standard output and
// standard error are captured whole, with its exit status or signal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/program.h"

namespace gamma_match::testing {

// The child's status when its body returns instead of ending the process.
inline constexpr int CHILD_BODY_RETURNED = 99;

struct ChildSetup {
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  bool stderr_to_stdout = false;                         // 2>&1
  // Runs in the parent once the child has announced that it is ready (see
  // announce_ready); the child's pid is its argument.
  std::function<void(pid_t)> when_ready;
};

// Runs body in a forked child with standard output and standard error on
// pipes; body gets the descriptor on which it announces that it is ready.
ProgramResult run_child(const std::function<void(int ready_fd)>& body,
                        const ChildSetup& setup = {});

// Called by a child's body when the parent's when_ready may go ahead.
void announce_ready(int ready_fd);

}  // namespace gamma_match::testing
