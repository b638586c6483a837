#include <gamma_match/console/number_fields.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace gamma_match::console {

namespace {

// The rounding is done in integers on the bits of the number, so it is exact
// and independent of the floating-point environment. A finite float is
// s * 2^e with an integer significand s below 2^24; its value divided by
// 10^p is s * 5^-p * 2^(e-p) for p <= 0, and the integer s * 2^e divided by
// 10^p for p > 0 (only a value of 10^7 or more is divided so, and such a value
// is an integer: e >= 0).

constexpr int MAX_DECIMALS = 9;
constexpr std::string_view NAN_TEXT = " NaN";
constexpr std::string_view INFINITY_TEXT = " Infinity";
constexpr std::string_view MINUS_INFINITY_TEXT = " -Infinity";

// Where the part cut off by a division lies, relative to half a unit of the
// last digit kept.
enum class Rest { Zero, BelowHalf, Half, AboveHalf };

// A non-negative integer of 192 bits in 32-bit limbs, least significant
// first. Every scaled value of the fields fits: the largest float times 10^9
// is below 2^159, and a significand times 5^52 (the smallest subnormal at 8
// significant digits) is below 2^145.
class Wide {
 public:
  constexpr Wide() = default;
  constexpr explicit Wide(std::uint64_t value)
      : limb_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {}

  constexpr bool fits_64() const {
    return std::all_of(limb_.begin() + 2, limb_.end(), [](std::uint32_t l) { return l == 0; });
  }
  constexpr std::uint64_t low_64() const {
    return limb_[0] | (static_cast<std::uint64_t>(limb_[1]) << 32);
  }
  constexpr bool is_odd() const { return (limb_[0] & 1u) != 0; }

