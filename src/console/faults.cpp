#include <fcntl.h>
#include <gamma_match/console/faults.h>
#include <gamma_match/console/input_fault.h>
#include <gamma_match/console/settings.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <new>
#include <string>

#include "fd_transfer.h"
#include "traceback.h"

namespace gamma_match::console {

namespace {

enum class Severity { Error, Severe };

struct FaultText {
  FaultNumber number;
  Severity severity;
  std::string_view text;  // %d: the unit number, %s: the file or event name
};

// Every text brings its own line end.
constexpr std::array FAULT_TEXTS{
    FaultText{FAULT_RECORD_TOO_LONG, Severity::Severe,
              "input record too long, unit %d, file %s\r\n"},
    FaultText{FAULT_END_OF_FILE, Severity::Severe, "end-of-file during read, unit %d, file %s\r\n"},
    FaultText{FAULT_WRITE_ERROR, Severity::Severe, "error during write, unit %d, file %s\r\n"},
    FaultText{FAULT_READ_ERROR, Severity::Severe, "error during read, unit %d, file %s\r\n"},
    FaultText{FAULT_SYNTAX, Severity::Severe,
              "list-directed I/O syntax error, unit %d, file %s\r\n"},
    FaultText{FAULT_CONVERSION, Severity::Severe, "input conversion error, unit %d, file %s\r\n"},
    FaultText{FAULT_CONSOLE_EVENT, Severity::Error, "program aborting due to %s event\r\n"},
};

constexpr std::string_view severity_word(Severity severity) {
  return severity == Severity::Error ? "runlib: error" : "runlib: severe";
}

struct MathKindText {
  engine::MathFaultKind kind;
  std::string_view number;
  std::string_view word;
};

constexpr std::array MATH_KIND_TEXTS{
    MathKindText{engine::MathFaultKind::Domain, "6201", "DOMAIN"},
    MathKindText{engine::MathFaultKind::Singularity, "6202", "SING"},
};

// The program's own descriptors, registered at start-up on the main thread
// and closed by whichever thread ends the process.
constexpr std::size_t PROGRAM_FILE_CAPACITY = 8;
std::array<int, PROGRAM_FILE_CAPACITY> g_program_files{};
std::atomic<std::size_t> g_program_file_count{0};

int g_dialog_fd = -1;
std::function<bool()> g_dialog_line_open;

// Set by the first thread that starts to end the process.
std::atomic<bool> g_ending{false};
thread_local bool t_ending = false;

// Lets only the first end of the process go ahead. A second thread that
// gets here (an interrupt during a fault report, or the reverse) waits for
// the end the first one is making, so that no two messages interleave.
void claim_end() {
  if (t_ending) return;
  if (g_ending.exchange(true)) {
    for (;;) ::pause();
  }
  t_ending = true;
}

void append_to_file(const char* path, std::string_view bytes) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // Nowhere is left to report a failure of the failure report.
  (void)write_all(fd, bytes);
  ::close(fd);
}

// Standard error goes to the named file from the first run-time message
// on; the file is appended to, so earlier runs' messages stay in it.
void redirect_standard_error() {
  const char* path = setting_value(SETTING_STDERR_FILE);
  if (path == nullptr) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
}

// Every report starts here: one end per process, and standard error in
// its final place before anything is compared with it or written to it.
void begin_report() {
  claim_end();
  redirect_standard_error();
}

// Writes one run-time message in one piece, as a text-mode stream would:
// every line feed becomes carriage return and line feed, also one that
// already follows a carriage return.
void write_run_time_message(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8 + 16);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  if (const char* log = setting_value(SETTING_MESSAGE_LOG)) append_to_file(log, bytes);
  if (!setting_enabled(SETTING_NO_MESSAGES)) (void)write_all(STDERR_FILENO, bytes);
}

