// The lines of an antenna file (read by text/line_reader.h, a stream in
// pieces of bounded size) and the warnings gathered while reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/text/line_reader.h"

namespace gamma_match::tune {

// The longest line an antenna file may hold, in bytes without its line end.
inline constexpr std::size_t MAX_ANTENNA_LINE_BYTES = MAX_LINE_BYTES;
// The most frequency points an antenna file may hold.
inline constexpr std::size_t MAX_ANTENNA_POINTS = 200000;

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
