#include "engine/checked_math.h"

#include <limits>

#include "engine/gamma_engine.h"
#include "engine/platform_math.h"

namespace gamma::engine {
namespace {

MathFaultHandler installed_handler = nullptr;

[[noreturn]] void reject(const char* function, MathFaultKind kind) {
  const MathFault fault{function, kind};
  if (installed_handler != nullptr) installed_handler(fault);
  // A handler that returns must not let the computation go on with a value
  // that was never evaluated.
  throw MathFaultError{fault};
}

// NaN is the one value that is not equal to itself.
constexpr bool is_nan(double x) {
  return x != x;
}

constexpr bool is_infinite(double x) {
  return x == std::numeric_limits<double>::infinity() ||
         x == -std::numeric_limits<double>::infinity();
}

// NaN, -inf and every negative value; -0 compares equal to 0 and passes.
constexpr bool below_zero_or_nan(double x) {
  return is_nan(x) || x < 0.0;
}

void check_angle(const char* function, double x) {
  if (is_nan(x) || is_infinite(x)) reject(function, MathFaultKind::Domain);
}

}  // namespace

MathFaultHandler set_math_fault_handler(MathFaultHandler handler) {
  const MathFaultHandler previous = installed_handler;
  installed_handler = handler;
  return previous;
}

double checked_sqrt(double x) {
  if (below_zero_or_nan(x)) reject("sqrt", MathFaultKind::Domain);
  return platform_math::sqrt(x);
}

double checked_log(double x) {
  if (below_zero_or_nan(x)) reject("log", MathFaultKind::Domain);
  if (x == 0.0) reject("log", MathFaultKind::Singularity);
  return platform_math::log(x);
}

double checked_sin(double x) {
  check_angle("sin", x);
  return platform_math::sin(x);
}

double checked_cos(double x) {
  check_angle("cos", x);
  return platform_math::cos(x);
}

double checked_tan(double x) {
  check_angle("tan", x);
  return platform_math::tan(x);
}

}  // namespace gamma::engine
