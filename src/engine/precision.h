// The one idiom of every engine formula: evaluate in double, store to single.
//
// Each formula reads its operands widened exactly to double, runs every
// operation in double in the order it is written (left to right inside each
// bracket), and rounds its result once, with `store`, when it is stored:
//
//   p.theta = store(pi * 2 * L / wavelength_in);            // stored field
//   const double s1 = store(sin_theta);                    // stored copy
//   const double b_im = -(wide(a.im) / (sin_theta * s2));  // stays double
//
// Every operand of a formula is a `double`: an input widened into a `double`
// local at the top of its function, a stored field read through `wide`, or a
// `double` local initialised by `store`, which holds the stored
// single-precision value for the lines that read it. A `double` local
// initialised without `store` is an intermediate that is never rounded to
// single precision.
#pragma once

namespace gamma_match::engine {

// Rounds a double-precision result to the nearest single-precision value
// (ties to even): the only place where a formula's value becomes a stored
// quantity. A result beyond single range is stored as an infinity.
constexpr float store(double value) {
  return static_cast<float>(value);
}

// Widens a stored quantity exactly, for evaluation in double.
constexpr double wide(float value) {
  return value;
}

}  // namespace gamma_match::engine
