// The input lines of a free-form read, streamed through a fixed buffer.
//
// A line is the bytes up to its line feed; a carriage return directly before
// the line feed belongs to the line end, any other is an ordinary character;
// the last line may end without a line feed. Lines are never held whole, so
// memory stays bounded whatever the input holds. Bytes are asked of the
// source only when a character is needed, never ahead of it (one byte after
// a carriage return decides whether it ends the line).
#pragma once

#include <gamma_match/console/byte_source.h>
#include <gamma_match/console/input_fault.h>

#include <cstddef>
#include <memory>

namespace gamma_match::console {

// What peek returns at the end of the current line.
inline constexpr int END_OF_LINE = -1;

class LineInput {
 public:
  // With ctrl_z_ends_input, a line that holds only the character with code 26
  // is the end of input.
  LineInput(ByteSource& source, bool ctrl_z_ends_input);

  // Starts a read on a new line: what remains of the line the previous read
  // stopped in is passed over through its line feed. Fault 24 when no line
  // follows.
  [[nodiscard]] ReadResult begin_read();

  // The current character (0 to 255), or END_OF_LINE.
  [[nodiscard]] int peek() { return char_at(0); }
  // The character after the current one, which must not be END_OF_LINE.
  [[nodiscard]] int peek_second() { return char_at(1); }
  // Moves past the current character, which must not be END_OF_LINE.
  void advance() { ++begin_; }
  // Moves past blanks and tabs within the current line.
  void skip_blanks();
  // At END_OF_LINE: moves to the start of the next line. Fault 24 when the
  // input has ended.
  [[nodiscard]] ReadResult next_line();

  // The failure of the source during the current read, if any: fault 39 with
  // the system's code. Once it has happened the input looks ended until the
  // next read.
  [[nodiscard]] const ReadResult& source_fault() const { return source_fault_; }

 private:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

  bool ensure(std::size_t count);
  int char_at(std::size_t offset);
  ReadResult begin_line();
  InputFault end_of_input() const;

  ByteSource& source_;
  bool ctrl_z_ends_input_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the current character
  std::size_t end_ = 0;    // one past the bytes read so far
  bool source_ended_ = false;
  int end_error_ = 0;  // the system's code when the end came as a broken pipe
  ReadResult source_fault_;
  bool inside_line_ = false;  // a read has begun, so a line's rest may remain
};

}  // namespace gamma_match::console
