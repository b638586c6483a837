#include "gamma_match/tune/nec/nec_output.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "gamma_match/tune/nec/nec_limits.h"
#include "gamma_match/tune/text/line_reader.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune::nec {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<double> numbers_in(std::string_view line) {
  std::vector<double> values;
  std::string copy(line);
  const char* p = copy.c_str();
  while (*p != '\0') {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    values.push_back(v);
    p = end;
  }
  return values;
}

// The number after `label` on the line, e.g. "FREQUENCY : 1.4200E+01 MHz" or
// "AVERAGE POWER GAIN:  9.4315E-01 - SOLID ANGLE ...". "-NAN" reads as NaN.
std::optional<double> value_after(std::string_view line, std::string_view label) {
  const std::size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  std::string rest(trimmed(line.substr(at + label.size())));
  char* end = nullptr;
  const double v = std::strtod(rest.c_str(), &end);
  if (end == rest.c_str()) return std::nullopt;
  return v;
}

// nec2c ends a failed run at once, with its message as the last lines:
// the last two that hold anything are kept, as a message quotes them.
class LastLines {
 public:
  void take(std::string_view line) {
    line = trimmed(line);
    if (line.empty()) return;
    before_ = std::move(last_);
    last_ = quoted_excerpt(line, MAX_QUOTED_BYTES);
  }
  std::string block() const { return before_.empty() ? last_ : before_ + " / " + last_; }

 private:
  std::string before_;
  std::string last_;
};

}  // namespace

NecOutcome<std::vector<NecPoint>> parse_nec_output(std::string_view text) {
  LineReader lines(text, MAX_OUTPUT_LINE_BYTES);
  std::vector<NecPoint> points;
  bool complete = false;
  bool impedance_missing = false;
  // After the heading of the input parameters: its two heading lines, then
  // one line per source: tag, segment, voltage, current, impedance,
  // admittance, power.
  int headings_left = -1;
  int gains_of_point = 0;  // average gains printed for the last point
  LastLines last;
  std::string_view line;
  for (;;) {
    const LineReader::Status status = lines.next(line);
    if (status == LineReader::Status::End) break;
    if (status != LineReader::Status::Line) {
      return nec_error(NecErrorKind::ProgramFailed,
                       "nec2c's output has a line longer than " +
                           std::to_string(MAX_OUTPUT_LINE_BYTES) + " bytes (line " +
                           std::to_string(lines.line_number()) +
                           "), which nec2c never writes; check the program named with --nec2c");
    }
    last.take(line);
    if (headings_left > 0) {
      --headings_left;
      continue;
    }
    if (headings_left == 0) {
      if (trimmed(line).empty()) continue;
      headings_left = -1;
      const std::vector<double> v = numbers_in(line);
      if (v.size() >= 8) points.back().input = {v[6], v[7]};
      continue;
    }
    if (line.find("TOTAL RUN TIME") != std::string_view::npos) complete = true;
    if (const auto f = value_after(line, "FREQUENCY :"); f && line.find("MHz") != line.npos) {
      if (!points.empty() && std::isnan(points.back().input.real())) impedance_missing = true;
      points.push_back({*f, {NAN, NAN}, NAN});
      gains_of_point = 0;
      continue;
    }
    if (points.empty()) continue;
    if (line.find("ANTENNA INPUT PARAMETERS") != std::string_view::npos) {
      // A further excitation of the same frequency (a deck that solves
      // its structure for several sources in turn) is a point of its own.
      if (!std::isnan(points.back().input.real())) {
        points.push_back({points.back().frequency_mhz, {NAN, NAN}, NAN});
        gains_of_point = 0;
      }
      headings_left = 2;
      continue;
    }
    if (line.find("AVERAGE POWER GAIN:") != std::string_view::npos) {
      // Printed, but not a number: NaN.
      const double g = value_after(line, "AVERAGE POWER GAIN:").value_or(NAN);
      NecPoint& p = points.back();
      if (gains_of_point == 0) {
        p.average_gain = g;
      } else if (gains_of_point == 1) {
        p.average_gain = (4.0 * p.average_gain - g) / 3.0;
      }
      ++gains_of_point;
    }
  }
  if (!complete) {
    const std::string block = last.block();
    return nec_error(
        NecErrorKind::ProgramFailed,
        "nec2c stopped with an error" +
            (block.empty() ? std::string(" and no output") : ": " + block) +
            "; check the deck (write it with --nec-deck FILE and open it in a NEC-2 viewer)");
  }
  if (points.empty() || impedance_missing || std::isnan(points.back().input.real())) {
    return nec_error(NecErrorKind::NoImpedance,
                     "nec2c's output holds no input impedance: the deck solved no source; check "
                     "that the source lies on a wire of the deck");
  }
  return points;
}

}  // namespace gamma_match::tune::nec
