// gamma_tune's NEC-2 work ends with the run: stand-ins for nec2c that hang,
// leave children behind and ignore signals, and gamma_tune ended by each of
// the signals that end a run unasked (from the terminal too), or left to
// finish. Nothing they started may outlive the run, and no private folder
// may stay behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/scratch_dir.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::GENEROUS_WAIT;
using gamma_match::testing::ProgramResult;
using gamma_match::testing::PtySession;
using gamma_match::testing::RunOptions;
using Clock = std::chrono::steady_clock;

// The 20 m dipole with a sweep of two points: two nec2c runs at once.
const std::vector<std::string> DIPOLE_SWEEP = {
    "--frequency",    "14.2",       "--line",    "50", "--element-diameter", "1",
    "--rod-diameter", "0.375",      "--spacing", "6",  "--element-length",   "384.43",
    "--sweep",        "14:14.3:0.1"};

class NecSignals : public gamma_match::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    tmp_ = path("tmp");
    std::filesystem::create_directory(tmp_);
    fifo_ = path("started");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // The test holds a writer of its own, so that the stand-ins' coming
    // and going never reads as the end of the pipe.
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_ = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    ASSERT_GE(writer_, 0);
  }
  void TearDown() override {
    ::close(reader_);
    ::close(writer_);
    ScratchDir::TearDown();
  }

  // A stand-in for nec2c; "$$ $!" (itself and what it started in the
  // background) is written to the pipe by `tell`.
  std::string stand_in(const std::string& name, const std::string& body) {
    const std::string tell = "echo \"$$ $!\" > '" + fifo_ + "'";
    std::string text = "#!/bin/sh\n" + body + "\n";
    for (std::size_t at = text.find("TELL"); at != std::string::npos; at = text.find("TELL")) {
      text.replace(at, 4, tell);
    }
    const std::string at = file(name, text);
    ::chmod(at.c_str(), 0700);
    return at;
  }

  // gamma_tune with its private folders in the scratch folder and no core
  // file when it ends by SIGQUIT.
  RunOptions gamma_tune(const std::vector<std::string>& args) const {
    RunOptions options;
    options.program = "/bin/sh";
    options.args = joined({"-c", "ulimit -c 0; exec '" GAMMA_TUNE_BINARY "' \"$@\"", "sh"}, args);
    options.env = {{"TMPDIR", tmp_}};
    return options;
  }

  // The pids the stand-ins told, once `count` of them have started (false
  // when the wait runs out first); with count 0, what has been told.
  bool wait_for_started(std::size_t count) {
    const auto deadline = Clock::now() + GENEROUS_WAIT;
    for (;;) {
      char buffer[4096];
      ssize_t got;
      while ((got = ::read(reader_, buffer, sizeof buffer)) > 0) {
        told_.append(buffer, static_cast<std::size_t>(got));
      }
      if (lines() >= count) return true;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{reader_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    }
  }
  std::size_t lines() const {
    std::size_t n = 0;
    for (char c : told_) n += c == '\n';
    return n;
  }

  // Every process the stand-ins told of has ended (a zombie that init has
  // yet to collect has ended), waiting for each with a generous bound.
  void expect_all_ended() {
    std::istringstream pids(told_);
    pid_t pid = 0;
    const auto deadline = Clock::now() + GENEROUS_WAIT;
    while (pids >> pid) {
      const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      if (fd < 0) continue;  // gone already
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) != 0 ||
            left.count() <= 0) {
          EXPECT_TRUE(p.revents & POLLIN) << "process " << pid << " still runs";
          break;
        }
      }
      ::close(fd);
    }
  }

  void expect_no_folder_left() {
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "a private folder is left in " << tmp_;
  }

  std::string tmp_;
  std::string fifo_;
  int reader_ = -1;
  int writer_ = -1;
  std::string told_;
};

// Each stand-in hangs in its own way; each gets to its hanging point in
// both runs before the signal comes.
struct Hanger {
  const char* name;
  const char* body;
};

const Hanger HANGERS[] = {
    {"hangs with a child", "sleep 600 &\nTELL\nwait"},
    {"ignores every ending signal", "trap '' INT TERM HUP QUIT\nsleep 600 &\nTELL\nwait"},
    {"its child has a child", "(sleep 600 & wait) &\nTELL\nwait"},
};

TEST_F(NecSignals, AnEndingSignalEndsTheWorkAndThenTheProgramBySameSignal) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (const Hanger& h : HANGERS) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + ", a stand-in that " + h.name);
      told_.clear();
      const std::string program = stand_in("hanger", h.body);
      const RunOptions options = gamma_tune(joined(DIPOLE_SWEEP, {"--nec2c", program}));
      const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      gamma_match::testing::LiveProgram live =
          gamma_match::testing::start_program(null, ::dup(null), -1, options);
      ASSERT_TRUE(wait_for_started(2)) << told_;
      ::kill(live.pid, signal_number);
      const ProgramResult result = gamma_match::testing::finish_program(live);
      EXPECT_EQ(result.signal, signal_number) << result.err;
      EXPECT_EQ(result.err, "");
      expect_all_ended();
      expect_no_folder_left();
    }
  }
}

