// A second, independent rendering of the console number fields, for the
// fuzz target and the exhaustive check to hold the fast one against.
//
// It takes its digits from the C library's printf conversions of the value
// widened to double (exact, and correctly rounded with ties to even in the
// default rounding mode), then applies the field rules to that text: no
// arithmetic of its own on the number's bits. Slow, and allocates freely.
#pragma once

#include <string>

namespace gamma_match::reference {

// The fixed-point field of width w (at least 0) with d decimals (0 to 9).
std::string fixed_point(float value, int width, int decimals);

// The 15-character free-form value.
std::string free_value(float value);

}  // namespace gamma_match::reference
