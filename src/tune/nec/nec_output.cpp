#include "gamma_match/tune/nec/nec_output.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace gamma_match::tune::nec {

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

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

// nec2c ends a failed run at once, with its message as the last lines.
std::string error_block(const std::vector<std::string_view>& lines) {
  std::string block;
  int taken = 0;
  for (std::size_t i = lines.size(); i-- > 0 && taken < 2;) {
    const std::string_view line = trimmed(lines[i]);
    if (line.empty()) continue;
    block = taken == 0 ? std::string(line) : std::string(line) + " / " + block;
    ++taken;
  }
  return block;
}

}  // namespace

NecOutcome<std::vector<NecPoint>> parse_nec_output(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::vector<NecPoint> points;
  bool complete = false;
  bool impedance_missing = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.find("TOTAL RUN TIME") != std::string_view::npos) complete = true;
    if (const auto f = value_after(line, "FREQUENCY :"); f && line.find("MHz") != line.npos) {
      if (!points.empty() && std::isnan(points.back().input.real())) impedance_missing = true;
      points.push_back({*f, {NAN, NAN}, NAN});
      continue;
    }
    if (points.empty()) continue;
    if (line.find("ANTENNA INPUT PARAMETERS") != std::string_view::npos) {
      // Two heading lines, then one line per source: tag, segment, voltage,
      // current, impedance, admittance, power.
      for (std::size_t j = i + 3; j < lines.size(); ++j) {
        if (trimmed(lines[j]).empty()) continue;
        const std::vector<double> v = numbers_in(lines[j]);
        if (v.size() >= 8) points.back().input = {v[6], v[7]};
        break;
      }
      continue;
    }
    if (const auto g = value_after(line, "AVERAGE POWER GAIN:")) {
      points.back().average_gain = *g;
      continue;
    }
    if (line.find("AVERAGE POWER GAIN:") != std::string_view::npos) {
      points.back().average_gain = NAN;  // printed, but not a number
    }
  }
  if (!complete) {
    const std::string block = error_block(lines);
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