// The terminal's interrupt and quit keys reach the work: nec2c runs in a
// process group of its own, which the terminal does not signal itself.
TEST_F(NecSignals, TheTerminalsKeysReachTheWork) {
  struct Key {
    const char* name;
    const char* typed;
    int signal_number;
  };
  for (const Key& k : {Key{"Ctrl-C", "\x03", SIGINT}, Key{"Ctrl-\\", "\x1c", SIGQUIT}}) {
    SCOPED_TRACE(k.name);
    told_.clear();
    PtySession session(
        gamma_tune(joined(DIPOLE_SWEEP, {"--nec2c", stand_in("hanger", HANGERS[0].body)})));
    ASSERT_TRUE(wait_for_started(2)) << told_;
    session.type_line(k.typed);
    const ProgramResult result = session.finish();
    EXPECT_EQ(result.signal, k.signal_number);
    expect_all_ended();
    expect_no_folder_left();
  }
}

// A run that ends normally ends what the program left running in the
// background too, run after run.
TEST_F(NecSignals, ANormalRunLeavesNothingRunning) {
  const std::string program = stand_in("leaves-a-child", "sleep 600 &\nTELL\nexec nec2c \"$@\"");
  const ProgramResult result = gamma_match::testing::run_program(
      "", gamma_match::testing::InputMode::File,
      gamma_tune(joined(DIPOLE_SWEEP, {"--nec2c", program, "--nec-verify"})));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(wait_for_started(0));
  EXPECT_GE(lines(), 2u) << told_;
  expect_all_ended();
  expect_no_folder_left();
}

// A process's state letter from /proc ('T' when stopped), or 0 when it
// is gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '\0' : text[close + 2];
}

// Whether the process reaches the state within the generous bound,
// reading its state again and again (the kernel offers no descriptor for
// a stop).
bool reaches_state(pid_t pid, char state) {
  const auto deadline = Clock::now() + GENEROUS_WAIT;
  while (state_of(pid) != state) {
    if (Clock::now() > deadline) return false;
    ::poll(nullptr, 0, 1);
  }
  return true;
}

// A process that leaves the run's process group (setsid), and its own
// children, end with the run: the run is their subreaper.
TEST_F(NecSignals, WhatLeavesTheRunsGroupEndsWithTheRun) {
  const std::string program = stand_in(
      "escapes", "setsid sleep 600 &\nsetsid sh -c 'sleep 600 & echo \"$$ $!\" > \"$0\"; wait' '" +
                     fifo_ + "' &\nTELL\nexec nec2c \"$@\"");
  const ProgramResult result = gamma_match::testing::run_program(
      "", gamma_match::testing::InputMode::File,
      gamma_tune(joined(DIPOLE_SWEEP, {"--nec2c", program, "--nec-verify"})));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(wait_for_started(0));
  EXPECT_GE(lines(), 4u) << told_;
  expect_all_ended();
  expect_no_folder_left();
}

// A job stop (the terminal's Ctrl-Z, here SIGTSTP sent to gamma_tune in a
// process group of its own, as a shell runs a job) stops the runs with the
// program, and the continue goes on to them: the run ends as it would
// have.
TEST_F(NecSignals, AJobStopStopsTheRunsAndTheContinueGoesOn) {
  // Each run waits for a line on a pipe of the test's, blocked in a read
  // that a stop shows (a loop of sleeps would show, when stopped in a fork,
  // as a wait on the child).
  const std::string go = path("go");
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  const int go_writer = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(go_writer, 0);
  const std::string program =
      stand_in("waits", "TELL\nread line < '" + go + "'\nexec nec2c \"$@\"");
  const std::vector<std::string> args = joined(DIPOLE_SWEEP, {"--nec2c", program});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(GAMMA_TUNE_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(GAMMA_TUNE_BINARY, argv.data());
    ::_exit(127);
  }
  ASSERT_TRUE(wait_for_started(1)) << told_;
  ::kill(pid, SIGTSTP);
  EXPECT_TRUE(reaches_state(pid, 'T')) << "gamma_tune did not stop";
  std::istringstream told(told_);
  // Each line is the run's own pid alone: it started nothing in the
  // background.
  for (pid_t run = 0; told >> run;) {
    EXPECT_TRUE(reaches_state(run, 'T')) << "the run " << run << " did not stop";
  }
  ::kill(pid, SIGCONT);
  // A line for each run to come, the pipe holding those not yet read.
  for (int run = 0; run < 16; ++run) ASSERT_EQ(::write(go_writer, "go\n", 3), 3);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(go_writer);
  expect_all_ended();
  expect_no_folder_left();
}

}  // namespace
}  // namespace gamma_match::tune
