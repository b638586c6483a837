#include "gamma_match/tune/files/touchstone_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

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

}  // namespace

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string quoted_text(std::string_view text) {
  return '"' + visible_bytes(text) + '"';
}

std::string read_touchstone_options(std::string_view fields_text, TouchstoneOptions& options,
                                    bool one_port) {
  const auto fields = split_blanks(fields_text);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string field = upper_case(fields[i]);
    const auto unit = std::find_if(FREQUENCY_UNITS.begin(), FREQUENCY_UNITS.end(),
                                   [&](const FrequencyUnit& u) { return u.name == field; });
    if (unit != FREQUENCY_UNITS.end()) {
      options.mhz_per_unit = unit->mhz;
    } else if (field == "S") {
      options.parameter = TouchstoneParameter::S;
    } else if (field == "Y") {
      options.parameter = TouchstoneParameter::Y;
    } else if (field == "Z") {
      options.parameter = TouchstoneParameter::Z;
    } else if (field == "G" || field == "H") {
      if (one_port) {
        return "the parameter " + visible_bytes(fields[i]) +
               " describes a two-port, not an antenna";
      }
      options.parameter = field == "G" ? TouchstoneParameter::G : TouchstoneParameter::H;
    } else if (field == "MA") {
      options.format = TouchstoneFormat::MagnitudeAngle;
    } else if (field == "DB") {
      options.format = TouchstoneFormat::DecibelAngle;
    } else if (field == "RI") {
      options.format = TouchstoneFormat::RealImaginary;
    } else if (field == "R") {
      const auto reference = i + 1 < fields.size() ? parse_number(fields[i + 1]) : std::nullopt;
      if (!reference || !(*reference > 0.0)) {
        return "R must be followed by a reference resistance above 0";
      }
      options.reference = *reference;
      ++i;
    } else {
      return "unknown option field " + quoted_text(fields[i]);
    }
  }
  return {};
}

std::complex<double> touchstone_value(double a, double b, TouchstoneFormat format) {
  constexpr double RADIANS_PER_DEGREE = std::numbers::pi / 180.0;
  switch (format) {
    case TouchstoneFormat::MagnitudeAngle:
      return std::polar(a, b * RADIANS_PER_DEGREE);
    case TouchstoneFormat::DecibelAngle:
      return std::polar(std::pow(10.0, a / 20.0), b * RADIANS_PER_DEGREE);
    case TouchstoneFormat::RealImaginary:
      break;
  }
  return {a, b};
}

}  // namespace gamma_match::tune
