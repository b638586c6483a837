#include "touchstone.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "text_fields.h"

namespace gamma_match::tune {

namespace {

enum class Parameter { S, Y, Z };
enum class ValueFormat { MagnitudeAngle, DecibelAngle, RealImaginary };

struct FrequencyUnit {
  std::string_view name;
  double mhz;  // MHz per unit
};

constexpr std::array<FrequencyUnit, 4> FREQUENCY_UNITS{{
    {"HZ", 1e-6},
    {"KHZ", 1e-3},
    {"MHZ", 1.0},
    {"GHZ", 1e3},
}};

struct Options {
  double mhz_per_unit = 1e3;
  Parameter parameter = Parameter::S;
  ValueFormat format = ValueFormat::MagnitudeAngle;
  double reference = 50.0;
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Reads the option line's fields after "#"; returns an error text or "".
std::string read_options(std::string_view fields_text, Options& options) {
  const auto fields = split_blanks(fields_text);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string field = upper(fields[i]);
    const auto unit = std::find_if(FREQUENCY_UNITS.begin(), FREQUENCY_UNITS.end(),
                                   [&](const FrequencyUnit& u) { return u.name == field; });
    if (unit != FREQUENCY_UNITS.end()) {
      options.mhz_per_unit = unit->mhz;
    } else if (field == "S") {
      options.parameter = Parameter::S;
    } else if (field == "Y") {
      options.parameter = Parameter::Y;
    } else if (field == "Z") {
      options.parameter = Parameter::Z;
    } else if (field == "G" || field == "H") {
      return "the parameter " + std::string(fields[i]) + " describes a two-port, not an antenna";
    } else if (field == "MA") {
      options.format = ValueFormat::MagnitudeAngle;
    } else if (field == "DB") {
      options.format = ValueFormat::DecibelAngle;
    } else if (field == "RI") {
      options.format = ValueFormat::RealImaginary;
    } else if (field == "R") {
      const auto reference = i + 1 < fields.size() ? parse_number(fields[i + 1]) : std::nullopt;
      if (!reference || !(*reference > 0.0)) {
        return "R must be followed by a reference resistance above 0";
      }
      options.reference = *reference;
      ++i;
    } else {
      return "unknown option field \"" + std::string(fields[i]) + "\"";
    }
  }
  return {};
}

std::complex<double> value_of(double a, double b, ValueFormat format) {
  constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;
  switch (format) {
    case ValueFormat::MagnitudeAngle:
      return std::polar(a, b * RADIANS_PER_DEGREE);
    case ValueFormat::DecibelAngle:
      return std::polar(std::pow(10.0, a / 20.0), b * RADIANS_PER_DEGREE);
    case ValueFormat::RealImaginary:
      break;
  }
  return {a, b};
}

// The impedance the data value stands for, or nullopt where it has none.
std::optional<Impedance> impedance_of(std::complex<double> value, const Options& options) {
  Impedance z;
  switch (options.parameter) {
    case Parameter::S:
      z = options.reference * (1.0 + value) / (1.0 - value);
      break;
    case Parameter::Y:
      z = options.reference / value;
      break;
    case Parameter::Z:
      z = options.reference * value;
      break;
  }
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return std::nullopt;
  return z;
}

}  // namespace

AntennaLoad parse_touchstone(std::string_view text) {
  AntennaLoad load;
  std::vector<AntennaPoint> points;
  Options options;
  bool options_seen = false;
  int line_number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    line = trim(line.substr(0, line.find('!')));
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (!points.empty()) {
        load.error = at_line(line_number, "the option line must come before the data");
        return load;
      }
      if (!options_seen) {
        options_seen = true;
        const std::string error = read_options(line.substr(1), options);
        if (!error.empty()) {
          load.error = at_line(line_number, error);
          return load;
        }
      }
      continue;
    }
    if (line.front() == '[') {
      load.error = at_line(line_number, "keyword lines such as " +
                                            std::string(line.substr(0, line.find(']') + 1)) +
                                            " belong to Touchstone 2, which is not read");
      return load;
    }
    const auto fields = split_blanks(line);
    if (fields.size() != 3) {
      load.error =
          at_line(line_number, "expected a frequency and one complex value (3 numbers), found " +
                                   std::to_string(fields.size()) + " fields");
      return load;
    }
    const auto row = parse_row_numbers(fields, line_number, load.error);
    if (!row) return load;
    const std::array<double, 3>& numbers = *row;
    const double frequency_mhz = numbers[0] * options.mhz_per_unit;
    if (frequency_mhz < 0.0) {
      load.error = at_line(line_number, "the frequency is negative");
      return load;
    }
    if (!points.empty() && !(frequency_mhz > points.back().frequency_mhz)) {
      load.error = at_line(line_number, "the frequency is not above the one before it");
      return load;
    }
    const auto z = impedance_of(value_of(numbers[1], numbers[2], options.format), options);
    if (!z) {
      load.error = at_line(line_number, "the value gives no finite impedance");
      return load;
    }
    points.push_back({frequency_mhz, *z});
  }
  return loaded_table(std::move(points));
}

}  // namespace gamma_match::tune
