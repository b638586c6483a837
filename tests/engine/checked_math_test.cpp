// The argument checks of the five elementary functions, and how a rejected
// argument reaches the math fault handler.

#include "engine/checked_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

constexpr double DOUBLE_INF = std::numeric_limits<double>::infinity();
constexpr double DOUBLE_NAN = std::numeric_limits<double>::quiet_NaN();
// Its negative is the closest nonzero value below zero, which shows that the sign checks for sqrt
// and log have no tolerance.
constexpr double SMALLEST_SUBNORMAL = std::numeric_limits<double>::denorm_min();

enum class Function { Sqrt, Log, Sin, Cos, Tan };

double call(Function function, double x) {
  switch (function) {
    case Function::Sqrt:
      return checked_sqrt(x);
    case Function::Log:
      return checked_log(x);
    case Function::Sin:
      return checked_sin(x);
    case Function::Cos:
      return checked_cos(x);
    case Function::Tan:
      return checked_tan(x);
  }
  // Reached only if the value is none of the enumerators.
  return 0.0;
}

struct RejectedCase {
  Function function;
  double argument;
  const char* name;
  MathFaultKind kind;
};

// Log separates its two failures: anything below zero is a domain fault, while zero of either sign
// is a singularity. Sqrt accepts both zeros, so they appear among the evaluated cases instead.
// Sin, cos and tan reject both infinities, whereas sqrt and log reject only the negative one.
constexpr RejectedCase REJECTED[] = {
    {Function::Sqrt, DOUBLE_NAN, "sqrt", MathFaultKind::Domain},
    {Function::Sqrt, -DOUBLE_NAN, "sqrt", MathFaultKind::Domain},
    {Function::Sqrt, -DOUBLE_INF, "sqrt", MathFaultKind::Domain},
    {Function::Sqrt, -1.0, "sqrt", MathFaultKind::Domain},
    {Function::Sqrt, -SMALLEST_SUBNORMAL, "sqrt", MathFaultKind::Domain},
    {Function::Log, DOUBLE_NAN, "log", MathFaultKind::Domain},
    {Function::Log, -DOUBLE_INF, "log", MathFaultKind::Domain},
    {Function::Log, -1.0, "log", MathFaultKind::Domain},
    {Function::Log, -SMALLEST_SUBNORMAL, "log", MathFaultKind::Domain},
    {Function::Log, 0.0, "log", MathFaultKind::Singularity},
    {Function::Log, -0.0, "log", MathFaultKind::Singularity},
    {Function::Sin, DOUBLE_NAN, "sin", MathFaultKind::Domain},
    {Function::Sin, DOUBLE_INF, "sin", MathFaultKind::Domain},
    {Function::Sin, -DOUBLE_INF, "sin", MathFaultKind::Domain},
    {Function::Cos, DOUBLE_NAN, "cos", MathFaultKind::Domain},
    {Function::Cos, DOUBLE_INF, "cos", MathFaultKind::Domain},
    {Function::Cos, -DOUBLE_INF, "cos", MathFaultKind::Domain},
    {Function::Tan, DOUBLE_NAN, "tan", MathFaultKind::Domain},
    {Function::Tan, DOUBLE_INF, "tan", MathFaultKind::Domain},
    {Function::Tan, -DOUBLE_INF, "tan", MathFaultKind::Domain},
};

using CheckedMathTest = EngineTest;

TEST_F(CheckedMathTest, RejectedArgumentsReachTheHandlerWithNameAndKind) {
  for (const RejectedCase& c : REJECTED) {
    SCOPED_TRACE(testing::Message() << c.name << "(" << c.argument << ")");
    // Copying the exception out lets the checks run after the handler block, and an empty optional
    // shows that the call returned instead of rejecting its argument.
    std::optional<RejectedArgument> caught;
    try {
      call(c.function, c.argument);
    } catch (const RejectedArgument& rejected) {
      caught = rejected;
    }
    ASSERT_TRUE(caught.has_value());
    EXPECT_EQ(caught->function, c.name);
    EXPECT_EQ(caught->kind, c.kind);
  }
}

struct EvaluatedCase {
  Function function;
  double argument;
  double result;  // compared bit for bit
};

// The smallest subnormal is 2 to the power -1074, so its logarithm is -1074 times ln 2, about
// -744.44; a subnormal must not be treated as zero.
constexpr EvaluatedCase EVALUATED[] = {
    {Function::Sqrt, DOUBLE_INF, DOUBLE_INF},
    {Function::Sqrt, -0.0, -0.0},
    {Function::Sqrt, 0.0, 0.0},
    {Function::Sqrt, 2.25, 1.5},
    {Function::Log, DOUBLE_INF, DOUBLE_INF},
    {Function::Log, 1.0, 0.0},
    {Function::Log, SMALLEST_SUBNORMAL, -744.44007192138122},
    {Function::Sin, 0.0, 0.0},
    {Function::Sin, -0.0, -0.0},
    {Function::Cos, 0.0, 1.0},
    {Function::Tan, -0.0, -0.0},
};

TEST_F(CheckedMathTest, EveryOtherArgumentIsEvaluated) {
  for (const EvaluatedCase& c : EVALUATED) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.function) << "(" << c.argument << ")");
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal, so a lost zero sign fails
    // here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(call(c.function, c.argument)),
              std::bit_cast<std::uint64_t>(c.result));
  }
}

TEST_F(CheckedMathTest, FiniteAnglesOfAnySizeAreReducedNotRejected) {
  constexpr double LARGEST = std::numeric_limits<double>::max();
  // Only the ranges of sine and cosine are checked, not their exact values. A NaN would fail both
  // range tests.
  for (const double angle : {1e300, -1e300, LARGEST, -LARGEST, 1e22}) {
    SCOPED_TRACE(angle);
    const double sine = checked_sin(angle);
    const double cosine = checked_cos(angle);
    EXPECT_TRUE(sine >= -1.0 && sine <= 1.0);
    EXPECT_TRUE(cosine >= -1.0 && cosine <= 1.0);
    const double tangent = checked_tan(angle);
    // False only for NaN; a tangent has no range to check.
    EXPECT_TRUE(tangent == tangent);
  }
}

TEST(CheckedMathDefaultHandler, ThrowsMathFaultError) {
  // A null handler selects the default behaviour, which throws MathFaultError. The handler is
  // shared state, so the previous one is kept and put back at the end.
  const MathFaultHandler previous = set_math_fault_handler(nullptr);
  try {
    checked_tan(DOUBLE_NAN);
    // Records the failure without leaving the test, so the previous handler is still restored.
    ADD_FAILURE() << "tan(NaN) returned";
  } catch (const MathFaultError& error) {
    EXPECT_STREQ(error.fault.function, "tan");
    EXPECT_EQ(error.fault.kind, MathFaultKind::Domain);
  }
  set_math_fault_handler(previous);
}

// Returns normally instead of throwing, which leaves the checked function to deal with the
// rejected argument.
void return_anyway(const MathFault&) {}

TEST(CheckedMathReturningHandler, StillGivesNoValueBack) {
  const MathFaultHandler previous = set_math_fault_handler(return_anyway);
  // Even when the handler returns, checked_log throws, so a caller cannot carry on with a made-up
  // result.
  EXPECT_THROW(checked_log(0.0), MathFaultError);
  set_math_fault_handler(previous);
}

}  // namespace
}  // namespace gamma_match::engine::test
