// The one idiom of every engine formula: evaluate in double, store to single.
//
// A formula reads its stored operands widened exactly to double, runs every
// operation in double in the order it is written, and rounds its result once
// when it is stored. In the engine's sources a line
//
//   const double theta = store(pi * 2 * length / wavelength_in);
//
// therefore reads: the right-hand side is evaluated in double (every operand
// is a widened `double` local), `store` rounds it to single precision, and
// the local then holds that stored value, widened again for the lines that
// read it. A value that stays in double is a `double` initialised without
// `store`.
#pragma once

namespace gamma::engine {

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

}  // namespace gamma::engine
