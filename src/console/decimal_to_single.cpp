#include "decimal_to_single.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace gamma_match::console {

namespace {

constexpr double INFINITE = std::numeric_limits<double>::infinity();

// Products above this round past the largest single-precision value.
constexpr double SINGLE_OVERFLOW_THRESHOLD = 0x1.fffffefffffffp+127;
// A quarter of the smallest subnormal below the smallest normal single.
// Products between the halfway point below it and here round up to the
// smallest normal under either rule for ties.
constexpr double SUBNORMAL_THRESHOLD = 0x1.ffffffp-127;
// The double just above 2^-150, half the smallest subnormal single.
constexpr double ZERO_THRESHOLD = 0x1.0000000000001p-150;

// An integer of more digits than this exceeds the largest double.
constexpr std::size_t DOUBLE_INTEGER_DIGITS = 309;
// The double nearest to 10^p is infinite for p above the first bound and
// zero for p below the second.
constexpr std::int64_t LARGEST_DOUBLE_POWER = 308;
constexpr std::int64_t SMALLEST_DOUBLE_POWER = -323;

// Parses a decimal string whose value v satisfies 10^(magnitude-1) <= v <
// 10^magnitude, to the nearest double. Out of range means infinite for a
// large value and zero for a small one.
double nearest_double(const std::string& text, std::int64_t magnitude) {
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return magnitude > 0 ? INFINITE : 0.0;
  return value;
}

// Up to this many digits the mantissa is an exact 64-bit integer, whose
// conversion to double rounds once to nearest, ties to even, as the parse of
// its digits does.
constexpr std::size_t EXACT_INTEGER_DIGITS = 19;

// The nearest doubles of the powers of ten that tokens mostly need, as the
// compiler rounds the literals: to nearest, as the parse of "1e-5" does.
constexpr double POSITIVE_POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double NEGATIVE_POWERS[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                      1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                      1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
constexpr std::int64_t TABLED_POWER = 22;

// The mantissa as an exact integer, rounded once to double.
double mantissa_to_double(const DecimalNumber& number) {
  if (number.dropped_digits != 0 || number.digits.size() > DOUBLE_INTEGER_DIGITS) return INFINITE;
  if (number.digits.size() <= EXACT_INTEGER_DIGITS) {
    std::uint64_t integer = 0;
    for (const char digit : number.digits) {
      integer = integer * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    return static_cast<double>(integer);
  }
  return nearest_double(std::string(number.digits),
                        static_cast<std::int64_t>(number.digits.size()));
}

// The double nearest to 10^p.
double power_of_ten(std::int64_t p) {
  if (p > LARGEST_DOUBLE_POWER) return INFINITE;
  if (p < SMALLEST_DOUBLE_POWER) return 0.0;
  if (p >= 0 && p <= TABLED_POWER) return POSITIVE_POWERS[p];
  if (p < 0 && p >= -TABLED_POWER) return NEGATIVE_POWERS[-p];
  return nearest_double("1e" + std::to_string(p), p + 1);
}

// The exact decimal value rounded once to double. The kept digits decide the
// rounding except between two of their neighbours; a nonzero dropped tail is
// stood in for by one digit 1 behind them, which lies strictly between those
// neighbours, where no halfway point between doubles (at most 767 significant
// digits) can fall.
double exact_to_double(const DecimalNumber& number) {
  std::string text(number.digits);
  std::int64_t exponent = number.exponent + number.dropped_digits;
  if (number.dropped_nonzero) {
    text += '1';
    --exponent;
  }
  const std::int64_t magnitude = static_cast<std::int64_t>(text.size()) + exponent;
  if (magnitude > LARGEST_DOUBLE_POWER + 2) return INFINITE;
  if (magnitude < SMALLEST_DOUBLE_POWER - 2) return 0.0;
  text += 'e';
  text += std::to_string(exponent);
  return nearest_double(text, magnitude);
}

}  // namespace

std::optional<float> round_product_to_single(double product) {
  // The sign bit, so that a zero keeps the sign of its token.
  const bool negative = (std::bit_cast<std::uint64_t>(product) >> 63) != 0;
  const double magnitude = negative ? -product : product;
  // Written so that a NaN product also fails.
  if (!(magnitude <= SINGLE_OVERFLOW_THRESHOLD)) return std::nullopt;
  if (magnitude < SUBNORMAL_THRESHOLD) {
    if (magnitude < ZERO_THRESHOLD) return negative ? -0.0f : 0.0f;
    // In units of the smallest subnormal the magnitude lies in [0.5, 2^23),
    // where adding one half is exact and truncation then takes a tie away
    // from zero. The units times 2^-149 are exact in double and in single.
    const double units = magnitude * 0x1p149;
    const auto rounded = static_cast<std::uint32_t>(units + 0.5);
    const float value = static_cast<float>(static_cast<double>(rounded) * 0x1p-149);
    return negative ? -value : value;
  }
  return static_cast<float>(product);
}

std::optional<float> decimal_to_single(const DecimalNumber& number) {
  if (number.digits.empty()) return number.negative ? -0.0f : 0.0f;
  const double mantissa = mantissa_to_double(number);
  const double scale = power_of_ten(number.exponent);
  double product;
  if (mantissa == INFINITE && scale == 0.0) {
    // An infinite mantissa times a vanished power of ten has no value as a
    // product; the exact decimal value stands in for it.
    product = exact_to_double(number);
  } else {
    product = mantissa * scale;
  }
  return round_product_to_single(number.negative ? -product : product);
}

}  // namespace gamma_match::console
