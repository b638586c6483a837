// The free-form reader: one answer per call, from a new line of input.
//
// Each read calls before_read (the dialog's flush_pending_prompt), starts a
// new line (what remained of the previous one is passed over), finds the
// first value (passing over empty lines and lines of blanks), stores it or
// leaves the target unchanged for a null value, and never looks at the rest
// of the line. A read that ends in a fault leaves the target unchanged.
// Memory stays bounded whatever the input holds: lines are streamed through
// a fixed buffer, never held whole.
#pragma once

#include <gamma_match/console/byte_source.h>
#include <gamma_match/console/input_fault.h>
#include <gamma_match/console/line_input.h>

#include <functional>
#include <optional>

namespace gamma_match::console {

struct ReaderOptions {
  // A line holding only the character with code 26 is the end of input.
  bool ctrl_z_is_end_of_input = false;
};

class FreeFormReader {
 public:
  FreeFormReader(ByteSource& source, std::function<void()> before_read = {},
                 ReaderOptions options = {});
  FreeFormReader(const FreeFormReader&) = delete;
  FreeFormReader& operator=(const FreeFormReader&) = delete;

  // One free-form read into a single-precision variable: a number, a
  // logical value (T stores -1.0, F stores 0.0), the first number of a
  // parenthesised pair, or nothing for a comma, a slash or an empty repeat
  // prefix. Faults: 24 end of input, 39 read error, 59 malformed value, 64
  // a value that does not convert (too large, a quoted text, a repeat count
  // that is not an integer).
  [[nodiscard]] ReadResult read_number(float& target);

  // One free-form read into a one-character variable: the first character
  // of a quoted or bare text (a blank for an empty quoted text), or nothing
  // for a comma, a slash or an empty repeat prefix. Faults: 24, 39, and 59
  // for a text of more than 2049 characters or a value after a repeat prefix
  // that is not a quoted text, a slash or empty.
  [[nodiscard]] ReadResult read_character(char& target);

 private:
  // One read: the prompt flush, a new line, then value_of finds the value;
  // target changes only when a value was found and nothing failed.
  template <typename T>
  ReadResult read(T& target, ReadResult (FreeFormReader::*value_of)(std::optional<T>&));
  ReadResult find_value(int& c);
  ReadResult number_value(std::optional<float>& value);
  ReadResult rest_of_pair();
  bool skip_digits();
  ReadResult character_value(std::optional<char>& value);
  ReadResult after_character_repeat(std::optional<char>& value);
  ReadResult quoted_text(std::optional<char>& value);
  ReadResult bare_text(char first, std::size_t count, std::optional<char>& value);

  LineInput input_;
  std::function<void()> before_read_;
};

}  // namespace gamma_match::console
