/*
 * Runs a state machine over the characters of one number and converts it only at the end. take()
 * moves part_ along and gathers digits, signs and exponent; its flags decide which characters are
 * refused at once, while part_ records whether the accepted ones still form a number. The
 * finishing methods only read that state and test syntax first, so a token with both faults
 * reports the syntax one.
 */
#include "number_token.h"

#include <string_view>

#include "decimal_to_single.h"

namespace gamma_match::console {

namespace {

constexpr InputFault SYNTAX{FAULT_SYNTAX, 0};
constexpr InputFault CONVERSION{FAULT_CONVERSION, 0};

bool is_sign(char c) {
  return c == '+' || c == '-';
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
        // The test precedes the multiplication, so the exponent stops growing at 10^17 or more and
        // stays below 10^18, leaving room in 64 bits for the later subtraction of
        // fraction_digits_.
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
      // A sign straight after the mantissa starts an exponent without a letter: 1.5-3 reads as
      // 1.5E-3.
      case Part::Integer:
      case Part::Fraction:
      case Part::ExponentLetter:
        part_ = Part::ExponentSign;
        exponent_negative_ = c == '-';
        break;
      default:
        // The characters are still taken, so 1E5+2 runs to its end and only then gives the
        // conversion fault.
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

// A skipped zero after the point has already been counted by take(), so 0.05 keeps the single
// digit 5 with two fraction digits.
void NumberToken::take_mantissa_digit(char c) {
  // Leading zeros do not change the integer.
  if (kept_ == 0 && c == '0') return;
  if (kept_ < KEPT_DIGITS) {
    digits_[kept_++] = c;
  } else {
    // The count preserves the magnitude, and the flag tells the conversion that the lost tail was
    // not all zeros.
    ++dropped_;
    dropped_nonzero_ = dropped_nonzero_ || c != '0';
  }
}

ReadResult NumberToken::syntax_fault() const {
  if (!digit_seen_ || (sign_seen_ && !digit_since_sign_)) return SYNTAX;
  return std::nullopt;
}

ReadResult NumberToken::finish(float& value) const {
  if (ReadResult fault = syntax_fault()) return fault;
  switch (part_) {
    case Part::Integer:
    case Part::Fraction:
    // A bare letter is accepted: 1E converts with exponent 0.
    case Part::ExponentLetter:
    case Part::ExponentDigits:
      break;
    default:
      return CONVERSION;
  }
  DecimalNumber number;
  number.negative = negative_;
  number.digits = std::string_view(digits_.data(), kept_);
  number.dropped_digits = dropped_;
  number.dropped_nonzero = dropped_nonzero_;
  // The kept digits form an integer, so the point moves into the exponent: 12.5E3 becomes 125 with
  // exponent 3 - 1 = 2.
  number.exponent = (exponent_negative_ ? -exponent_ : exponent_) - fraction_digits_;
  const std::optional<float> converted = decimal_to_single(number);
  if (!converted) return CONVERSION;
  value = *converted;
  return std::nullopt;
}

ReadResult NumberToken::finish_repeat_count() const {
  if (ReadResult fault = syntax_fault()) return fault;
  if (part_ != Part::Integer) return CONVERSION;
  return std::nullopt;
}

}  // namespace gamma_match::console
