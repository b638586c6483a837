#include "number_token.h"

#include <string_view>

#include "decimal_to_single.h"

namespace gamma_match::console {

namespace {

constexpr int SYNTAX = 59;
constexpr int CONVERSION = 64;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_sign(char c) {
  return c == '+' || c == '-';
}
bool is_exponent_letter(char c) {
  switch (c) {
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'Q':
    case 'q':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool NumberToken::take(char c) {
  if (is_digit(c)) {
    digit_seen_ = true;
    digit_since_sign_ = true;
    switch (part_) {
      case Part::Start:
      case Part::MantissaSign:
      case Part::Integer:
        part_ = Part::Integer;
        take_mantissa_digit(c);
        break;
      case Part::PointOnly:
      case Part::Fraction:
        part_ = Part::Fraction;
        ++fraction_digits_;
        take_mantissa_digit(c);
        break;
      case Part::ExponentLetter:
      case Part::ExponentSign:
      case Part::ExponentDigits:
        part_ = Part::ExponentDigits;
        if (exponent_ < EXPONENT_LIMIT) exponent_ = exponent_ * 10 + (c - '0');
        break;
      case Part::Leftover:
        break;
    }
    return true;
  }
  if (is_sign(c)) {
    if (sign_seen_ && !digit_since_sign_) return false;
    sign_seen_ = true;
    digit_since_sign_ = false;
    switch (part_) {
      case Part::Start:
        part_ = Part::MantissaSign;
        negative_ = c == '-';
        break;
      case Part::Integer:
      case Part::Fraction:
      case Part::ExponentLetter:
        part_ = Part::ExponentSign;
        exponent_negative_ = c == '-';
        break;
      default:
        part_ = Part::Leftover;
        break;
    }
    return true;
  }
  if (c == '.') {
    if (point_seen_) return false;
    point_seen_ = true;
    switch (part_) {
      case Part::Start:
      case Part::MantissaSign:
        part_ = Part::PointOnly;
        break;
      case Part::Integer:
        part_ = Part::Fraction;
        break;
      default:
        part_ = Part::Leftover;
        break;
    }
    return true;
  }
  if (is_exponent_letter(c)) {
    if (letter_seen_ || !digit_since_sign_) return false;
    letter_seen_ = true;
    switch (part_) {
      case Part::Integer:
      case Part::Fraction:
        part_ = Part::ExponentLetter;
        break;
      default:
        part_ = Part::Leftover;
        break;
    }
    return true;
  }
  return false;
}

void NumberToken::take_mantissa_digit(char c) {
  // Leading zeros do not change the integer.
  if (kept_ == 0 && c == '0') return;
  if (kept_ < KEPT_DIGITS) {
    digits_[kept_++] = c;
  } else {
    ++dropped_;
    dropped_nonzero_ = dropped_nonzero_ || c != '0';
  }
}

int NumberToken::syntax_fault() const {
  if (!digit_seen_ || (sign_seen_ && !digit_since_sign_)) return SYNTAX;
  return 0;
}

TokenValue NumberToken::finish() const {
  if (const int fault = syntax_fault()) return {fault};
  switch (part_) {
    case Part::Integer:
    case Part::Fraction:
    case Part::ExponentLetter:
    case Part::ExponentDigits:
      break;
    default:
      return {CONVERSION};
  }
  DecimalNumber number;
  number.negative = negative_;
  number.digits = std::string_view(digits_.data(), kept_);
  number.dropped_digits = dropped_;
  number.dropped_nonzero = dropped_nonzero_;
  number.exponent = (exponent_negative_ ? -exponent_ : exponent_) - fraction_digits_;
  const std::optional<float> value = decimal_to_single(number);
  if (!value) return {CONVERSION};
  return {0, *value};
}

int NumberToken::finish_repeat_count() const {
  if (const int fault = syntax_fault()) return fault;
  return part_ == Part::Integer ? 0 : CONVERSION;
}

}  // namespace gamma_match::console
