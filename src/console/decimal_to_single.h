// Conversion of a decimal number token's value to single precision.
//
// The value is formed as the token's digits read: the mantissa digits as an
// exact integer, rounded once to the nearest double, times the double nearest
// to the power of ten, the product rounded to single precision. Neither
// function allocates beyond a short digit string, and neither throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gamma_match::console {

// A decimal number: (digits followed by dropped_digits further digits) times
// ten to the power exponent. digits holds the significant digits kept (no
// leading zeros; empty for a zero mantissa); dropped_nonzero says whether any
// dropped digit is nonzero.
struct DecimalNumber {
  bool negative = false;
  std::string_view digits;
  std::int64_t dropped_digits = 0;
  bool dropped_nonzero = false;
  std::int64_t exponent = 0;
};

// The single-precision value of the number, or nothing when the product is
// too large for single precision (above 0x1.fffffefffffffp+127). A zero
// mantissa gives zero with the number's sign whatever the exponent.
std::optional<float> decimal_to_single(const DecimalNumber& number);

// Rounds a product to single precision: nothing above 0x1.fffffefffffffp+127;
// zero with the product's sign at or below 2^-150; below 0x1.ffffffp-127 the
// nearest multiple of 2^-149 with a tie going away from zero; otherwise to
// nearest with ties to even.
std::optional<float> round_product_to_single(double product);

}  // namespace gamma_match::console
