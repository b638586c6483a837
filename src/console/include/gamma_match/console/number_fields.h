// Number fields of the console dialog.
//
// Both renderings work on the exact value of the single-precision number and
// round to nearest with ties to even, whatever the floating-point rounding
// mode. They do not throw, and they allocate nothing beyond the text they
// return or append (a field of at most 15 characters fits the small-string
// buffer of the returned string).
#pragma once

#include <string>

namespace gamma_match::console {

// The width of every free-form value.
inline constexpr int FREE_FORM_WIDTH = 15;

// The fixed-point field of width w with d decimals: exactly w characters,
// the text right-aligned with blanks. A minus sign only when the rounded
// value is not zero; a 0 before the point only when the integer part is zero
// and the field has room for it; w asterisks when the text does not fit.
// Not-a-number is " NaN" and infinities are " Infinity" / " -Infinity",
// padded with blanks to w (asterisks when they do not fit).
// Any width works (a negative one is taken as 0); decimals are taken in
// 0..9, the dialog uses at most 4.
std::string format_fixed_point(float value, int width, int decimals);

// The 15-character free-form value. When the value rounded to 7 significant
// digits lies from 0.1 up to below 10 000 000 (k digits before the point),
// it is the fixed-point field of width 11 with 7 - k decimals, then 4
// blanks. Otherwise, zero included, it is the exponent form
// "d.dddddddE+xx" of the value rounded to 8 significant digits,
// right-aligned in 15. Not-a-number is " NaN" and infinities " Infinity" /
// " -Infinity", padded with blanks to 15.
std::string format_free_value(float value);

// The same texts appended to out, for callers that compose a line.
void append_fixed_point(std::string& out, float value, int width, int decimals);
void append_free_value(std::string& out, float value);

}  // namespace gamma_match::console
