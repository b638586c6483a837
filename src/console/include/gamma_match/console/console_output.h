// The dialog's output side: free-form lines, fixed-format lines and prompts,
// with the single pending prompt line that the reader flushes.
//
// Every line is composed in a buffer and goes to the sink in one write,
// ended by carriage return and line feed, as soon as it ends. The only text
// held back is the pending prompt line.
#pragma once

#include <gamma_match/console/fixed_format.h>
#include <gamma_match/console/transfer.h>

#include <span>
#include <string>
#include <string_view>

namespace gamma_match::console {

// Where the dialog's bytes go.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of bytes, or stops where the system refuses the write and
  // gives its error code.
  virtual Transfer write_all(std::string_view bytes) = 0;
};

// A sink on an open file descriptor (standard output or the output file).
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  Transfer write_all(std::string_view bytes) override;

 private:
  int fd_;
};

// One item of a free-form line: a text, or a single-precision value.
struct FreeFormItem {
  enum class Kind { Text, Value };
  Kind kind;
  std::string_view text;
  float value = 0.0f;

  static constexpr FreeFormItem of_text(std::string_view t) { return {Kind::Text, t, 0.0f}; }
  static constexpr FreeFormItem of_value(float v) { return {Kind::Value, {}, v}; }
};

// Called with the system's error code when a write is refused. The program's
// handler ends the run and does not return.
using WriteFailureHandler = void (*)(int system_error);

class ConsoleOutput {
 public:
  // interactive: standard input is a terminal, so a pending prompt is put on
  // the console when a read begins.
  ConsoleOutput(OutputSink& sink, bool interactive, WriteFailureHandler on_write_failure);

  // A free-form line: a blank before a leading text, values as 15-character
  // fields, at most 79 characters per line; an empty list is one blank.
  void write_free_form_line(std::span<const FreeFormItem> items);
  void write_free_form_line(std::initializer_list<FreeFormItem> items) {
    write_free_form_line(std::span<const FreeFormItem>(items.begin(), items.size()));
  }

  // Fixed-format output: every line it makes ends with a line end.
  void write_fixed_format(FixedFormat format, std::span<const float> values = {});

  // A prompt: composed into the pending prompt line, written by nothing here.
  void write_prompt(FixedFormat format, std::span<const float> values = {});

  // Start of every read: on an interactive console the pending prompt goes
  // out without a line end; otherwise it stays pending.
  void flush_pending_prompt();

  // True while a prompt has been put on the console and no output has
  // followed it (the cursor stands behind the prompt text).
  bool line_open() const { return line_open_; }

  // The pending prompt text (for inspection; it is never written at the end).
  std::string_view pending_prompt() const { return pending_; }

 private:
  // Starts the current line: the pending prompt's text when there is one.
  void begin_line();
  void compose(FixedFormat format, std::span<const float> values);
  void end_line();
  void emit(std::string_view bytes);

  OutputSink& sink_;
  bool interactive_;
  WriteFailureHandler on_write_failure_;
  std::string line_;
  std::string pending_;
  bool has_pending_ = false;
  bool line_open_ = false;
};

}  // namespace gamma_match::console
