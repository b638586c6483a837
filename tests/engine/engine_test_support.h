// Shared pieces of the engine tests: exact float comparison, edge values by
// bit pattern, a math fault handler that throws, and the example designs.
#pragma once

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace gamma_match::engine::test {

inline constexpr float FLOAT_INF = std::numeric_limits<float>::infinity();
inline constexpr float FLOAT_NAN = std::numeric_limits<float>::quiet_NaN();

constexpr std::uint32_t bits_of(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
constexpr float float_of(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}
constexpr bool is_nan(float x) {
  return x != x;
}

// The neighbour one unit in the last place away from zero, for finite x.
constexpr float one_ulp_further(float x) {
  return float_of(bits_of(x) + 1);
}

// Stored values compare exactly, bit for bit: the sign of a zero counts, and
// any NaN matches an expected NaN.
inline ::testing::AssertionResult same_float(const char* actual_text, const char* expected_text,
                                             float actual, float expected) {
  if (is_nan(expected) ? is_nan(actual) : bits_of(actual) == bits_of(expected)) {
    return ::testing::AssertionSuccess();
  }
  char text[160];
  std::snprintf(text, sizeof text, "%.9g (0x%08x), expected %.9g (0x%08x)", actual,
                static_cast<unsigned>(bits_of(actual)), expected,
                static_cast<unsigned>(bits_of(expected)));
  return ::testing::AssertionFailure()
         << actual_text << " is " << text << " from " << expected_text;
}

#define EXPECT_SAME_FLOAT(actual, expected) \
  EXPECT_PRED_FORMAT2(::gamma_match::engine::test::same_float, actual, expected)

// What the test's handler throws for a rejected argument.
struct RejectedArgument {
  std::string function;
  MathFaultKind kind;
};

[[noreturn]] inline void throw_rejected_argument(const MathFault& fault) {
  throw RejectedArgument{fault.function, fault.kind};
}

// Installs the throwing handler for the life of each test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = set_math_fault_handler(throw_rejected_argument); }
  void TearDown() override { set_math_fault_handler(previous_); }

 private:
  MathFaultHandler previous_ = nullptr;
};

// The designs of the examples: f, R, X, Zf, D, d, S.
inline constexpr DesignInputs FIRST_DESIGN{14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f};
inline constexpr DesignInputs PEAK_DESIGN{14.2f, 25.0f, -40.0f, 2000.0f, 0.5f, 0.25f, 2.0f};
inline constexpr DesignInputs WORKED_DESIGN{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
// The resistance peaks between two steps; the match step is past the peak.
inline constexpr DesignInputs BEYOND_PEAK{64.573f, 9.85f, -31.75f, 450.0f, 0.427f, 0.424f, 1.612f};
// The resistance rises and falls within one step.
inline constexpr DesignInputs SHARP_RESONANCE{14.2f, 0.25f, -100.0f, 10000.0f, 1.0f, 0.5f, 1.0f};

constexpr DesignInputs with_line_impedance(DesignInputs inputs, float line_impedance) {
  inputs.line_impedance = line_impedance;
  return inputs;
}

}  // namespace gamma_match::engine::test
