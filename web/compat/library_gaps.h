// Two C++20 library pieces that an older WebAssembly standard library lacks,
// given to every source of the page's build by a forced include when the
// configuration finds them missing. Both behave as the native library's:
// bit_cast copies the object representation, and the decimal parse rounds
// correctly to nearest and reports a result beyond double's range as out of
// range without storing it.
#pragma once

#include <cerrno>
#include <charconv>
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
#endif

}  // namespace std
