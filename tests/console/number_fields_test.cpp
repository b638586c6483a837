/*
 * Tables of floats are paired with the exact text expected from format_fixed_point and
 * format_free_value, padding included. The table tests pass their rows to expect_fixed or
 * expect_free, which first check that the expected text has the field's length and then compare it
 * with the formatter's result. Fixed-point rows choose their own width and decimals, while
 * free-form text is 15 characters long. Floats that are easier to name by their encoding than by a
 * decimal literal go through from_bits. The last test covers the append functions, which write
 * after text already in the string.
 */
#include <gamma_match/console/number_fields.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace gamma_match::console {
namespace {

// Reinterprets the bits without numeric conversion, so a row can name a neighbour of a value, a
// subnormal or a particular NaN. For example, 0x3e000000 is 0.125 and 0x3e000001 is the next float
// above it.
float from_bits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

struct FixedCase {
  float value;
  int width;
  int decimals;
  // Must be exactly width characters long, blanks included; expect_fixed rejects the row
  // otherwise.
  std::string text;
};

struct FreeCase {
  float value;
  std::string text;
};

// Labels a failure by bit pattern, because a decimal print could show neighbouring floats, or NaNs
// of different payload, as the same text.
std::string describe(float value) {
  // "0x", eight hex digits and the terminator take 11 bytes.
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08x", std::bit_cast<std::uint32_t>(value));
  return bits;
}

void expect_fixed(const std::vector<FixedCase>& cases) {
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(describe(c.value) + " in " + std::to_string(c.width) + "." +
                 std::to_string(c.decimals));
    // A failed ASSERT leaves this helper at once, so the rows after a malformed one are not
    // checked. A negative width would turn into a huge size here and match no text.
    ASSERT_EQ(c.text.size(), static_cast<std::size_t>(c.width)) << "bad table row";
    EXPECT_EQ(format_fixed_point(c.value, c.width, c.decimals), c.text);
  }
}

void expect_free(const std::vector<FreeCase>& cases) {
  for (const FreeCase& c : cases) {
    SCOPED_TRACE(describe(c.value));
    ASSERT_EQ(c.text.size(), 15u) << "bad table row";
    EXPECT_EQ(format_free_value(c.value), c.text);
  }
}

constexpr float FLOAT_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float FLOAT_INF = std::numeric_limits<float>::infinity();

TEST(WorkedRenderings, FixedPoint) {
  // The sign follows the rounded digits: -0.004 becomes a plain 0.00, while -0.006 keeps its minus
  // as -0.01. Rounding also comes before the width check: 999.95f lies slightly above 999.95,
  // rounds to 1000.0, and those six characters overflow a width of 5.
  expect_fixed({
      {1234.567f, 11, 2, "    1234.57"},
      {0.5f, 11, 2, "       0.50"},
      {0.125f, 11, 2, "       0.12"},
      {0.375f, 11, 2, "       0.38"},
      {-1.5f, 11, 2, "      -1.50"},
      {-0.004f, 11, 2, "       0.00"},
      {-0.006f, 11, 2, "      -0.01"},
      {12345678.0f, 11, 2, "12345678.00"},
      {1.0e9f, 11, 2, "***********"},
      {FLOAT_NAN, 11, 2, " NaN       "},
      {-FLOAT_INF, 11, 2, " -Infinity "},
      {0.375f, 5, 1, "  0.4"},
      {0.25f, 5, 1, "  0.2"},
      {-0.06f, 5, 1, " -0.1"},
      {999.95f, 5, 1, "*****"},
      {1.23456f, 12, 4, "      1.2346"},
  });
}

TEST(WorkedRenderings, FreeForm) {
  // Positional results show 7 significant digits and end in four blanks where the exponent would
  // stand; exponent results show 8 digits and use those columns. Zero takes the exponent form.
  expect_free({
      {50.0f, "   50.00000    "},
      {123.4567f, "   123.4567    "},
      {1.0f, "   1.000000    "},
      {0.1f, "  0.1000000    "},
      {9999999.0f, "   9999999.    "},
      {1.0e-5f, "  9.9999997E-06"},
      {1.0e9f, "  1.0000000E+09"},
      {0.05f, "  5.0000001E-02"},
      {0.0f, "  0.0000000E+00"},
      {-50.0f, "  -50.00000    "},
      {FLOAT_NAN, " NaN           "},
      {73.5f, "   73.50000    "},
  });
}

