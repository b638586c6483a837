// The lines of an antenna file, read as a stream in pieces of bounded size,
// and the warnings gathered while reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

// The longest line an antenna file may hold, in bytes without its line end.
inline constexpr std::size_t MAX_ANTENNA_LINE_BYTES = 4096;
// The most frequency points an antenna file may hold.
inline constexpr std::size_t MAX_ANTENNA_POINTS = 200000;

// Lines from a file descriptor or from text in memory. A line ends at LF,
// CR LF or a lone CR, or at the end of the input; a UTF-8 byte order mark at
// the very start is dropped. Memory stays bounded whatever the input: a line
// longer than MAX_ANTENNA_LINE_BYTES ends the reading.
class LineReader {
 public:
  enum class Status { Line, End, TooLong, Failed };

  // Reads fd, which stays open, in pieces of buffer_bytes (at least
  // MAX_ANTENNA_LINE_BYTES + 2; a small size tests the pieces' seams).
  explicit LineReader(int fd, std::size_t buffer_bytes = 16 * MAX_ANTENNA_LINE_BYTES);
  explicit LineReader(std::string_view text);  // reads the text

  // The next line; the view stays valid until the next call. After End,
  // TooLong or Failed every call returns the same.
  Status next(std::string_view& line);
  // The next line that holds more than blanks, left to be read again by the
  // following next(): lets a reader look at the start of the input.
  Status peek_significant(std::string_view& line);

  // The number of the line returned last (or the one too long).
  std::uint64_t line_number() const { return line_number_; }
  int error_number() const { return error_number_; }  // errno after Failed

 private:
  bool refill();

  int fd_ = -1;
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

// Warnings about single lines, gathered by kind: the first line of each kind
// is named with its message, and further lines of that kind are counted,
// so that a file of many odd rows gives a few lines of warning.
class LineWarnings {
 public:
  // Records a warning of the given kind (a short fixed key) at line.
  void add(std::string_view kind, std::uint64_t line, std::string message);
  // "line 7: message", with "(and 3 more lines like it, the last line 12)"
  // where the kind came back.
  std::vector<std::string> texts() const;

 private:
  struct Kind {
    std::string key;
    std::uint64_t first_line = 0;
    std::uint64_t last_line = 0;
    std::uint64_t count = 0;
    std::string message;
  };
  std::vector<Kind> kinds_;
};

// A data row of an antenna file: its point and the line it is on.
struct NumberedPoint {
  AntennaPoint point;
  std::uint64_t line = 0;
};

// The table of an antenna file's rows, in the file's order. Rows out of
// order are sorted by frequency, with a warning at each line whose frequency
// is below the one before it ("line 5: ..."; the first named, the rest
// counted); two rows of one frequency are refused, naming both lines (of all
// such pairs, the one whose later line comes first in the file).
AntennaLoad table_of_rows(std::vector<NumberedPoint> rows, LineWarnings& warnings);

// The complaint for a stopped reader: the line that is too long, or the
// system's reason for a failed read.
std::string reading_error(const LineReader& reader, LineReader::Status status);

}  // namespace gamma_match::tune
