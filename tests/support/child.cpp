/*
 * Forks without an exec, so the body runs on a copy of the test's own memory while the parent
 * talks to it over three pipes. The parent drops its writing ends, runs when_ready after the ready
 * byte, then reads output and errors to their ends and collects the exit status last.
 */
#include "support/child.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace gamma_match::testing {

ProgramResult run_child(const std::function<void(int ready_fd)>& body, const ChildSetup& setup) {
  int out_pipe[2], err_pipe[2], ready_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0 || ::pipe(ready_pipe) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  // Text still in stdio buffers would be copied by the fork and could come out twice, once in the
  // captured output.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(setup.stderr_to_stdout ? out_pipe[1] : err_pipe[1], STDERR_FILENO);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], ready_pipe[0]}) {
      ::close(fd);
    }
    for (const auto& [name, value] : setup.env) ::setenv(name.c_str(), value.c_str(), 1);
    body(ready_pipe[1]);
    ::_exit(CHILD_BODY_RETURNED);
  }
  for (int fd : {out_pipe[1], err_pipe[1], ready_pipe[1]}) ::close(fd);
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS_WAIT;
  if (setup.when_ready) {
    char ready = 0;
    pollfd poll_fd{ready_pipe[0], POLLIN, 0};
    // A child that ends without announcing also wakes the poll, but the read then gives 0 bytes
    // and the test fails.
    if (::poll(&poll_fd, 1, static_cast<int>(GENEROUS_WAIT / std::chrono::milliseconds(1))) > 0 &&
        ::read(ready_pipe[0], &ready, 1) == 1) {
      setup.when_ready(pid);
    } else {
      ADD_FAILURE() << "child never became ready";
    }
  }
  ProgramResult end;
  read_until(out_pipe[0], end.out, deadline);
  read_until(err_pipe[0], end.err, deadline);
  for (int fd : {out_pipe[0], err_pipe[0], ready_pipe[0]}) ::close(fd);
  if (!collect_end(pid, end, deadline)) ADD_FAILURE() << "child did not end";
  return end;
}

void announce_ready(int ready_fd) {
  if (::write(ready_fd, "r", 1) != 1) ::_exit(CHILD_BODY_RETURNED + 1);
}

}  // namespace gamma_match::testing
