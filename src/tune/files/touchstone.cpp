#include "gamma_match/tune/files/touchstone.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string>

#include "gamma_match/tune/files/touchstone_options.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// The impedance the data value stands for, or nullopt where it has none.
std::optional<Impedance> impedance_of(std::complex<double> value, const TouchstoneOptions& options,
                                      bool normalised) {
  const double scale = normalised ? options.reference : 1.0;
  Impedance z;
  switch (options.parameter) {
    case TouchstoneParameter::S:
      z = options.reference * (1.0 + value) / (1.0 - value);
      break;
    case TouchstoneParameter::Y:
      z = scale / value;
      break;
    case TouchstoneParameter::Z:
      z = scale * value;
      break;
    case TouchstoneParameter::G:
    case TouchstoneParameter::H:
      return std::nullopt;  // refused with the option line
  }
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return std::nullopt;
  return z;
}

// A keyword line "[Name] argument": the name in lower case with its blanks
// as single spaces, and the argument.
struct Keyword {
  std::string name;
  std::string_view argument;
};

std::optional<Keyword> keyword_of(std::string_view line) {
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  Keyword keyword;
  for (const std::string_view word : split_blanks(line.substr(1, close - 1))) {
    if (!keyword.name.empty()) keyword.name += ' ';
    for (const char c : word) {
      keyword.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  keyword.argument = trim(line.substr(close + 1));
  return keyword;
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

class TouchstoneParser {
 public:
  explicit TouchstoneParser(LineReader& lines) : lines_(lines) {}

  AntennaLoad parse() {
    std::string_view raw;
    LineReader::Status status = LineReader::Status::Line;
    while (!ended_ && (status = lines_.next(raw)) == LineReader::Status::Line) {
      line_ = lines_.line_number();
      const std::string_view line = trim(raw.substr(0, raw.find('!')));
      if (line.empty()) continue;
      if (!take(line)) return failed();
    }
    if (!ended_ && status != LineReader::Status::End) {
      load_.error = reading_error(lines_, status);
      return failed();
    }
    if (!finish()) return failed();
    if (points_.empty() && rows_ > 0) {
      load_.error = "no frequency point has a finite impedance";
      return failed();
    }
    return table_of_rows(std::move(points_), warnings_);
  }

 private:
  AntennaLoad failed() {
    load_.warnings = warnings_.texts();
    return std::move(load_);
  }

  bool fail(std::string_view message) {
    load_.error = at_line(line_, message);
    return false;
  }

  bool take(std::string_view line) {
    if (in_information_) {
      const auto keyword = line.front() == '[' ? keyword_of(line) : std::nullopt;
      if (keyword && keyword->name == "end information") in_information_ = false;
      return true;
    }
    if (reference_pending_) {
      reference_pending_ = false;
      return take_reference(line);
    }
    if (line.front() == '[') return take_keyword(line);
    significant_seen_ = true;
    if (line.front() == '#') {
      if (!options_seen_) {
        if (rows_ > 0) return fail("the option line must come before the data");
        options_seen_ = true;
        const double file_reference = options_.reference;
        const std::string error = read_touchstone_options(line.substr(1), options_, true);
        if (!error.empty()) return fail(error);
        if (reference_given_) options_.reference = file_reference;
      }
      return true;
    }
    return take_row(line);
  }

  bool take_keyword(std::string_view line) {
    const auto keyword = keyword_of(line);
    if (!keyword) return fail("a keyword line must close its name with ]");
    const std::string& name = keyword->name;
    const std::string shown = '[' + visible_bytes(line.substr(1, line.find(']') - 1)) + ']';
    if (name == "version") {
      if (version_2_ || significant_seen_) return fail("[Version] must come first in the file");
      if (keyword->argument != "2.0") {
        return fail("Touchstone version " + quoted_text(keyword->argument) +
                    " is not read; versions 1.x and 2.0 are");
      }
      version_2_ = true;
      significant_seen_ = true;
      return true;
    }
    significant_seen_ = true;
    if (!version_2_) {
      return fail("the keyword " + shown + " belongs to Touchstone 2.0, whose files start with " +
                  "[Version] 2.0");
    }
    if (name == "end") {
      ended_ = true;
      return true;
    }
    if (network_data_) return fail("the keyword " + shown + " comes after the network data");
    if (name == "number of ports") {
      const auto ports = parse_count(keyword->argument);
      if (!ports) return fail("[Number of Ports] must be followed by a whole number");
      if (*ports != 1) {
        return fail("the file describes " + visible_bytes(keyword->argument) +
                    " ports; an antenna's file describes one");
      }
      ports_seen_ = true;
    } else if (name == "number of frequencies") {
      const auto count = parse_count(keyword->argument);
      if (!count || *count == 0) {
        return fail("[Number of Frequencies] must be followed by a whole number above 0");
      }
      if (*count > MAX_ANTENNA_POINTS) {
        return fail("the file has " + visible_bytes(keyword->argument) +
                    " frequencies, more than the " + std::to_string(MAX_ANTENNA_POINTS) +
                    " that are read");
      }
      frequencies_expected_ = *count;
    } else if (name == "reference") {
      if (keyword->argument.empty()) {
        reference_pending_ = true;
        return true;
      }
      return take_reference(keyword->argument);
    } else if (name == "matrix format") {
      const std::string format = upper_case(keyword->argument);
      if (format != "FULL" && format != "LOWER" && format != "UPPER") {
        return fail("[Matrix Format] must be Full, Lower or Upper");
      }
    } else if (name == "begin information") {
      in_information_ = true;
    } else if (name == "network data") {
      if (!ports_seen_ || !frequencies_expected_) {
        return fail("[Network Data] needs [Number of Ports] and [Number of Frequencies] before it");
      }
      network_data_ = true;
    } else if (name == "two-port data order" || name == "number of noise frequencies" ||
               name == "noise data" || name == "mixed-mode order") {
      return fail("the keyword " + shown + " belongs to files of more than one port");
    } else {
      return fail("unknown keyword " + shown);
    }
    return true;
  }

  bool take_reference(std::string_view text) {
    const auto fields = split_blanks(text);
    const auto reference = fields.size() == 1 ? parse_number(fields[0]) : std::nullopt;
    if (!reference || !(*reference > 0.0)) {
      return fail("[Reference] must give one reference resistance above 0");
    }
    options_.reference = *reference;
    reference_given_ = true;
    return true;
  }

  bool take_row(std::string_view line) {
    if (version_2_ && !network_data_) return fail("data before [Network Data]");
    const auto fields = split_blanks(line);
    if (fields.size() != 3) {
      return fail("expected a frequency and one complex value (3 numbers), found " +
                  std::to_string(fields.size()) + " fields");
    }
    const auto row = parse_row_numbers(fields, line_, load_.error);
    if (!row) return false;
    const std::array<double, 3>& numbers = *row;
    const double frequency_mhz = numbers[0] * options_.mhz_per_unit;
    if (!std::isfinite(frequency_mhz)) {
      return fail("the frequency " + visible_bytes(fields[0]) + " is beyond any finite frequency");
    }
    if (frequency_mhz < 0.0) return fail("the frequency is negative");
    if (++rows_ > MAX_ANTENNA_POINTS) {
      return fail("more than " + std::to_string(MAX_ANTENNA_POINTS) + " frequency points");
    }
    const std::complex<double> value = touchstone_value(numbers[1], numbers[2], options_.format);
    const auto z = impedance_of(value, options_, !version_2_);
    if (!z) {
      warnings_.add("infinite", line_, "the value gives no finite impedance; the row is skipped");
      return true;
    }
    // A hair of slack keeps a reading of exactly 1 (0 dB, an open or a
    // short) from a warning that rounding alone would give.
    constexpr double SLACK = 1e-9;
    if (options_.parameter == TouchstoneParameter::S && std::abs(value) > 1.0 + SLACK) {
      const std::string magnitude = options_.format == TouchstoneFormat::DecibelAngle
                                        ? format_text("%+.6g dB, above 0 dB", numbers[1])
                                        : format_text("%.6g, above 1", std::abs(value));
      warnings_.add("above one", line_,
                    "|S11| is " + magnitude +
                        ": a sign of an uncalibrated analyzer (the resistance comes out negative)");
    } else if (z->real() < -SLACK * std::abs(*z)) {
      warnings_.add("negative", line_,
                    "the resistance " + format_text("%.6g", z->real()) + " ohms is negative");
    }
    points_.push_back({{frequency_mhz, *z}, line_});
    return true;
  }

  bool finish() {
    if (reference_pending_) return fail("[Reference] must give one reference resistance above 0");
    if (in_information_) return fail("[Begin Information] has no [End Information]");
    if (!version_2_) return true;
    if (!network_data_) {
      load_.error = "a Touchstone 2.0 file needs [Network Data] before its data";
      return false;
    }
    if (rows_ != frequencies_expected_) {
      load_.error = "[Number of Frequencies] gives " + std::to_string(frequencies_expected_) +
                    ", but the file holds " + std::to_string(rows_);
      return false;
    }
    return true;
  }

  LineReader& lines_;
  AntennaLoad load_;
  LineWarnings warnings_;
  std::vector<NumberedPoint> points_;
  TouchstoneOptions options_;
  std::uint64_t line_ = 0;
  std::uint64_t rows_ = 0;
  std::uint64_t frequencies_expected_ = 0;
  bool options_seen_ = false;
  bool significant_seen_ = false;
  bool version_2_ = false;
  bool ports_seen_ = false;
  bool reference_given_ = false;
  bool reference_pending_ = false;
  bool in_information_ = false;
  bool network_data_ = false;
  bool ended_ = false;
};

}  // namespace

AntennaLoad parse_touchstone(LineReader& lines) {
  return TouchstoneParser(lines).parse();
}

AntennaLoad parse_touchstone(std::string_view text) {
  LineReader lines(text);
  return parse_touchstone(lines);
}

}  // namespace gamma_match::tune
