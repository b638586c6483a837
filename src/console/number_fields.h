// Number fields of the console dialog.
//
// Both renderings work on the exact value of the single-precision number and
// round to nearest with ties to even. Neither allocates beyond the returned
// string (at most 15 characters fit the small-string buffer) and neither
// throws.
#pragma once

#include <string>

namespace gamma_match::console {

// The fixed-point field of width w with d decimals (d at most 4): exactly w
// characters, right-aligned; w asterisks when the text does not fit; NaN as
// " NaN" and infinities as " Infinity" / " -Infinity", padded to w.
std::string format_fixed_point(float value, int width, int decimals);

// The 15-character free-form value: positional form with 7 significant
// digits from 0.1 up to below 10 000 000, exponent form otherwise.
std::string format_free_value(float value);

}  // namespace gamma_match::console
