// Text read as a stream of lines of bounded length, from a file or from
// memory: the one line reader of the antenna files, the base decks and the
// NEC-2 program's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gamma_match::tune {

// The longest line, in bytes without its line end, unless a reader is told
// otherwise.
inline constexpr std::size_t MAX_LINE_BYTES = 4096;

// Lines from a file descriptor or from text in memory. A line ends at LF,
// CR LF or a lone CR, or at the end of the input; a UTF-8 byte order mark at
// the very start is dropped. Memory stays bounded whatever the input: a line
// longer than max_line_bytes ends the reading.
class LineReader {
 public:
  enum class Status { Line, End, TooLong, Failed };

  // Reads fd, which stays open, in pieces of buffer_bytes (at least
  // max_line_bytes + 2; a small size tests the pieces' seams).
  explicit LineReader(int fd, std::size_t buffer_bytes = 16 * MAX_LINE_BYTES,
                      std::size_t max_line_bytes = MAX_LINE_BYTES);
  // Reads the text.
  explicit LineReader(std::string_view text, std::size_t max_line_bytes = MAX_LINE_BYTES);

  // The next line; the view stays valid until the next call. After End,
  // TooLong or Failed every call returns the same.
  Status next(std::string_view& line);
  // The next line that holds more than blanks, left to be read again by the
  // following next(): lets a reader look at the start of the input.
  Status peek_significant(std::string_view& line);

  // The number of the line returned last (or the one too long).
  std::uint64_t line_number() const { return line_number_; }
  int error_number() const { return error_number_; }  // errno after Failed
  // The bytes taken so far, line ends included.
  std::uint64_t bytes_taken() const { return bytes_taken_; }
  std::size_t max_line_bytes() const { return max_line_bytes_; }

 private:
  bool refill();

  int fd_ = -1;
  std::size_t max_line_bytes_ = MAX_LINE_BYTES;
  std::uint64_t bytes_taken_ = 0;
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // the bytes not yet taken: [data_ + pos_, data_ + end_)
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool start_checked_ = false;
  bool pending_ = false;  // peek_significant left a line to read again
  std::string_view pending_line_;
  Status stopped_ = Status::Line;  // End, TooLong or Failed once reading stopped
  std::uint64_t line_number_ = 0;
  int error_number_ = 0;
};

}  // namespace gamma_match::tune
