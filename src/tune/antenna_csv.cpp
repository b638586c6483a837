#include "antenna_csv.h"

#include <array>
#include <optional>
#include <string>

#include "text_fields.h"

namespace gamma_match::tune {

AntennaLoad parse_antenna_csv(std::string_view text) {
  AntennaLoad load;
  std::vector<AntennaPoint> points;
  bool header_seen = false;
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    if (line.empty()) continue;
    const auto fields = split_on(line, ',');
    if (!header_seen) {
      header_seen = true;
      if (parse_number(fields.front())) {
        load.error = at_line(line_number, "expected a header row such as MHz,R,X");
        return load;
      }
      continue;
    }
    if (fields.size() != 3) {
      load.error = at_line(line_number,
                           "expected 3 fields (MHz,R,X), found " + std::to_string(fields.size()));
      return load;
    }
    const auto row = parse_row_numbers(fields, line_number, load.error);
    if (!row) return load;
    const std::array<double, 3>& numbers = *row;
    if (numbers[0] < 0.0) {
      load.error = at_line(line_number, "the frequency is negative");
      return load;
    }
    if (!points.empty() && !(numbers[0] > points.back().frequency_mhz)) {
      load.error = at_line(line_number, "the frequency is not above the one before it");
      return load;
    }
    points.push_back({numbers[0], {numbers[1], numbers[2]}});
  }
  return loaded_table(std::move(points));
}

}  // namespace gamma_match::tune
