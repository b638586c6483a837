// gamma_match: the console calculator for the gamma match.
#include <fcntl.h>
#include <gamma_match/console/console_events.h>
#include <gamma_match/console/console_output.h>
#include <gamma_match/console/faults.h>
#include <gamma_match/console/free_form_reader.h>
#include <gamma_match/console/input_fault.h>
#include <gamma_match/console/settings.h>
#include <gamma_match/engine/gamma_engine.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include "dialog.h"

namespace {

using namespace gamma_match;

// Input unit 5 is called by the console's name unless the input file
// setting names a file, which the messages then give by its full path.
std::string g_input_name(console::CONSOLE_INPUT_NAME);
int g_input_fd = STDIN_FILENO;
int g_output_fd = STDOUT_FILENO;

void on_input_fault(const console::InputFault& fault) {
  // A hung-up terminal fails the read or gives the end of input, at almost
  // the moment its hangup signal comes: the close event goes first.
  if (fault.number == console::FAULT_END_OF_FILE || fault.system_error == EIO) {
    console::yield_to_console_event(g_input_fd);
  }
  console::report_fatal_fault(fault.number, console::INPUT_UNIT, g_input_name, fault.system_error);
}

void on_write_failure(int system_error) {
  if (system_error == EIO) console::yield_to_console_event(g_output_fd);
  console::report_fatal_fault(console::FAULT_WRITE_ERROR, console::OUTPUT_UNIT,
                              console::CONSOLE_OUTPUT_NAME, system_error);
}

void on_math_fault(const engine::MathFault& fault) {
  console::report_math_fault(fault);
}

std::string full_path(const char* path) {
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) != nullptr) return resolved;
  return path;
}

// Input unit 5's descriptor: standard input, or the input file.
int open_input() {
  const char* path = console::setting_value(console::SETTING_INPUT_FILE);
  if (path == nullptr) return STDIN_FILENO;
  g_input_name = full_path(path);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    console::report_fatal_fault(console::FAULT_READ_ERROR, console::INPUT_UNIT, g_input_name,
                                errno);
  }
  console::register_program_file(fd);
  return fd;
}

// The output and the input are one file that writing would destroy: a
// terminal or a device such as /dev/null named by both is harmless.
bool output_overwrites_input(int output_fd, int input_fd) {
  struct stat output {};
  struct stat input {};
  if (::fstat(output_fd, &output) != 0 || ::fstat(input_fd, &input) != 0) return false;
  return output.st_dev == input.st_dev && output.st_ino == input.st_ino && !S_ISCHR(output.st_mode);
}

// The dialog's output descriptor: standard output, or the output file. The
// file is opened without truncation and emptied only once it is known not
// to be the input, whose answers would otherwise be lost before the first
// read.
int open_output(int input_fd) {
  const char* path = console::setting_value(console::SETTING_OUTPUT_FILE);
  if (path == nullptr) return STDOUT_FILENO;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    console::report_fatal_fault(console::FAULT_WRITE_ERROR, console::OUTPUT_UNIT, path, errno);
  }
  console::register_program_file(fd);
  if (output_overwrites_input(fd, input_fd)) {
    console::report_fatal_fault(console::FAULT_WRITE_ERROR, console::OUTPUT_UNIT, path, 0);
  }
  struct stat file {};
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ::ftruncate(fd, 0) != 0) {
    console::report_fatal_fault(console::FAULT_WRITE_ERROR, console::OUTPUT_UNIT, path, errno);
  }
  return fd;
}

// The console's signals are blocked before anything else of the program
// runs, ahead of the initializers of the program and of the C++ runtime it
// carries, so that an interrupt at the very start waits for its handler.
// Only what the kernel and the loader do before this is still exposed.
void block_console_signals_at_start(int, char**, char**) {
  console::block_console_signals();
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const BLOCK_AT_START)(int, char**, char**) =
    block_console_signals_at_start;

}  // namespace

int main() {
  console::set_floating_point_environment();
  console::start_console_event_thread();
  // A write to a pipe whose reader has gone fails with EPIPE and becomes a
  // write fault, instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  engine::set_math_fault_handler(on_math_fault);

  const int input_fd = g_input_fd = open_input();
  const int output_fd = g_output_fd = open_output(input_fd);

  console::FdSink sink(output_fd);
  console::ConsoleOutput out(sink, ::isatty(input_fd) == 1, on_write_failure);
  console::register_dialog_output(output_fd, [&out] { return out.line_open(); });

  console::FdSource source(input_fd);
  console::ReaderOptions options;
  options.ctrl_z_is_end_of_input = console::setting_enabled(console::SETTING_CTRL_Z_EOF);
  console::FreeFormReader in(
      source, [&out] { out.flush_pending_prompt(); }, options);

  driver::DialogState state;
  driver::run_dialog(out, in, on_input_fault, state);
  // A prompt still pending is discarded: it is never written.
  console::end_process(0);
}