  constexpr void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limb_) {
      const std::uint64_t product = static_cast<std::uint64_t>(l) * factor + carry;
      l = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  void increment() {
    for (std::uint32_t& l : limb_) {
      if (++l != 0) break;
    }
  }

  void shift_left(int bits) {
    const int words = bits / 32;
    const int part = bits % 32;
    for (int i = LIMBS - 1; i >= 0; --i) {
      const std::uint32_t high = limb_at(i - words);
      const std::uint32_t low = limb_at(i - words - 1);
      limb_[i] = part == 0 ? high : (high << part) | (low >> (32 - part));
    }
  }

  // Divides by 2^bits (bits > 0) and keeps the integer part.
  Rest shift_right(int bits) {
    const bool half = bit(bits - 1);
    const bool below_half = any_below(bits - 1);
    const int words = bits / 32;
    const int part = bits % 32;
    for (int i = 0; i < LIMBS; ++i) {
      const std::uint32_t low = limb_at(i + words);
      const std::uint32_t high = limb_at(i + words + 1);
      limb_[i] = part == 0 ? low : (low >> part) | (high << (32 - part));
    }
    if (!half) return below_half ? Rest::BelowHalf : Rest::Zero;
    return below_half ? Rest::AboveHalf : Rest::Half;
  }

  // Divides by divisor and keeps the quotient; returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = LIMBS - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

 private:
  static constexpr int LIMBS = 6;

  std::uint32_t limb_at(int i) const { return i >= 0 && i < LIMBS ? limb_[i] : 0; }
  bool bit(int i) const { return i < 32 * LIMBS && ((limb_[i / 32] >> (i % 32)) & 1u) != 0; }
  // Whether any of the bits below bit i is set.
  bool any_below(int i) const {
    const int words = std::min(i / 32, LIMBS);
    for (int w = 0; w < words; ++w) {
      if (limb_[w] != 0) return true;
    }
    const int part = i % 32;
    return words < LIMBS && part != 0 && (limb_[words] & ((1u << part) - 1u)) != 0;
  }

  std::array<std::uint32_t, LIMBS> limb_{};
};

constexpr std::array<Wide, 56> POWERS_OF_FIVE = [] {
  std::array<Wide, 56> powers{};
  powers[0] = Wide(1);
  for (std::size_t i = 1; i < powers.size(); ++i) {
    powers[i] = powers[i - 1];
    powers[i].multiply(5);
  }
  return powers;
}();

// 5^17 times a significand below 2^24 still fits in 64 bits.
constexpr int NARROW_FIVE_POWERS = 18;
constexpr std::array<std::uint64_t, NARROW_FIVE_POWERS> NARROW_POWERS_OF_FIVE = [] {
  std::array<std::uint64_t, NARROW_FIVE_POWERS> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

constexpr std::array<std::uint32_t, 10> POWERS_OF_TEN = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// The remainder r of a division by an even divisor, combined with the rest
// of the lower-order divisions made before it.
constexpr Rest classify(std::uint64_t remainder, std::uint64_t divisor, Rest lower) {
  const std::uint64_t half = divisor / 2;
  if (remainder < half) return remainder == 0 && lower == Rest::Zero ? Rest::Zero : Rest::BelowHalf;
  if (remainder == half) return lower == Rest::Zero ? Rest::Half : Rest::AboveHalf;
  return Rest::AboveHalf;
}

constexpr bool rounds_up(Rest rest, bool odd) {
  return rest == Rest::AboveHalf || (rest == Rest::Half && odd);
}

// floor(b * log10(2)), exact for every binary exponent of a float.
constexpr int floor_log10_pow2(int b) {
  return (b * 78913) >> 18;
}

struct Binary {
  bool negative;
  bool nan;
  bool infinite;
  std::uint32_t significand;  // 0 for zero
  int exponent;

  // The power of two at or just below the magnitude (significand not 0).
  int binary_exponent() const { return exponent + std::bit_width(significand) - 1; }
};

Binary decode(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> 23) & 0xffu;
  const std::uint32_t fraction = bits & 0x7fffffu;
  if (biased == 0xffu) return {negative, fraction != 0, fraction == 0, 0, 0};
  if (biased == 0) return {negative, false, false, fraction, -149};
  return {negative, false, false, fraction | 0x800000u, static_cast<int>(biased) - 150};
}

// The magnitude significand * 2^exponent divided by 10^scale, rounded to an
// integer with ties to even.
Wide scaled_round(std::uint32_t significand, int exponent, int scale) {
  Wide result;
  Rest rest = Rest::Zero;
  if (scale <= 0) {
    const int fives = -scale;
    const int shift = exponent + fives;
    if (fives < NARROW_FIVE_POWERS && shift < 0) {
      // The common case: numbers of ordinary size, all in 64 bits.
      const std::uint64_t scaled = significand * NARROW_POWERS_OF_FIVE[fives];
      const int cut = -shift;
      std::uint64_t kept = 0;
      if (cut < 64) {
        kept = scaled >> cut;
        const std::uint64_t unit = std::uint64_t{1} << cut;
        rest = classify(scaled & (unit - 1), unit, Rest::Zero);
      } else if (cut == 64) {
        const std::uint64_t half = std::uint64_t{1} << 63;
        rest = scaled < half ? Rest::BelowHalf : scaled == half ? Rest::Half : Rest::AboveHalf;
      } else {
        rest = Rest::BelowHalf;  // below 2^64, which is at most half a unit
      }
      return Wide(kept + (rounds_up(rest, (kept & 1u) != 0) ? 1 : 0));
    }
    result = POWERS_OF_FIVE[fives];
    result.multiply(significand);
    if (shift >= 0) {
      result.shift_left(shift);
      return result;
    }
    rest = result.shift_right(-shift);
  } else {
    result = Wide(significand);
    result.shift_left(exponent);
    // Lowest digits first, so each remainder outranks the rest before it.
    for (int left = scale; left > 0;) {
      const int digits = std::min(left, 9);
      rest = classify(result.divide(POWERS_OF_TEN[digits]), POWERS_OF_TEN[digits], rest);
      left -= digits;
    }
  }
  if (rounds_up(rest, result.is_odd())) result.increment();
  return result;
}

// Writes the decimal digits of value so that they end just before end and
// returns how many there are (none for zero).
int write_digits(Wide value, char* end) {
  char* first = end;
  while (!value.fits_64()) {
    std::uint32_t chunk = value.divide(1'000'000'000);
    for (int i = 0; i < 9; ++i) {
      *--first = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  }
  for (std::uint64_t low = value.low_64(); low != 0; low /= 10) {
    *--first = static_cast<char>('0' + low % 10);
  }
  return static_cast<int>(end - first);
}

// A magnitude rounded to a number of significant digits: digits * 10^scale,
// digits holding exactly that many.
struct Significant {
  std::uint64_t digits;
  int scale;
};

// The estimate of the decimal exponent may be one low, and rounding may carry
// into a new digit; either shows as one digit too many and moves the scale up.
// Each try rounds the exact value afresh, never the previous result.
Significant round_significant(const Binary& x, int count, int decimal_exponent_estimate) {
  const std::uint64_t limit = std::uint64_t{10} * POWERS_OF_TEN[count - 1];
  int scale = decimal_exponent_estimate - (count - 1);
  std::uint64_t digits = scaled_round(x.significand, x.exponent, scale).low_64();
  while (digits >= limit) {
    ++scale;
    digits = scaled_round(x.significand, x.exponent, scale).low_64();
  }
  return {digits, scale};
}

void append_special(std::string& out, std::string_view text, int width) {
  const auto size = static_cast<int>(text.size());
  if (size > width) {
    out.append(static_cast<std::size_t>(width), '*');
    return;
  }
  out.append(text);
  out.append(static_cast<std::size_t>(width - size), ' ');
}

void append_exponent_form(std::string& out, const Binary& x) {
  constexpr int MANTISSA_DIGITS = 8;
  char text[FREE_FORM_WIDTH];
  char* t = text;
  std::uint64_t mantissa = 0;
  int exponent = 0;
  if (x.significand != 0) {
    const Significant rounded =
        round_significant(x, MANTISSA_DIGITS, floor_log10_pow2(x.binary_exponent()));
    mantissa = rounded.digits;
    exponent = rounded.scale + MANTISSA_DIGITS - 1;
    // Zero has no sign; every other value here keeps its own.
    if (x.negative) *t++ = '-';
  }
  char digits[MANTISSA_DIGITS];
  for (int i = MANTISSA_DIGITS - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  }
  *t++ = digits[0];
  *t++ = '.';
  t = std::copy(digits + 1, digits + MANTISSA_DIGITS, t);
  *t++ = 'E';
  *t++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  *t++ = static_cast<char>('0' + magnitude / 10);
  *t++ = static_cast<char>('0' + magnitude % 10);
  out.append(static_cast<std::size_t>(FREE_FORM_WIDTH - (t - text)), ' ');
  out.append(text, t);
}

}  // namespace

void append_fixed_point(std::string& out, float value, int width, int decimals) {
  width = std::max(width, 0);
  decimals = std::clamp(decimals, 0, MAX_DECIMALS);
  const Binary x = decode(value);
  if (x.nan) return append_special(out, NAN_TEXT, width);
  if (x.infinite)
    return append_special(out, x.negative ? MINUS_INFINITY_TEXT : INFINITY_TEXT, width);

  const auto stars = [&] { out.append(static_cast<std::size_t>(width), '*'); };
  if (x.significand != 0) {
    // A magnitude of at least 2^b has at least floor(b log10 2) + 1 integer
    // digits, and rounding never takes one away: a sure overflow is known
    // before any digit is made.
    const int b = x.binary_exponent();
    if (b >= 0 && (x.negative ? 1 : 0) + floor_log10_pow2(b) + 2 + decimals > width) return stars();
  }

  // The largest float times 10^9 has 48 digits.
  constexpr int DIGIT_CAPACITY = 56;
  char digits[DIGIT_CAPACITY];
  char* const end = digits + DIGIT_CAPACITY;
  const int count = x.significand == 0
                        ? 0
                        : write_digits(scaled_round(x.significand, x.exponent, -decimals), end);
  const int integer_digits = std::max(count - decimals, 0);
  const bool minus = x.negative && count != 0;
  int length = (minus ? 1 : 0) + integer_digits + 1 + decimals;
  const bool leading_zero = integer_digits == 0 && length < width;
  if (leading_zero) ++length;
  if (length > width) return stars();

  char text[DIGIT_CAPACITY + 4];
  char* t = text;
  if (minus) *t++ = '-';
  if (leading_zero) *t++ = '0';
  t = std::copy(end - count, end - count + integer_digits, t);
  *t++ = '.';
  const int fraction_digits = std::min(count, decimals);
  t = std::fill_n(t, decimals - fraction_digits, '0');
  t = std::copy(end - fraction_digits, end, t);
  out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(text, t);
}

void append_free_value(std::string& out, float value) {
  constexpr int POSITIONAL_DIGITS = 7;
  constexpr int POSITIONAL_WIDTH = 11;
  const Binary x = decode(value);
  if (x.nan) return append_special(out, NAN_TEXT, FREE_FORM_WIDTH);
  if (x.infinite) {
    return append_special(out, x.negative ? MINUS_INFINITY_TEXT : INFINITY_TEXT, FREE_FORM_WIDTH);
  }
  if (x.significand != 0) {
    // The form is chosen on the value rounded to 7 significant digits: k
    // digits before the point, k = 0 from 0.1 up to below 1.
    const Significant rounded =
        round_significant(x, POSITIONAL_DIGITS, floor_log10_pow2(x.binary_exponent()));
    const int k = rounded.scale + POSITIONAL_DIGITS;
    if (k >= 0 && k <= POSITIONAL_DIGITS) {
      append_fixed_point(out, value, POSITIONAL_WIDTH, POSITIONAL_DIGITS - k);
      out.append(FREE_FORM_WIDTH - POSITIONAL_WIDTH, ' ');
      return;
    }
  }
  append_exponent_form(out, x);
}

std::string format_fixed_point(float value, int width, int decimals) {
  std::string text;
  append_fixed_point(text, value, width, decimals);
  return text;
}

std::string format_free_value(float value) {
  std::string text;
  append_free_value(text, value);
  return text;
}

}  // namespace gamma_match::console
