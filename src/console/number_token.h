// A number token of a free-form number read, taken one character at a time.
//
// The token is checked as it arrives and keeps only what its conversion
// needs (the first significant digits, a count of further digits and a
// saturating exponent), so a token of any length takes bounded memory. It
// never allocates and never throws.
#pragma once

#include <gamma_match/console/input_fault.h>

#include <array>
#include <cstdint>

namespace gamma_match::console {

// The characters of a number besides the signs and the decimal point.
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_exponent_letter(int c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

class NumberToken {
 public:
  // Takes the next character. False when it is no digit, sign, decimal point
  // or exponent letter (E, D, Q in either case), or breaks a rule: a sign
  // right after a sign, a second decimal point, a second exponent letter, an
  // exponent letter with no digit since the start or the last sign.
  [[nodiscard]] bool take(char c);

  // The token ended (at a blank, tab, comma, "/", ")" or the end of the
  // line): fault 59 without a digit, or without a digit after the last
  // sign; 64 when characters follow the number's form or the value is too
  // large for single precision; otherwise value is set.
  [[nodiscard]] ReadResult finish(float& value) const;

  // The token ended at "*", so it is a repeat count: fault 59 as for
  // finish, 64 unless it is an optional sign and digits only.
  [[nodiscard]] ReadResult finish_repeat_count() const;

 private:
  // Where the token stands in the form: optional sign, mantissa digits with
  // at most one point, then an exponent letter with an optional sign and
  // digits, or a sign with digits.
  enum class Part : std::uint8_t {
    Start,
    MantissaSign,
    Integer,
    PointOnly,
    Fraction,
    ExponentLetter,
    ExponentSign,
    ExponentDigits,
    Leftover,
  };

  // Digits that decide the conversion: the mantissa as an integer of up to
  // 309 digits is finite as a double, and 768 significant digits and a
  // sticky tail decide the nearest double of any decimal.
  static constexpr std::size_t KEPT_DIGITS = 800;
  static constexpr std::int64_t EXPONENT_LIMIT = 100'000'000'000'000'000;

  ReadResult syntax_fault() const;
  void take_mantissa_digit(char c);

  Part part_ = Part::Start;
  bool sign_seen_ = false;
  bool digit_seen_ = false;
  bool digit_since_sign_ = false;  // a digit since the start or the last sign
  bool point_seen_ = false;
  bool letter_seen_ = false;

  bool negative_ = false;
  bool exponent_negative_ = false;
  std::int64_t exponent_ = 0;
  std::int64_t fraction_digits_ = 0;
  std::array<char, KEPT_DIGITS> digits_;  // only the first kept_ are read
  std::size_t kept_ = 0;
  std::int64_t dropped_ = 0;
  bool dropped_nonzero_ = false;
};

}  // namespace gamma_match::console
