#include "gamma_match/tune/text/text_fields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <version>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

std::string_view trim(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\r\n";
  const auto first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(BLANKS);
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_blanks(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    const auto end = text.find_first_of(" \t\r\n", at);
    fields.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return fields;
}

std::vector<std::string_view> split_on(std::string_view text, char delimiter) {
  std::vector<std::string_view> fields;
  while (true) {
    const auto end = text.find(delimiter);
    fields.push_back(trim(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return fields;
}

std::optional<double> parse_number(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  // from_chars reads a leading minus itself, but "-+1" must stay refused.
  const std::string_view unsigned_part = field.starts_with('-') ? field.substr(1) : field;
  if (unsigned_part.empty() ||
      !(std::isdigit(static_cast<unsigned char>(unsigned_part[0])) || unsigned_part[0] == '.')) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::general);
  if (end != field.data() + field.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Too small for a double is zero or nearly so, which strtod gives;
    // too large is no finite number.
    value = std::strtod(std::string(field).c_str(), nullptr);
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string shortest(double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 32 characters hold every double
  return std::string(buffer, end);
}

std::string shortest_single(float value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

namespace {

// The widest "%.*f" of a double with at most this many decimals fits the
// buffer: 309 digits before the point, the sign and the point.
constexpr int MOST_FIXED_DECIMALS = 60;

}  // namespace

// A runtime without std::to_chars of a precision (the page's) takes
// snprintf for both.
void append_fixed(std::string& out, double value, int decimals, int width) {
  if (decimals < 0 || decimals > MOST_FIXED_DECIMALS) {
    out += format_text("%*.*f", width, decimals, value);
    return;
  }
#if defined(__cpp_lib_to_chars)
  char buffer[320 + MOST_FIXED_DECIMALS];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  (void)error;  // the buffer holds every double at these decimals
  const auto size = static_cast<int>(end - buffer);
  if (width > size) out.append(static_cast<std::size_t>(width - size), ' ');
  out.append(buffer, end);
#else
  out += format_text("%*.*f", width, decimals, value);
#endif
}

std::string fixed_text(double value, int decimals, int width) {
  std::string text;
  append_fixed(text, value, decimals, width);
  return text;
}

std::string general_text(double value, int digits) {
#if defined(__cpp_lib_to_chars)
  // printf takes a negative precision as 6; 40 significant digits and more
  // are printf's alone here.
  if (digits < 0 || digits > 40) return format_text("%.*g", digits, value);
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  (void)error;
  return std::string(buffer, end);
#else
  return format_text("%.*g", digits, value);
#endif
}

std::string at_line(std::uint64_t line, std::string_view message) {
  return "line " + std::to_string(line) + ": " + std::string(message);
}

std::string number_complaint(std::string_view field) {
  std::string_view unsigned_part = field;
  if (!unsigned_part.empty() && (unsigned_part[0] == '+' || unsigned_part[0] == '-')) {
    unsigned_part.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  const bool whole = !unsigned_part.empty() && end == unsigned_part.data() + unsigned_part.size();
  // Out of range here is too large: parse_number takes numbers too small.
  const bool non_finite = whole && (error == std::errc::result_out_of_range ||
                                    (error == std::errc() && !std::isfinite(value)));
  return '"' + visible_bytes(field) +
         (non_finite ? "\" is not a finite number" : "\" is not a number");
}

std::optional<std::array<double, 3>> parse_row_numbers(const std::vector<std::string_view>& fields,
                                                       std::uint64_t line, std::string& error) {
  std::array<double, 3> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const auto number = parse_number(fields[i]);
    if (!number) {
      error = at_line(line, number_complaint(fields[i]));
      return std::nullopt;
    }
    numbers[i] = *number;
  }
  return numbers;
}

}  // namespace gamma_match::tune
