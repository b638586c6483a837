// Runs the real gamma_match program for end-to-end tests: answers on
// standard input from a file, a pipe or a pseudo-terminal; standard output,
// standard error and the exit status captured whole.
//
// Every wait is bounded generously and ends as soon as the awaited text or
// exit arrives: poll on the output, and on a descriptor of the child process
// for its exit. Only wait_until_blocked, for which the kernel offers no
// descriptor, polls by reading the process's status again and again, giving
// up the processor between reads. Nothing sleeps for a fixed time.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gamma_match::testing {

inline constexpr std::chrono::seconds GENEROUS_WAIT{60};
// The bound on a whole run that is expected to end by itself: NEC-2
// refinements of many runs share a loaded machine with every other test.
inline constexpr std::chrono::seconds WHOLE_RUN_WAIT{240};

struct ProgramResult {
  std::string out;
  std::string err;
  int exit_status = -1;  // the status given to exit, or -1 when killed
  int signal = 0;        // the signal that ended the process, or 0
};

enum class InputMode { File, Pipe };

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  bool stderr_to_stdout = false;                         // 2>&1
  // For a program on a pseudo-terminal: standard output goes to this open
  // descriptor instead of the terminal (the caller closes its own copy).
  int stdout_fd = -1;
  std::string program = GAMMA_MATCH_BINARY;
  std::vector<std::string> args;  // command-line arguments after the program name
};

// Runs the program with input as its standard input, read from a file or
// from a pipe that is closed after the last byte.
ProgramResult run_program(std::string_view input, InputMode mode, const RunOptions& options = {});

// Runs the program with standard input a descriptor the caller opened
// (a directory, /dev/null) and standard output going to stdout_path when set
// (for /dev/full); the caller's descriptor is closed.
ProgramResult run_program_with_fds(int stdin_fd, const char* stdout_path,
                                   const RunOptions& options = {});

// A program started with the given standard input and standard output
// descriptors (both closed here) and standard error on a pipe, for a test
// that reads its output or signals it while it runs; out_fd is the
// caller's reading end of standard output, if any.
struct LiveProgram {
  int pid = -1;
  int out_fd = -1;
  int err_fd = -1;
};

LiveProgram start_program(int stdin_fd, int stdout_fd, int out_read_fd = -1,
                          const RunOptions& options = {});

// Reads the rest of the live program's output and collects its end.
ProgramResult finish_program(LiveProgram& program, ProgramResult result = {});

// The program on a pseudo-terminal: standard input and output are the
// terminal (echo off, no output processing, so bytes arrive as written);
// standard error is captured separately.
class PtySession {
 public:
  explicit PtySession(const RunOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads terminal output until everything read so far ends with text.
  // Returns false when the wait runs out or the program ends first.
  bool wait_for_tail(std::string_view text, std::chrono::milliseconds limit = GENEROUS_WAIT);
  // Types a line (a line feed is added).
  void type_line(std::string_view line);
  // Sends a signal to the program.
  void send_signal(int signal);
  // Closes the terminal's controlling side, as when its window is closed:
  // the kernel hangs the terminal up. Only standard error is read after it.
  void hang_up();
  // Waits for the program's end and collects the rest of its output.
  ProgramResult finish(std::chrono::milliseconds limit = GENEROUS_WAIT);

  // Terminal output so far.
  const std::string& output() const { return out_; }
  int pid() const { return pid_; }

 private:
  bool read_some(std::chrono::milliseconds limit);

  int pid_ = -1;
  int master_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

// Waits until the process blocks every one of signals, as the kernel shows
// its main thread's signal mask: the first sign that the program itself runs.
// Returns false when the wait runs out or the process ends first.
bool wait_until_blocked(int pid, std::initializer_list<int> signals,
                        std::chrono::milliseconds limit = GENEROUS_WAIT);

// Reads fd until its end, until what was read ends with tail (when given),
// or until the deadline.
void read_until(int fd, std::string& into, std::chrono::steady_clock::time_point deadline,
                std::string_view tail = {});

// Waits for the child's end, killing it when the deadline passes, and
// records its exit status or signal. Returns false when it had to be killed.
bool collect_end(int pid, ProgramResult& result, std::chrono::steady_clock::time_point deadline);

// Lines of text ended by carriage return and line feed, joined.
std::string crlf_lines(const std::vector<std::string>& lines);

}  // namespace gamma_match::testing
