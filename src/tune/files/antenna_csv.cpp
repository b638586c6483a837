#include "gamma_match/tune/files/antenna_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// True when the text ends inside a quoted field, so that the record goes on
// on the next line. Only a quote that opens a field opens a quoted field: a
// stray quote inside an unquoted one is left for split_record to name.
bool inside_quotes(std::string_view text) {
  bool inside = false;
  bool field_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inside) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          ++i;
        } else {
          inside = false;
        }
      }
    } else if (c == ',') {
      field_start = true;
    } else if (c == '"' && field_start) {
      inside = true;
      field_start = false;
    } else if (!is_blank(c)) {
      field_start = false;
    }
  }
  return inside;
}

// The fields of one record; false with error set when a quote is misplaced.
bool split_record(std::string_view record, std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  std::size_t at = 0;
  while (true) {
    while (at < record.size() && is_blank(record[at])) ++at;
    std::string field;
    if (at < record.size() && record[at] == '"') {
      ++at;
      while (true) {
        if (at == record.size()) {
          error = "field " + std::to_string(fields.size() + 1) + " has no closing quote";
          return false;
        }
        if (record[at] == '"') {
          if (at + 1 < record.size() && record[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += record[at++];
      }
      while (at < record.size() && is_blank(record[at])) ++at;
      if (at < record.size() && record[at] != ',') {
        error = "field " + std::to_string(fields.size() + 1) + " goes on after its closing quote";
        return false;
      }
    } else {
      const auto end = record.find(',', at);
      const std::string_view text = trim(
          record.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      if (text.find('"') != std::string_view::npos) {
        error = "field " + std::to_string(fields.size() + 1) +
                " holds a quote but does not start with one";
        return false;
      }
      field = text;
      at = end == std::string_view::npos ? record.size() : end;
    }
    fields.push_back(std::move(field));
    if (at >= record.size()) return true;
    ++at;  // the comma
  }
}

// MHz per unit of the frequency column, from the header's first field: a
// word (a run of letters) that names a unit, else MHz.
double header_unit(std::string_view field) {
  struct Unit {
    std::string_view name;
    double mhz;
  };
  constexpr std::array<Unit, 4> UNITS{{{"hz", 1e-6}, {"khz", 1e-3}, {"mhz", 1.0}, {"ghz", 1e3}}};
  std::size_t at = 0;
  while (at < field.size()) {
    while (at < field.size() && !std::isalpha(static_cast<unsigned char>(field[at]))) ++at;
    std::string word;
    while (at < field.size() && std::isalpha(static_cast<unsigned char>(field[at]))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(field[at++])));
    }
    for (const Unit& unit : UNITS) {
      if (word == unit.name) return unit.mhz;
    }
  }
  return 1.0;
}

// A headerless file whose frequencies are all above this is in hertz.
constexpr double HERTZ_ABOVE = 100000.0;

}  // namespace

AntennaLoad parse_antenna_csv(LineReader& lines) {
  AntennaLoad load;
  LineWarnings warnings;
  std::vector<NumberedPoint> rows;
  std::vector<std::string> fields;
  std::string record;
  bool first_seen = false;
  bool headerless = false;
  std::uint64_t first_row_line = 0;
  double lowest = 0.0;  // the lowest frequency, in the file's unit
  double mhz_per_unit = 1.0;
  const auto fail = [&](std::uint64_t line, std::string_view message) {
    load.error = at_line(line, message);
    load.warnings = warnings.texts();
    return load;
  };
  while (true) {
    std::string_view line;
    LineReader::Status status = lines.next(line);
    if (status == LineReader::Status::End) break;
    if (status != LineReader::Status::Line) {
      load.error = reading_error(lines, status);
      load.warnings = warnings.texts();
      return load;
    }
    const std::uint64_t line_number = lines.line_number();
    if (trim(line).empty()) continue;
    record.assign(line);
    while (inside_quotes(record)) {
      status = lines.next(line);
      if (status == LineReader::Status::End) break;  // split_record names the open quote
      if (status != LineReader::Status::Line) {
        load.error = reading_error(lines, status);
        load.warnings = warnings.texts();
        return load;
      }
      if (record.size() + 1 + line.size() > MAX_ANTENNA_LINE_BYTES) {
        return fail(line_number, "a quoted field runs on past " +
                                     std::to_string(MAX_ANTENNA_LINE_BYTES) + " bytes");
      }
      record += '\n';
      record += line;
    }
    std::string error;
    if (!split_record(record, fields, error)) return fail(line_number, error);
    if (!first_seen) {
      first_seen = true;
      first_row_line = line_number;
      headerless = parse_number(fields.front()).has_value();
      if (!headerless) {
        mhz_per_unit = header_unit(fields.front());
        continue;
      }
    }
    if (fields.size() != 3) {
      return fail(line_number,
                  "expected 3 fields (frequency,R,X), found " + std::to_string(fields.size()));
    }
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    const auto row = parse_row_numbers(views, line_number, load.error);
    if (!row) {
      load.warnings = warnings.texts();
      return load;
    }
    const std::array<double, 3>& numbers = *row;
    const double frequency_mhz = numbers[0] * mhz_per_unit;
    if (!std::isfinite(frequency_mhz)) {
      return fail(line_number,
                  "the frequency " + visible_bytes(fields[0]) + " is beyond any finite frequency");
    }
    if (frequency_mhz < 0.0) return fail(line_number, "the frequency is negative");
    if (rows.size() == MAX_ANTENNA_POINTS) {
      return fail(line_number,
                  "more than " + std::to_string(MAX_ANTENNA_POINTS) + " frequency points");
    }
    // The design is computed in single precision: a value beyond it would
    // end in a math failure that could name neither the line nor the value.
    for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
      if (!(std::fabs(numbers[i]) <= FLT_MAX)) {
        return fail(line_number, std::string(i == 1 ? "the resistance " : "the reactance ") +
                                     visible_bytes(fields[i]) +
                                     " ohms is beyond the design's single precision (at most " +
                                     shortest_single(FLT_MAX) + ")");
      }
    }
    if (numbers[1] < 0.0) {
      warnings.add("negative", line_number,
                   "the resistance " + visible_bytes(fields[1]) + " ohms is negative");
    }
    lowest = rows.empty() ? numbers[0] : std::min(lowest, numbers[0]);
    rows.push_back({{frequency_mhz, {numbers[1], numbers[2]}}, line_number});
  }
  std::string header_warning;
  if (headerless && !rows.empty()) {
    // The columns of an analyzer's plain dump; in hertz where no antenna
    // measured in MHz would be.
    if (lowest > HERTZ_ABOVE) {
      for (NumberedPoint& row : rows) row.point.frequency_mhz *= 1e-6;
      header_warning =
          "no header row: the columns are read as Hz, R, X (every frequency is above " +
          std::to_string(static_cast<int>(HERTZ_ABOVE)) + ")";
    } else {
      header_warning = "no header row: the columns are read as MHz, R, X";
    }
  }
  AntennaLoad table = table_of_rows(std::move(rows), warnings);
  if (!header_warning.empty()) {
    table.warnings.insert(table.warnings.begin(), at_line(first_row_line, header_warning));
  }
  return table;
}

AntennaLoad parse_antenna_csv(std::string_view text) {
  LineReader lines(text);
  return parse_antenna_csv(lines);
}

}  // namespace gamma_match::tune
