#include "number_fields_reference.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace gamma_match::reference {

namespace {

std::string printed(const char* format, int precision, double value) {
  char buffer[512];
  const int size = std::snprintf(buffer, sizeof buffer, format, precision, value);
  if (size < 0 || size >= static_cast<int>(sizeof buffer)) std::abort();
  return std::string(buffer, static_cast<std::size_t>(size));
}

std::string padded_left(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string padded_right(std::string_view text, int width) {
  if (static_cast<int>(text.size()) > width)
    return std::string(static_cast<std::size_t>(width), '*');
  return std::string(text) + std::string(width - text.size(), ' ');
}

// Classified on the bits: <cmath> would declare a function named like the
// program's namespace.
bool is_finite(float value) {
  return (std::bit_cast<std::uint32_t>(value) & 0x7f800000u) != 0x7f800000u;
}

std::string special(float value, int width) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if ((bits & 0x007fffffu) != 0) return padded_right(" NaN", width);
  return padded_right((bits >> 31) != 0 ? " -Infinity" : " Infinity", width);
}

bool all_zero_digits(std::string_view text) {
  return text.find_first_not_of("-+.0") == std::string_view::npos;
}

}  // namespace

std::string fixed_point(float value, int width, int decimals) {
  if (width < 0) width = 0;
  if (!is_finite(value)) return special(value, width);
  // "%.*f" always writes the point for '#'; without it d = 0 has none.
  std::string text = printed("%#.*f", decimals, static_cast<double>(value));
  if (text[0] == '-' && all_zero_digits(text)) text.erase(0, 1);
  const std::size_t integer_start = text[0] == '-' ? 1 : 0;
  if (text.compare(integer_start, 2, "0.") == 0 && static_cast<int>(text.size()) > width) {
    text.erase(integer_start, 1);
  }
  return padded_left(text, width);
}

std::string free_value(float value) {
  if (!is_finite(value)) return special(value, 15);
  const double widened = value;
  // Seven significant digits: "d.dddddde+XX" tells where the point falls.
  const std::string seven = printed("%.*e", 6, widened);
  const int exponent = std::atoi(seven.c_str() + seven.find('e') + 1);
  if (value != 0.0f && exponent >= -1 && exponent <= 6) {
    const int before_point = exponent + 1;
    return fixed_point(value, 11, 7 - before_point) + "    ";
  }
  std::string text = printed("%.*E", 7, widened);
  if (text[0] == '-' && value == 0.0f) text.erase(0, 1);
  return padded_left(text, 15);
}

}  // namespace gamma_match::reference