std::string fault_message_line(FaultNumber fault_number, int unit, std::string_view name) {
  const FaultText* entry = nullptr;
  for (const FaultText& candidate : FAULT_TEXTS) {
    if (candidate.number == fault_number) entry = &candidate;
  }
  std::string line(severity_word(entry != nullptr ? entry->severity : Severity::Severe));
  line += " (";
  line += std::to_string(fault_number);
  line += "): ";
  const std::string_view text = entry != nullptr ? entry->text : "\r\n";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      line += std::to_string(unit);
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      line += name;
      ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

// The system's own text for its error code, on a line of its own. A code
// the system has no text for gives a fixed text, with no line end.
std::string system_error_line(int code) {
  std::string line = "runlib: ";
  if (const char* text = ::strerrordesc_np(code)) {
    line += text;
    line += '\n';
  } else {
    line += "FormatMessage failed for sysmem message number ";
    line += std::to_string(code);
  }
  return line;
}

// Writes the message followed by the traceback block, assembled in one
// buffer. Without that buffer the message is written alone.
void write_message_with_traceback(std::string_view message) {
  std::string buffer;
  try {
    buffer.reserve(MESSAGE_BUFFER_SIZE);
  } catch (const std::bad_alloc&) {
    write_run_time_message(message);
    return;
  }
  buffer += message;
  if (!setting_enabled(SETTING_NO_TRACEBACK)) append_traceback(buffer);
  write_run_time_message(buffer);
}

// Both descriptors name one file that is not a terminal: a regular file or
// a pipe that standard output and standard error share, as with 2>&1.
bool one_file_not_a_terminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  if (first.st_dev != second.st_dev || first.st_ino != second.st_ino) return false;
  return ::isatty(a) != 1;
}

// A prompt left open in a file or pipe that standard error shares would
// have the message continue its line; a line feed ends it first. On a
// terminal the user's Enter has ended the visible line, and output and
// error going to different files need nothing either.
void end_open_dialog_line() {
  if (g_dialog_fd < 0 || !g_dialog_line_open) return;
  if (!one_file_not_a_terminal(g_dialog_fd, STDERR_FILENO) || !g_dialog_line_open()) return;
  (void)write_all(g_dialog_fd, "\n");
}

}  // namespace

void report_fatal_fault(FaultNumber fault_number, int unit, std::string_view file_name,
                        int system_error) {
  begin_report();
  end_open_dialog_line();
  if (system_error != 0) write_run_time_message(system_error_line(system_error));
  write_message_with_traceback(fault_message_line(fault_number, unit, file_name));
  // The fault's code carries the severity in its top bits; the system keeps
  // only the low eight bits of a status, which are the fault number.
  end_process(fault_number);
}

void report_math_fault(const engine::MathFault& fault) {
  begin_report();
  const MathKindText* entry = &MATH_KIND_TEXTS[0];
  for (const MathKindText& candidate : MATH_KIND_TEXTS) {
    if (candidate.kind == fault.kind) entry = &candidate;
  }
  std::string message = "\r\nrun-time error M";
  message += entry->number;
  message += ": MATH\r\n- ";
  message += fault.function;
  message += ": ";
  message += entry->word;
  message += " error\r\n";
  write_message_with_traceback(message);
  end_process(MATH_FAILURE_STATUS);
}

void report_console_event(std::string_view event_name, int status) {
  begin_report();
  write_run_time_message(fault_message_line(FAULT_CONSOLE_EVENT, 0, event_name));
  end_process(status);
}

void register_dialog_output(int fd, std::function<bool()> line_open) {
  g_dialog_fd = fd;
  g_dialog_line_open = std::move(line_open);
}

void register_program_file(int fd) {
  const std::size_t slot = g_program_file_count.load(std::memory_order_relaxed);
  // More files than the program ever opens: the rest close with the process.
  if (slot == PROGRAM_FILE_CAPACITY) return;
  g_program_files[slot] = fd;
  g_program_file_count.store(slot + 1, std::memory_order_release);
}

void end_process(int status) {
  claim_end();
  const std::size_t count = g_program_file_count.load(std::memory_order_acquire);
  for (std::size_t i = 0; i < count; ++i) ::close(g_program_files[i]);
  ::_exit(status);
}

}  // namespace gamma_match::console
