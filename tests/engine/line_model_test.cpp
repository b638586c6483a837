// Constants, wave quantities, complex division and the gamma section line
// model, compared as stored.

#include "engine/line_model.h"

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include "engine/complex_arithmetic.h"
#include "engine/input_impedance.h"
#include "engine_test_support.h"

namespace gamma_match::engine::test {
namespace {

// Pins the values the length scan is built on, roughly in the order they feed one another:
// constants, wave quantities, complex division, the spacing check, and the gamma section with its
// logarithmic acosh. Each stage is called directly, so a failure points at the stage that changed
// rather than at a finished design. Degenerate inputs are part of the contract: infinities and NaN
// are expected results that later stages receive. Nearly all comparisons are by bit pattern, so
// changing the order or precision of an operation can break them.
TEST(Constants, HoldTheNearestSinglePrecisionValue) {
  EXPECT_SAME_FLOAT(SPEED_OF_LIGHT, 299790016.0f);
  EXPECT_EQ(bits_of(PI_SINGLE), 0x40490fdbu);  // 3.14159274
  EXPECT_SAME_FLOAT(HALF_FREE_SPACE_IMPEDANCE, 188.365005f);
  EXPECT_SAME_FLOAT(CM_PER_INCH, 2.53999996f);
  // Widening a float to double is exact, so this shows the value really held: 4096 less than 1e12.
  EXPECT_EQ(static_cast<double>(PICOFARADS_PER_FARAD), 999999995904.0);
  EXPECT_EQ(static_cast<double>(NEWTON_TOLERANCE), 9.99999974737875163555145263671875e-5);
}

struct WaveCase {
  float frequency_mhz;
  float f_hz;
  float wavelength_m;
  float wavelength_in;
};

// 14.2 is held as 14.1999998.
constexpr WaveCase WAVE_CASES[] = {
    {14.2f, 14200000.0f, 21.1119728f, 831.180054f},
    {-14.2f, -14200000.0f, -21.1119728f, -831.180054f},
    {0.0f, 0.0f, FLOAT_INF, FLOAT_INF},
};

// At 14.2 MHz, 299790016 / 14200000 gives 21.112 m, and * 100 / 2.54 gives 831.18 inches. Zero
// frequency yields infinite wavelengths here without any fault; such a design fails only later,
// when the scan takes the tangent of an undefined angle.
TEST(WaveQuantities, FrequencyAndWavelengths) {
  for (const WaveCase& c : WAVE_CASES) {
    SCOPED_TRACE(c.frequency_mhz);
    const WaveQuantities wave = compute_wave_quantities(c.frequency_mhz);
    EXPECT_SAME_FLOAT(wave.f_hz, c.f_hz);
    // The speed of light and pi travel inside WaveQuantities and must not vary with the frequency.
    EXPECT_SAME_FLOAT(wave.speed_of_light, 299790016.0f);
    EXPECT_SAME_FLOAT(wave.pi, PI_SINGLE);
    EXPECT_SAME_FLOAT(wave.wavelength_m, c.wavelength_m);
    EXPECT_SAME_FLOAT(wave.wavelength_in, c.wavelength_in);
  }
}

struct QuotientCase {
  const char* name;
  Complex a;
  Complex b;
  Complex quotient;
};

// The full formula every time: no shortcut for a zero or infinite divisor.
constexpr QuotientCase QUOTIENT_CASES[] = {
    {"1 / j", COMPLEX_ONE, COMPLEX_J, {0.0f, -1.0f}},
    {"(3 + 4j) / (1 + 2j)", {3.0f, 4.0f}, {1.0f, 2.0f}, {2.20000005f, -0.400000006f}},
    {"1 / 0", COMPLEX_ONE, {0.0f, 0.0f}, {FLOAT_NAN, FLOAT_NAN}},
    {"1 / inf", COMPLEX_ONE, {FLOAT_INF, 0.0f}, {FLOAT_NAN, FLOAT_NAN}},
};

// For (3 + 4j) / (1 + 2j) the squared magnitude of the divisor is 5, giving (3 + 8) / 5 = 2.2 and
// (4 - 6) / 5 = -0.4. The same formula turns 1 / 0 into 0 / 0 and 1 / inf into inf / inf, hence
// NaN. Adding a special case for either would change which designs end with undefined resistances.
TEST(ComplexQuotient, AppliesTheFullFormula) {
  for (const QuotientCase& c : QUOTIENT_CASES) {
    SCOPED_TRACE(c.name);
    const Complex q = complex_quotient(c.a, c.b);
    EXPECT_SAME_FLOAT(q.re, c.quotient.re);
    EXPECT_SAME_FLOAT(q.im, c.quotient.im);
  }
}

// Dividing by a real reactance works part by part, so an infinite shunt just drops out, while a
// zero one spoils both parts. The result is NaN, not the 0 ohms of a short circuit.
TEST(ComplexQuotient, OneOverJDividedByZeroReactance) {
  // (0, -1) / 0 is (NaN, -inf); the parallel sum and its reciprocal are then
  // undefined.
  const Complex zin = input_impedance_at(0.0f, {135.520966f, 0.0f});
  EXPECT_TRUE(is_nan(zin.re));
  EXPECT_TRUE(is_nan(zin.im));
}

struct SpacingCase {
  float D;
  float d;
  float S;
  bool accepted;
};

// For a positive float, adding one to the bit pattern gives the next larger value, so these are
// the closest inputs above the written numbers.
constexpr float ABOVE_HALF = one_ulp_further(0.5f);
constexpr float ABOVE_NEAR_BOUND = one_ulp_further(0.505f);  // 0.50500005

// The bound is half the sum of D and d, and S must exceed it: 0.5 and 0.25 give 0.375, which is
// itself refused. With -1 and 1 the bound is 0, so 0.5 passes and 0 does not.
constexpr SpacingCase SPACING_CASES[] = {
    {0.5f, 0.25f, 3.0f, true},
    {0.5f, 0.25f, 0.375f, false},
    {0.5f, 0.5f, 0.5f, false},  // equal to the bound
    {0.5f, 0.5f, ABOVE_HALF, true},
    {0.5f, 0.5f, 0.25f, false},
    // The bound 0.505000000237 stays in double: the float just below it is
    // refused, the one just above accepted.
    {1.0f, 0.01f, 0.505f, false},
    {1.0f, 0.01f, ABOVE_NEAR_BOUND, true},
    {-1.0f, 1.0f, 0.5f, true},
    {-1.0f, 1.0f, 0.0f, false},
    {0.5f, 0.25f, FLOAT_NAN, true},
    {FLOAT_NAN, 0.25f, 3.0f, true},
    {0.5f, FLOAT_INF, 3.0f, false},
};

// NaN passes because the check refuses on "at most the bound", a comparison NaN makes false.
// Accepting on "greater than the bound" instead would flip those two rows.
TEST(Spacing, AcceptedOnlyAboveTheBoundOrWithNaN) {
  for (const SpacingCase& c : SPACING_CASES) {
    SCOPED_TRACE(testing::Message() << c.D << " " << c.d << " " << c.S);
    EXPECT_EQ(spacing_accepted(c.D, c.d, c.S), c.accepted);
  }
}

// The stored sum is single precision: 1 and 0.01 give 0.504999995, the same float as 0.505f. The
// other two sums are exact.
TEST(Spacing, HalfDiameterSumIsStored) {
  EXPECT_SAME_FLOAT(half_diameter_sum(0.5f, 0.25f), 0.375f);
  EXPECT_SAME_FLOAT(half_diameter_sum(1.0f, 0.01f), 0.504999995f);
  EXPECT_SAME_FLOAT(half_diameter_sum(512.0f, 256.0f), 384.0f);
}

struct SectionCase {
  const char* name;
  DesignInputs inputs;
  GammaSection section;
};

// Puts the geometry first and fixes the frequency at 14.2 and Zf at 50, so a row states only what
// it varies. The argument order differs from DesignInputs, where R and X precede D, d and S.
constexpr DesignInputs design(float D, float d, float S, float R = 25.0f, float X = 0.0f) {
  return {14.2f, R, X, 50.0f, D, d, S};
}

// Fields in declaration order: half_diameter_sum, spacing_arg,
// spacing_acosh, section_impedance, rod_arg, element_arg, rod_acosh,
// element_acosh, step_up, stepped_up_impedance.
constexpr SectionCase SECTION_CASES[] = {
    {"first design",
     design(0.5f, 0.25f, 2.0f),
     {0.375f,
      62.75f,
      4.83224249f,
      {289.733734f, 0.0f},
      7.90625f,
      4.046875f,
      2.75677705f,
      2.0754652f,
      5.42083883f,
      {135.520966f, 0.0f}}},
    {"scaled by 1024",
     design(512.0f, 256.0f, 2048.0f),
     {384.0f,
      62.75f,
      4.83224249f,
      {289.733734f, 0.0f},
      7.90625f,
      4.046875f,
      2.75677705f,
      2.0754652f,
      5.42083883f,
      {135.520966f, 0.0f}}},
    {"worked design",
     design(0.5f, 0.25f, 3.0f, 25.0f, -10.0f),
     {0.375f,
      142.75f,
      5.65422964f,
      {339.018799f, 0.0f},
      11.9375f,
      6.03125f,
      3.17107296f,
      2.48315692f,
      5.18487883f,
      {129.621964f, -51.8487892f}}},
    {"equal diameters",
     design(0.5f, 0.5f, 1.0f),
     {0.5f,
      7.0f,
      2.6339159f,
      {157.925491f, 0.0f},
      2.0f,
      2.0f,
      1.31695795f,
      1.31695795f,
      4.0f,
      {100.0f, 0.0f}}},
    {"close to the bound",
     design(1.0f, 0.5f, 0.76f),
     {0.75f,
      1.06039989f,
      0.34583658f,
      {20.7358227f, 0.0f},
      1.0265789f,
      1.00671053f,
      0.230052128f,
      0.115784608f,
      8.92155552f,
      {223.038895f, 0.0f}}},
    // element_arg is stored as exactly 1: a zero element side, an infinite
    // ratio, and 0 * inf for the reactance.
    {"element argument exactly 1",
     design(1.0f, 0.01f, ABOVE_NEAR_BOUND),
     {0.504999995f,
      1.00001109f,
      0.00470880931f,
      {0.282332867f, 0.0f},
      1.00001085f,
      1.0f,
      0.00465790182f,
      0.0f,
      FLOAT_INF,
      {FLOAT_INF, FLOAT_NAN}}},
    {"D = 0",
     design(0.0f, 0.25f, 2.0f),
     {0.125f,
      FLOAT_INF,
      FLOAT_INF,
      {FLOAT_INF, 0.0f},
      8.03125f,
      FLOAT_INF,
      2.77258873f,
      FLOAT_INF,
      1.0f,
      {25.0f, 0.0f}}},
    {"d = 0",
     design(0.5f, 0.0f, 2.0f),
     {0.25f,
      FLOAT_INF,
      FLOAT_INF,
      {FLOAT_INF, 0.0f},
      FLOAT_INF,
      4.0625f,
      FLOAT_INF,
      2.0794415f,
      FLOAT_INF,
      {FLOAT_INF, FLOAT_NAN}}},
};

// In the first design the acosh ratio is 2.75677705 / 2.0754652 = 1.32827; adding 1 and squaring
// gives the step-up 5.42084, and times 25 ohms gives 135.521. Scaling all three dimensions by 1024
// changes only half_diameter_sum, as the other fields depend on ratios and a power of two scales
// without rounding.
TEST(GammaSection, EveryFieldAsStored) {
  // One set of wave quantities serves all rows because design() always uses 14.2 MHz.
  const WaveQuantities wave = compute_wave_quantities(14.2f);
  for (const SectionCase& c : SECTION_CASES) {
    SCOPED_TRACE(c.name);
    const GammaSection g = compute_gamma_section(c.inputs, wave);
    const GammaSection& e = c.section;
    EXPECT_SAME_FLOAT(g.half_diameter_sum, e.half_diameter_sum);
    EXPECT_SAME_FLOAT(g.spacing_arg, e.spacing_arg);
    EXPECT_SAME_FLOAT(g.spacing_acosh, e.spacing_acosh);
    EXPECT_SAME_FLOAT(g.section_impedance.re, e.section_impedance.re);
    EXPECT_SAME_FLOAT(g.section_impedance.im, e.section_impedance.im);
    EXPECT_SAME_FLOAT(g.rod_arg, e.rod_arg);
    EXPECT_SAME_FLOAT(g.element_arg, e.element_arg);
    EXPECT_SAME_FLOAT(g.rod_acosh, e.rod_acosh);
    EXPECT_SAME_FLOAT(g.element_acosh, e.element_acosh);
    EXPECT_SAME_FLOAT(g.step_up, e.step_up);
    EXPECT_SAME_FLOAT(g.stepped_up_impedance.re, e.stepped_up_impedance.re);
    EXPECT_SAME_FLOAT(g.stepped_up_impedance.im, e.stepped_up_impedance.im);
  }
}

struct AcoshCase {
  float x;
  float acosh;
};

constexpr AcoshCase ACOSH_CASES[] = {
    {1.0f, 0.0f},
    {62.75f, 4.83224249f},
    {FLOAT_INF, FLOAT_INF},
};

// The value is log(sqrt(x * x - 1) + x): for 62.75 that is log(62.742 + 62.75) = 4.8322, and for 1
// it is log(0 + 1) = 0. Arguments below 1 are left out, since they reach the math fault handler
// and these plain tests install none that throws.
TEST(AcoshByLog, LogOfRootPlusArgument) {
  for (const AcoshCase& c : ACOSH_CASES) {
    SCOPED_TRACE(c.x);
    EXPECT_SAME_FLOAT(acosh_by_log(c.x), c.acosh);
  }
}

}  // namespace
}  // namespace gamma_match::engine::test
