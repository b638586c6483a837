#include "gamma_match/tune/files/touchstone_two_port.h"

#include <array>
#include <cmath>
#include <optional>

#include "gamma_match/tune/files/touchstone_options.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr std::size_t TWO_PORT_FIELDS = 9;

}  // namespace

TwoPortLoad parse_two_port(LineReader& lines) {
  TwoPortLoad load;
  TouchstoneOptions options;
  std::vector<TwoPortPoint> points;
  bool options_seen = false;
  const auto fail = [&](std::string_view message) {
    load.error = at_line(lines.line_number(), message);
    load.table = TwoPortTable();
    return load;
  };
  while (true) {
    std::string_view raw;
    const LineReader::Status status = lines.next(raw);
    if (status == LineReader::Status::End) break;
    if (status != LineReader::Status::Line) {
      load.error = reading_error(lines, status);
      return load;
    }
    const std::string_view line = trim(raw.substr(0, raw.find('!')));
    if (line.empty()) continue;
    if (line.front() == '[') {
      return fail("Touchstone 2.0 keywords are not read in a two-port file; write it as version 1");
    }
    if (line.front() == '#') {
      if (options_seen) continue;  // only the first option line counts
      if (!points.empty()) return fail("the option line must come before the data");
      options_seen = true;
      const std::string error = read_touchstone_options(line.substr(1), options, false);
      if (!error.empty()) return fail(error);
      if (options.parameter != TouchstoneParameter::S) {
        return fail("a feed line's two-port file must give S parameters");
      }
      continue;
    }
    const std::vector<std::string_view> fields = split_blanks(line);
    if (fields.size() != TWO_PORT_FIELDS) {
      return fail("expected a frequency and S11, S21, S12, S22 (9 numbers), found " +
                  std::to_string(fields.size()) + " fields");
    }
    std::array<double, TWO_PORT_FIELDS> numbers{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::optional<double> number = parse_number(fields[i]);
      if (!number) return fail(number_complaint(fields[i]));
      numbers[i] = *number;
    }
    const double frequency_mhz = numbers[0] * options.mhz_per_unit;
    if (!std::isfinite(frequency_mhz)) {
      return fail("the frequency " + visible_bytes(fields[0]) + " is beyond any finite frequency");
    }
    if (frequency_mhz < 0.0) return fail("the frequency is negative");
    if (!points.empty() && !(frequency_mhz > points.back().frequency_mhz)) {
      return fail("the frequency is not above the one before it");
    }
    if (points.size() == MAX_ANTENNA_POINTS) {
      return fail("more than " + std::to_string(MAX_ANTENNA_POINTS) + " frequency points");
    }
    const auto s = [&](std::size_t at) {
      return touchstone_value(numbers[at], numbers[at + 1], options.format);
    };
    const TwoPortPoint point{frequency_mhz, s(1), s(3), s(5), s(7)};
    // A magnitude of 1.8e8 dB is no cable's: it overflows to infinity.
    for (const auto& [name, value] : {std::pair{"S11", point.s11}, std::pair{"S22", point.s22}}) {
      if (!std::isfinite(value.real()) || !std::isfinite(value.imag())) {
        return fail(std::string(name) + " is not a finite number");
      }
    }
    if (!(std::abs(point.s21) > 0.0) || !(std::abs(point.s12) > 0.0) ||
        !std::isfinite(std::abs(point.s21 * point.s12))) {
      return fail("S21 and S12 must be finite and not 0: a feed line passes its signal");
    }
    // A feed line gives out no more power than it takes: a file far beyond
    // that is some other two-port's, or read with its ports or format wrong.
    const PowerBalance balance = power_balance(point);
    const bool first = !(balance.port2 > balance.port1);
    const double most = first ? balance.port1 : balance.port2;
    // Written so that NaN fails it.
    if (!(most <= TWO_PORT_MAX_BALANCE)) {
      return fail(format_text(
          "%s is %s at %.6g MHz: more than twice the power in comes out, as of no feed line; "
          "check the file's ports and format",
          first ? "|S11|^2 + |S21|^2" : "|S22|^2 + |S12|^2",
          std::isfinite(most) ? format_text("%.4g", most).c_str() : "beyond any finite number",
          frequency_mhz));
    }
    points.push_back(point);
  }
  if (points.empty()) {
    load.error = "no frequency points";
    return load;
  }
  load.table = TwoPortTable(std::move(points), options.reference);
  return load;
}

TwoPortLoad parse_two_port(std::string_view text) {
  LineReader lines(text);
  return parse_two_port(lines);
}

}  // namespace gamma_match::tune
