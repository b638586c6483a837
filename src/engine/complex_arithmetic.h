// Complex arithmetic as the engine performs it.
//
// A `Complex` holds stored (single-precision) parts; a `WideComplex` holds
// parts that are being evaluated and stay in double. Division always applies
// the full formula, with no scaling against overflow and no special case for
// zero, infinite or constant operands: the products by zero parts are what
// decide how infinities and NaN spread through the line model. The other
// complex forms (sum, product, square, quotient by a real) are written out
// where they are used, so that each line shows its order of operations.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include "precision.h"

namespace gamma_match::engine {

struct WideComplex {
  double re = 0.0;
  double im = 0.0;
};

constexpr WideComplex wide(Complex a) {
  return {wide(a.re), wide(a.im)};
}

// Rounds each part once to single precision.
constexpr Complex store(WideComplex a) {
  return {store(a.re), store(a.im)};
}

// a / b in double: k = 1.0 / (b.re^2 + b.im^2), then both parts times k.
constexpr WideComplex quotient(WideComplex a, WideComplex b) {
  const double k = 1.0 / (b.re * b.re + b.im * b.im);
  return {(a.re * b.re + a.im * b.im) * k, (a.im * b.re - a.re * b.im) * k};
}

// a / b with both parts stored.
constexpr Complex complex_quotient(Complex a, Complex b) {
  return store(quotient(wide(a), wide(b)));
}

}  // namespace gamma_match::engine
