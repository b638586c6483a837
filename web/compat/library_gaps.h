// C++20 library pieces that an older WebAssembly standard library lacks,
// given to every source of the page's build by a forced include when the
// configuration finds them missing. Each behaves as the native library's:
// bit_cast copies the object representation; the decimal parse rounds
// correctly to nearest and reports a result beyond double's range as out of
// range without storing it; the shortest text of a double or float is the
// fewest significant digits that read back as the same value, nearest to
// it, written in fixed or exponent form, whichever is shorter (fixed on a
// tie).
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

#ifdef GAMMA_WEB_NEEDS_BIT_CAST
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

#ifdef GAMMA_WEB_NEEDS_FLOAT_FROM_CHARS
// The console hands this parse plain decimal digit strings it composed
// itself; strtod of the C library rounds them correctly.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  const string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double parsed = strtod(text.c_str(), &end);
  const char* stop = first + (end - text.c_str());
  if (stop == first) return {first, errc::invalid_argument};
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = parsed;
  return {stop, errc{}};
}

// The general format reads no hexadecimal: "0x10" is the number 0 and the
// text stops at the x.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format) {
  (void)format;  // only the general format is asked for
  const char* digits = first != last && *first == '-' ? first + 1 : first;
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    last = digits + 1;
  }
  return from_chars(first, last, value);
}
#endif

#ifdef GAMMA_WEB_NEEDS_FLOAT_TO_CHARS
// The fewest significant digits, each count tried in turn in the correctly
// rounded exponent form that printf writes, then the shorter of the two
// forms of those digits.
template <class Float>
to_chars_result gamma_web_shortest(char* first, char* last, Float value, int max_digits) {
  char text[48];
  if (value != value) {
    std::snprintf(text, sizeof text, "%s", signbit(value) ? "-nan" : "nan");
  } else if (value == static_cast<Float>(1) / 0 || value == static_cast<Float>(-1) / 0) {
    std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
  } else if (value == 0) {
    std::snprintf(text, sizeof text, "%s", signbit(value) ? "-0" : "0");
  } else {
    char exponent_form[40];
    for (int digits = 1; digits <= max_digits; ++digits) {
      std::snprintf(exponent_form, sizeof exponent_form, "%.*e", digits - 1,
                    static_cast<double>(value));
      const double back = strtod(exponent_form, nullptr);
      if (static_cast<Float>(back) == value) break;
    }
    // exponent_form is "-d.ddde+XX": its digits and exponent.
    string mantissa;
    const char* p = exponent_form;
    const bool negative = *p == '-';
    if (negative) ++p;
    for (; *p != 'e'; ++p) {
      if (*p != '.') mantissa += *p;
    }
    const int exponent = atoi(p + 1);
    string scientific = negative ? "-" : "";
    scientific += mantissa[0];
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    char exponent_text[8];
    std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    scientific += exponent_text;
    const int count = static_cast<int>(mantissa.size());
    string fixed = negative ? "-" : "";
    if (exponent < 0) {
      fixed += "0." + string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (exponent + 1 >= count) {
      fixed += mantissa + string(static_cast<size_t>(exponent + 1 - count), '0');
    } else {
      fixed += mantissa.substr(0, static_cast<size_t>(exponent + 1)) + "." +
               mantissa.substr(static_cast<size_t>(exponent + 1));
    }
    const string& shorter = fixed.size() <= scientific.size() ? fixed : scientific;
    std::snprintf(text, sizeof text, "%s", shorter.c_str());
  }
  const size_t size = strlen(text);
  if (static_cast<size_t>(last - first) < size) return {last, errc::value_too_large};
  memcpy(first, text, size);
  return {first + size, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
  return gamma_web_shortest(first, last, value, 17);
}

inline to_chars_result to_chars(char* first, char* last, float value) {
  return gamma_web_shortest(first, last, value, 9);
}
#endif

}  // namespace std
