#include "gamma_match/tune/text/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

int typed_decimals(std::string_view typed) {
  const std::string_view text = trim(typed);
  if (!parse_number(text)) return 0;
  const std::size_t exponent_at = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exponent_at);
  const std::size_t point = mantissa.find('.');
  long decimals =
      point == std::string_view::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
  if (exponent_at != std::string_view::npos) {
    // parse_number accepted the text, so the exponent is a signed run of
    // digits; a long one only makes the count 0 or large, and the clamp
    // keeps it a printf precision.
    const std::string exponent(text.substr(exponent_at + 1));
    const long shift = std::strtol(exponent.c_str(), nullptr, 10);
    decimals = std::clamp(decimals - std::clamp(shift, -1000L, 1000L), 0L, 1000L);
  }
  return static_cast<int>(std::min(decimals, 17L));
}

std::string significant(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const std::string text = general_text(value, digits);
  return text == "-0" ? "0" : text;
}

std::string reflection_text(std::complex<double> reflection) {
  const double magnitude = std::abs(reflection);
  const std::string written = format_text("%.*f", REFLECTION_DECIMALS, magnitude);
  if (std::isnan(magnitude)) return "nan";
  if (magnitude < 0.5 * std::pow(10.0, -REFLECTION_DECIMALS)) return written;
  constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
  return written + format_text(" at %.1f deg", std::arg(reflection) * DEGREES_PER_RADIAN);
}

std::string return_loss_text(double return_loss_db) {
  if (std::isnan(return_loss_db)) return "nan";
  if (return_loss_db > RETURN_LOSS_LIMIT_DB) {
    return format_text("above %.0f dB", RETURN_LOSS_LIMIT_DB);
  }
  return format_text("%.2f", return_loss_db);
}

}  // namespace gamma_match::tune
