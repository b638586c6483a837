// The free-form reader: one answer per call, from a new line of input.
//
// Each read flushes the pending prompt, starts a new line (the rest of the
// previous one is discarded), finds the first value (passing over empty
// lines), stores it or leaves the target unchanged for a null value, and
// never looks at the rest of the line. Memory stays bounded whatever the
// input holds: lines are streamed, never held whole.
#pragma once

#include <functional>
#include <optional>

#include "console/byte_source.h"
#include "console/input_fault.h"

namespace gamma_match::console {

struct ReaderOptions {
  // A line holding only the character with code 26 is the end of input.
  bool ctrl_z_is_end_of_input = false;
};

class FreeFormReader {
 public:
  // before_read runs at the start of every read, before any input is taken
  // (the dialog's flush_pending_prompt).
  FreeFormReader(ByteSource& source, std::function<void()> before_read = {},
                 ReaderOptions options = {});
  ~FreeFormReader();
  FreeFormReader(const FreeFormReader&) = delete;
  FreeFormReader& operator=(const FreeFormReader&) = delete;

  // One free-form read into a single-precision variable.
  [[nodiscard]] std::optional<InputFault> read_number(float& target);
  // One free-form read into a one-character variable.
  [[nodiscard]] std::optional<InputFault> read_character(char& target);

 private:
  struct State;
  State* state_;
};

}  // namespace gamma_match::console
