#include "gamma_match/tune/files/antenna_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

void LineWarnings::add(std::string_view kind, std::uint64_t line, std::string message) {
  const auto found =
      std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.key == kind; });
  if (found == kinds_.end()) {
    kinds_.push_back({std::string(kind), line, line, 1, std::move(message)});
    return;
  }
  found->last_line = line;
  ++found->count;
}

std::vector<std::string> LineWarnings::texts() const {
  std::vector<std::string> texts;
  for (const Kind& k : kinds_) {
    std::string text = at_line(k.first_line, k.message);
    if (k.count > 1) {
      text += " (and " + std::to_string(k.count - 1) + " more line" + (k.count > 2 ? "s" : "") +
              " like it, the last line " + std::to_string(k.last_line) + ")";
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

AntennaLoad table_of_rows(std::vector<NumberedPoint> rows, LineWarnings& warnings) {
  const auto lower = [](const NumberedPoint& a, const NumberedPoint& b) {
    return a.point.frequency_mhz < b.point.frequency_mhz;
  };
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (lower(rows[i], rows[i - 1])) {
      warnings.add("order", rows[i].line,
                   "the frequency is below the one before it: the rows are sorted by frequency");
    }
  }
  // Stable, so that rows of one frequency stay in the file's order.
  if (!std::is_sorted(rows.begin(), rows.end(), lower)) {
    std::stable_sort(rows.begin(), rows.end(), lower);
  }
  // A row given twice, the same frequency and the same impedance, as an
  // analyzer that repeats its last point writes it, is one reading.
  std::vector<NumberedPoint> once;
  once.reserve(rows.size());
  for (const NumberedPoint& row : rows) {
    if (!once.empty() && row.point.frequency_mhz == once.back().point.frequency_mhz &&
        row.point.impedance == once.back().point.impedance) {
      warnings.add("repeat", row.line,
                   "the row repeats line " + std::to_string(once.back().line) +
                       " exactly: it is taken once");
      continue;
    }
    once.push_back(row);
  }
  rows = std::move(once);
  const NumberedPoint* twice = nullptr;  // the later row of the pair named
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].point.frequency_mhz == rows[i - 1].point.frequency_mhz &&
        (twice == nullptr || rows[i].line < twice->line)) {
      twice = &rows[i];
    }
  }
  AntennaLoad load;
  if (twice != nullptr) {
    load.error = "lines " + std::to_string((twice - 1)->line) + " and " +
                 std::to_string(twice->line) + " both give the frequency " +
                 format_text("%.12g", twice->point.frequency_mhz) +
                 " MHz: give each frequency once";
  } else {
    std::vector<AntennaPoint> points;
    points.reserve(rows.size());
    for (const NumberedPoint& row : rows) points.push_back(row.point);
    load = loaded_table(std::move(points));
  }
  load.warnings = warnings.texts();
  return load;
}

std::string reading_error(const LineReader& reader, LineReader::Status status) {
  if (status == LineReader::Status::TooLong) {
    return at_line(reader.line_number(), "longer than " + std::to_string(MAX_ANTENNA_LINE_BYTES) +
                                             " bytes, more than any antenna file holds");
  }
  return std::string("cannot read: ") + std::strerror(reader.error_number());
}

}  // namespace gamma_match::tune