// Values exactly halfway between two candidates (odd multiples of 1/8 for two
// decimals, of 1/4 for one, of 1/32 for four) go to the even last digit.
TEST(HalfwayToEven, FixedPoint) {
  // 0.125 is 12.5 hundredths and goes down to 12, while 0.875 is 87.5 and goes up to 88. With no
  // decimals the point stays, so 2.5 gives "2.".
  expect_fixed({
      {0.125f, 11, 2, "       0.12"},
      {2.125f, 11, 2, "       2.12"},
      {0.625f, 11, 2, "       0.62"},
      {0.875f, 11, 2, "       0.88"},
      {-2.125f, 11, 2, "      -2.12"},
      {0.25f, 5, 1, "  0.2"},
      {0.75f, 5, 1, "  0.8"},
      {1.25f, 5, 1, "  1.2"},
      {0.03125f, 12, 4, "      0.0312"},
      {0.09375f, 12, 4, "      0.0938"},
      {0.5f, 2, 0, "0."},
      {1.5f, 2, 0, "2."},
      {2.5f, 2, 0, "2."},
  });
}

// At 7 significant digits (positional form) and 8 (exponent form).
TEST(HalfwayToEven, FreeForm) {
  // 0.10546875 has 8 digits; dropping the final 5 leaves an odd 7, so it rounds up to 0.1054688.
  // In 0.11328125 the digit before the 5 is an even 2 and stays.
  expect_free({
      {0.10546875f, "  0.1054688    "},
      {0.11328125f, "  0.1132812    "},
      {1.0078125f, "   1.007812    "},
      {1.0234375f, "   1.023438    "},
      {0.0107421875f, "  1.0742188E-02"},
      {0.0126953125f, "  1.2695312E-02"},
  });
}

// The decimal literal is not the value: the float nearest 0.005 lies below
// it, and the neighbours of a halfway value are not halfway.
TEST(ExactBinaryValue, DecidesTheRounding) {
  expect_fixed({
      {0.005f, 11, 2, "       0.00"},
      {0.015f, 11, 2, "       0.01"},
      {1.005f, 11, 2, "       1.00"},
      {from_bits(0x3ba3d70bu), 11, 2, "       0.01"},  // next float above 0.005
      {from_bits(0x3dffffffu), 11, 2, "       0.12"},  // just below 0.125
      {from_bits(0x3e000001u), 11, 2, "       0.13"},  // just above 0.125
      {from_bits(0x3f7fffffu), 5, 1, "  1.0"},
  });
}

TEST(SignOfZero, FixedPoint) {
  // -0.005f lies just short of halfway and prints as unsigned zero; the next float away from zero,
  // 0xbba3d70b, passes halfway and prints -0.01.
  expect_fixed({
      {-0.0f, 11, 2, "       0.00"},
      {-0.004f, 11, 2, "       0.00"},
      {-0.005f, 11, 2, "       0.00"},
      {from_bits(0xbba3d70bu), 11, 2, "      -0.01"},
      {-0.04f, 5, 1, "  0.0"},
      {-0.05f, 5, 1, " -0.1"},
      {-0.4f, 2, 0, "0."},
      {from_bits(0x80000001u), 12, 4, "      0.0000"},
  });
}

TEST(SignOfZero, FreeForm) {
  // The smallest negative subnormal is not zero, so it keeps its minus; the sign takes the place
  // of a leading blank and the width stays 15.
  expect_free({
      {-0.0f, "  0.0000000E+00"},
      {from_bits(0x80000001u), " -1.4012985E-45"},
      {-0.1f, " -0.1000000    "},
  });
}

// A 0 before the point is the first thing to go when the field is short;
// any text still too long becomes asterisks across the field.
TEST(FieldWidth, AsterisksAndExactFits) {
  // 12345678.00 fills 11 columns, so a minus sign overflows it. 99999999.0f is stored as
  // 100000000, one digit longer than its literal. -0.06 in 4 columns drops the leading zero to
  // give -.06, but .50 still cannot fit in 2. The largest float has 39 digits plus the point,
  // hence exactly 40 columns.
  expect_fixed({
      {12345678.0f, 11, 2, "12345678.00"},
      {-1234567.0f, 11, 2, "-1234567.00"},
      {-12345678.0f, 11, 2, "***********"},
      {99999999.0f, 11, 2, "***********"},
      {999.9f, 5, 1, "999.9"},
      {1000.0f, 5, 1, "*****"},
      {-99.9f, 5, 1, "-99.9"},
      {-999.9f, 5, 1, "*****"},
      {9999999.0f, 12, 4, "9999999.0000"},
      {10000000.0f, 12, 4, "************"},
      {-999999.0f, 12, 4, "-999999.0000"},
      {0.5f, 4, 2, "0.50"},
      {0.5f, 3, 2, ".50"},
      {-0.06f, 4, 2, "-.06"},
      {0.5f, 2, 2, "**"},
      {0.3f, 1, 0, "."},
      {from_bits(0x7f7fffffu), 40, 0, "340282346638528859811704183484516925440."},
      {from_bits(0x7f7fffffu), 39, 0, "***************************************"},
      {from_bits(0xff7fffffu), 40, 0, "****************************************"},
  });
}

