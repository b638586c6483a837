#include "checked_math.h"

#include <gamma_match/engine/gamma_engine.h>

#include <cmath>

namespace gamma_match::engine {
namespace {

MathFaultHandler installed_handler = nullptr;

[[noreturn]] void reject(const char* function, MathFaultKind kind) {
  const MathFault fault{function, kind};
  if (installed_handler != nullptr) installed_handler(fault);
  // A handler that returns must not let the computation go on with a value
  // that was never evaluated.
  throw MathFaultError{fault};
}

// NaN, -inf and every negative value; -0 compares equal to 0 and passes.
bool below_zero_or_nan(double x) {
  return std::isnan(x) || x < 0.0;
}

// Angles of any finite size are reduced by the library; only NaN and the
// infinities have no sine, cosine or tangent.
void check_angle(const char* function, double x) {
  if (!std::isfinite(x)) reject(function, MathFaultKind::Domain);
}

}  // namespace

MathFaultHandler set_math_fault_handler(MathFaultHandler handler) {
  const MathFaultHandler previous = installed_handler;
  installed_handler = handler;
  return previous;
}

double checked_sqrt(double x) {
  if (below_zero_or_nan(x)) reject("sqrt", MathFaultKind::Domain);
  return std::sqrt(x);
}

double checked_log(double x) {
  if (below_zero_or_nan(x)) reject("log", MathFaultKind::Domain);
  if (x == 0.0) reject("log", MathFaultKind::Singularity);
  return std::log(x);
}

double checked_sin(double x) {
  check_angle("sin", x);
  return std::sin(x);
}

double checked_cos(double x) {
  check_angle("cos", x);
  return std::cos(x);
}

void reject_angle(const char* function) {
  reject(function, MathFaultKind::Domain);
}

}  // namespace gamma_match::engine