// These calls bypass expect_fixed, whose length check cannot accept a negative width.
TEST(FieldWidth, ZeroOrNegativeWidthIsEmpty) {
  EXPECT_EQ(format_fixed_point(1.0f, 0, 2), "");
  EXPECT_EQ(format_fixed_point(1.0f, -3, 2), "");
}

TEST(NotFinite, FixedPoint) {
  // NaN and Infinity are left-justified after one blank, and that blank counts towards the width:
  // NaN needs 4 columns, Infinity 9 and -Infinity 10. NaN shows no sign, whatever its sign bit.
  expect_fixed({
      {FLOAT_NAN, 4, 1, " NaN"},
      {FLOAT_NAN, 3, 1, "***"},
      {-FLOAT_NAN, 5, 1, " NaN "},
      {from_bits(0x7f800001u), 11, 2, " NaN       "},  // signalling
      {from_bits(0xffffffffu), 12, 4, " NaN        "},
      {FLOAT_INF, 11, 2, " Infinity  "},
      {FLOAT_INF, 9, 0, " Infinity"},
      {FLOAT_INF, 8, 0, "********"},
      {-FLOAT_INF, 10, 4, " -Infinity"},
      {-FLOAT_INF, 9, 4, "*********"},
      {FLOAT_INF, 5, 1, "*****"},
  });
}

TEST(NotFinite, FreeForm) {
  expect_free({
      {-FLOAT_NAN, " NaN           "},
      {from_bits(0x7f800001u), " NaN           "},
      {FLOAT_INF, " Infinity      "},
      {-FLOAT_INF, " -Infinity     "},
  });
}

// The form is chosen on the value rounded to 7 significant digits; the
// exponent form rounds on its own to 8, and may carry into the exponent.
TEST(FreeFormBoundary, PositionalOrExponent) {
  // 0.99999994 is 0.9999999 at 7 digits and stays positional. 9.99999997e-7 takes the exponent
  // form, where rounding to 8 digits carries it to 1.0000000E-06.
  expect_free({
      {0.09999999f, "  9.9999987E-02"},
      {from_bits(0x3dccccccu), "  9.9999994E-02"},  // the float just below 0.1
      {0.1f, "  0.1000000    "},
      {9999999.0f, "   9999999.    "},
      {-9999999.0f, "  -9999999.    "},
      {10000000.0f, "  1.0000000E+07"},
      {from_bits(0x3f7fffffu), "  0.9999999    "},
      {from_bits(0x411fffffu), "   9.999999    "},
      {from_bits(0x358637bdu), "  1.0000000E-06"},  // 9.99999997e-7
      {from_bits(0x5368d4a5u), "  1.0000000E+12"},  // 999999995904
      {-1.0e-5f, " -9.9999997E-06"},
  });
}

TEST(Extremes, FreeForm) {
  expect_free({
      {from_bits(0x00000001u), "  1.4012985E-45"},  // smallest subnormal
      {from_bits(0x007fffffu), "  1.1754942E-38"},  // largest subnormal
      {from_bits(0x00800000u), "  1.1754944E-38"},  // smallest normal
      {from_bits(0x7f7fffffu), "  3.4028235E+38"},  // largest finite
      {from_bits(0xff7fffffu), " -3.4028235E+38"},
  });
}

TEST(Extremes, FixedPoint) {
  expect_fixed({
      {from_bits(0x00000001u), 11, 2, "       0.00"},
      {from_bits(0x80000001u), 5, 1, "  0.0"},
      {from_bits(0x7f7fffffu), 11, 2, "***********"},
      {from_bits(0xff7fffffu), 12, 4, "************"},
      {from_bits(0x00800000u), 12, 4, "      0.0000"},
  });
}

TEST(Appending, AddsTheSameTextAfterWhatIsThere) {
  // The 11-column and 15-column fields follow "L=" directly; the gaps in the result are the
  // fields' own padding.
  std::string line = "L=";
  append_fixed_point(line, 31.674963f, 11, 2);
  append_free_value(line, -50.0f);
  EXPECT_EQ(line, "L=      31.67  -50.00000    ");
}

}  // namespace
}  // namespace gamma_match::console
