#include <gamma_match/console/free_form_reader.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace gamma_match::console {
namespace {

// ---------------------------------------------------------------------------
// What one read ends with.

struct Outcome {
  enum class Kind { Stored, Unchanged, Fault };
  Kind kind = Kind::Unchanged;
  std::uint32_t stored = 0;  // the float's bits, or the character's code
  int fault = 0;
  int system_error = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome stores_bits(std::uint32_t bits) {
  return {Outcome::Kind::Stored, bits, 0, 0};
}
Outcome stores(float value) {
  return stores_bits(std::bit_cast<std::uint32_t>(value));
}
Outcome stores_char(char c) {
  return {Outcome::Kind::Stored, static_cast<unsigned char>(c), 0, 0};
}
const Outcome UNCHANGED{Outcome::Kind::Unchanged, 0, 0, 0};
Outcome fails(int fault, int system_error = 0) {
  return {Outcome::Kind::Fault, 0, fault, system_error};
}

void PrintTo(const Outcome& outcome, std::ostream* os) {
  switch (outcome.kind) {
    case Outcome::Kind::Stored: {
      char text[64];
      std::snprintf(text, sizeof text, "stores 0x%08x (%.9g)", outcome.stored,
                    static_cast<double>(std::bit_cast<float>(outcome.stored)));
      *os << text;
      break;
    }
    case Outcome::Kind::Unchanged:
      *os << "unchanged";
      break;
    case Outcome::Kind::Fault:
      *os << "fault " << outcome.fault << " (system error " << outcome.system_error << ")";
      break;
  }
}

std::string printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      text += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      text += escape;
    }
  }
  if (bytes.size() > 80) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// Values no case stores, so that an unchanged target shows.
constexpr float NUMBER_BEFORE = 123.25f;
constexpr char CHARACTER_BEFORE = '#';

enum class Read { Number, Character };

Outcome read_once(FreeFormReader& reader, Read kind) {
  if (kind == Read::Number) {
    float target = NUMBER_BEFORE;
    if (const auto fault = reader.read_number(target)) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(target), std::bit_cast<std::uint32_t>(NUMBER_BEFORE))
          << "a fault leaves the target as it was";
      return fails(fault->number, fault->system_error);
    }
    if (std::bit_cast<std::uint32_t>(target) == std::bit_cast<std::uint32_t>(NUMBER_BEFORE)) {
      return UNCHANGED;
    }
    return stores(target);
  }
  char target = CHARACTER_BEFORE;
  if (const auto fault = reader.read_character(target)) {
    EXPECT_EQ(target, CHARACTER_BEFORE) << "a fault leaves the target as it was";
    return fails(fault->number, fault->system_error);
  }
  return target == CHARACTER_BEFORE ? UNCHANGED : stores_char(target);
}

struct Case {
  std::string input;
  Outcome expected;
};

// Every case is read from the whole input at once and from a source that
// hands over one byte at a time, which splits every line end, every
// carriage return and line feed pair and every token.
void expect_first_read(Read kind, const std::vector<Case>& cases, ReaderOptions options = {}) {
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
      MemorySource source(c.input, chunk);
      FreeFormReader reader(source, {}, options);
      EXPECT_EQ(read_once(reader, kind), c.expected)
          << "input \"" << printable(c.input) << "\", chunk " << chunk;
    }
  }
}

// ---------------------------------------------------------------------------
// Value forms of a number read.

TEST(NumberRead, StoresEachSpellingOfANumber) {
  expect_first_read(Read::Number, {
                                      {"14.2\n", stores(14.2f)},
                                      {"+14.2\n", stores(14.2f)},
                                      {"1.42E1\n", stores(14.2f)},
                                      {"1.42e+1\n", stores(14.2f)},
                                      {"1.42D1\n", stores(14.2f)},
                                      {"1.42q1\n", stores(14.2f)},
                                      {"1.42+1\n", stores(14.2f)},
                                      {"14\n", stores(14.0f)},
                                      {".5\n", stores(0.5f)},
                                      {"5.\n", stores(5.0f)},
                                      {"5e\n", stores(5.0f)},
                                      {"-25\n", stores(-25.0f)},
                                      {"-0\n", stores(-0.0f)},
                                      {"1.5-3\n", stores(1.5e-3f)},
                                      {"1+5\n", stores(1e5f)},
                                      {"-1-2\n", stores(-0.01f)},
                                      {"0001.2500\n", stores(1.25f)},
                                      {"1e38\n", stores(1e38f)},
                                  });
}

TEST(NumberRead, TheValueEndsAtASeparator) {
  expect_first_read(Read::Number, {
                                      {"14,2\n", stores(14.0f)},
                                      {"14.2 MHz\n", stores(14.2f)},
                                      {"1 4\n", stores(1.0f)},
                                      {"\t 7\t8\n", stores(7.0f)},
                                      {"7/8\n", stores(7.0f)},
                                      {"7)\n", stores(7.0f)},
                                      {"14.2 50 0\n", stores(14.2f)},
                                  });
}

TEST(NumberRead, EmptyValuesLeaveTheTarget) {
  expect_first_read(Read::Number, {
                                      {",\n", UNCHANGED},
                                      {"  ,5\n", UNCHANGED},
                                      {"/\n", UNCHANGED},
                                      {"/5\n", UNCHANGED},
                                      {"3*\n", UNCHANGED},
                                      {"3* 14.2\n", UNCHANGED},
                                      {"3*\t14.2\n", UNCHANGED},
                                      {"3*,14.2\n", UNCHANGED},
                                      {"3*/\n", UNCHANGED},
                                      {"(,5)\n", UNCHANGED},
                                  });
}

TEST(NumberRead, LogicalValuesCountByTheirFirstLetter) {
  expect_first_read(Read::Number, {
                                      {"t\n", stores(-1.0f)},
                                      {"TRUE\n", stores(-1.0f)},
                                      {".true.\n", stores(-1.0f)},
                                      {"Txyz\n", stores(-1.0f)},
                                      {"f\n", stores(0.0f)},
                                      {".False.\n", stores(0.0f)},
                                      {"fred\n", stores(0.0f)},
                                      {"F(\n", stores(0.0f)},
                                  });
}

TEST(NumberRead, RepeatPrefixGivesTheValueAfterIt) {
  expect_first_read(Read::Number, {
                                      {"3*14.2\n", stores(14.2f)},
                                      {"0*7\n", stores(7.0f)},
                                      {"-2*7\n", stores(7.0f)},
                                      {"+2*t\n", stores(-1.0f)},
                                      {"2*(1.5, 0)\n", stores(1.5f)},
                                      {"2*3*4\n", stores(4.0f)},
                                      {"2.5*3\n", fails(64)},
                                      {"2e1*3\n", fails(64)},
                                      {"1-2*3\n", fails(64)},
                                      {"*14.2\n", fails(59)},
                                      {"+*3\n", fails(59)},
                                      {"2**3\n", fails(59)},
                                      {"2*)\n", fails(59)},
                                      {"2*'x'\n", fails(64)},
                                  });
}

TEST(NumberRead, ParenthesisedPairKeepsItsFirstNumber) {
  expect_first_read(Read::Number, {
                                      {"(14.2, 0)\n", stores(14.2f)},
                                      {"(14.2,0) rest\n", stores(14.2f)},
                                      {"( -1.5 , +2.25e3 )\n", stores(-1.5f)},
                                      {"(\n14.2\n\n,\n7\n)\n", stores(14.2f)},
                                      {"(t, 0)\n", stores(-1.0f)},
                                      {"(3*2, x\n", stores(2.0f)},
                                      {"((1, 2), x\n", stores(1.0f)},
                                      {"(14.2)\n", fails(59)},
                                      {"(14.2, 1e-3)\n", fails(59)},
                                      {"(14.2, .5)\n", fails(59)},
                                      {"(14.2, 5.)\n", fails(59)},
                                      {"(14.2, 1e)\n", fails(59)},
                                      {"(14.2, 0 0)\n", fails(59)},
                                      {"(14.2 0)\n", fails(59)},
                                      {"(14.2, 0x)\n", fails(59)},
                                      {"()\n", fails(59)},
                                      {"('a', 0)\n", fails(64)},
                                      {"(1e39, 0)\n", fails(64)},
                                      {"(14.2, 0\n", fails(24)},
                                      {"(\n\n", fails(24)},
                                  });
}

// ---------------------------------------------------------------------------
// Faults of a number read.

TEST(NumberRead, MalformedTokensAreSyntaxFaults) {
  expect_first_read(
      Read::Number,
      {
          {"14.2MHz\n", fails(59)}, {"1.2.3\n", fails(59)},   {"1e5e3\n", fails(59)},
          {"+-1\n", fails(59)},     {"1e+-5\n", fails(59)},   {"abc\n", fails(59)},
          {"NaN\n", fails(59)},     {"Inf\n", fails(59)},     {"Infinity\n", fails(59)},
          {"e5\n", fails(59)},      {"-e5\n", fails(59)},     {"+\n", fails(59)},
          {"-\n", fails(59)},       {".\n", fails(59)},       {"1e+\n", fails(59)},
          {"1+\n", fails(59)},      {"1(\n", fails(59)},      {")\n", fails(59)},
          {"1e3.2x\n", fails(59)},  {"14.2\r5\n", fails(59)}, {"14.2\r", fails(59)},
      });
}

TEST(NumberRead, ValuesThatDoNotConvertAreConversionFaults) {
  expect_first_read(Read::Number, {
                                      {"'14.2'\n", fails(64)},
                                      {"\"14.2\"\n", fails(64)},
                                      {"'never closed\n", fails(64)},
                                      {"3.5e38\n", fails(64)},
                                      {"1e39\n", fails(64)},
                                      {"-1e39\n", fails(64)},
                                      {"1e3.2\n", fails(64)},
                                      {"1-2-3\n", fails(64)},
                                      {"1e5+3\n", fails(64)},
                                      {"5e.5\n", fails(64)},
                                      {".+5\n", fails(64)},
                                  });
}

// ---------------------------------------------------------------------------
// Conversion boundaries. A token whose mantissa is the exact integer of a
// double d, with exponent 0, has the product d; for small products a
// mantissa m is found with m times the double nearest 10^-k exactly d.

std::string integer_digits(double d) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", d);
  return text;
}

// Neighbours of a positive double.
double next_up(double d) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) + 1);
}
double next_down(double d) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) - 1);
}

std::string token_with_product(double product) {
  if (product < 0) return '-' + token_with_product(-product);
  for (int k = 100; k < 140; ++k) {
    const std::string power = "1e-" + std::to_string(k);
    const double scale = std::strtod(power.c_str(), nullptr);
    double m = product / scale;
    for (int step = 0; step < 8; ++step) m = next_down(m);
    for (int step = 0; step < 16; ++step, m = next_up(m)) {
      if (m * scale == product) return integer_digits(m) + "e-" + std::to_string(k);
    }
  }
  ADD_FAILURE() << "no token found";
  return "";
}

constexpr double OVERFLOW_THRESHOLD = 0x1.fffffefffffffp+127;
constexpr double SUBNORMAL_THRESHOLD = 0x1.ffffffp-127;
constexpr double SMALLEST_SUBNORMAL = 0x1p-149;

TEST(Conversion, LargestValuesAndTheOverflowThreshold) {
  const double largest = std::numeric_limits<float>::max();
  expect_first_read(Read::Number,
                    {
                        {integer_digits(largest) + "\n", stores_bits(0x7f7fffffu)},
                        {"3.4028235e38\n", stores_bits(0x7f7fffffu)},
                        {integer_digits(OVERFLOW_THRESHOLD) + "\n", stores_bits(0x7f7fffffu)},
                        {'-' + integer_digits(OVERFLOW_THRESHOLD) + '\n', stores_bits(0xff7fffffu)},
                        {integer_digits(next_up(OVERFLOW_THRESHOLD)) + "\n", fails(64)},
                        {'-' + integer_digits(next_up(OVERFLOW_THRESHOLD)) + '\n', fails(64)},
                        {integer_digits(0x1p128) + "\n", fails(64)},
                    });
}

TEST(Conversion, NormalValuesRoundHalfwayToEven) {
  expect_first_read(Read::Number,
                    {
                        {"16777217\n", stores_bits(0x4b800000u)},
                        {"16777219\n", stores_bits(0x4b800002u)},
                        {token_with_product(SUBNORMAL_THRESHOLD) + "\n", stores_bits(0x00800000u)},
                    });
}

TEST(Conversion, SubnormalValuesRoundHalfwayAwayFromZero) {
  expect_first_read(
      Read::Number,
      {
          {token_with_product(2.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x00000003u)},
          {token_with_product(-2.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x80000003u)},
          {token_with_product(1.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x00000002u)},
          {token_with_product(8388606.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x007fffffu)},
          // Halfway between the largest subnormal and the smallest normal.
          {token_with_product(0x1.fffffep-127) + "\n", stores_bits(0x00800000u)},
          {token_with_product(next_down(0x1.fffffep-127)) + "\n", stores_bits(0x007fffffu)},
          {token_with_product(next_down(SUBNORMAL_THRESHOLD)) + "\n", stores_bits(0x00800000u)},
          {token_with_product(SUBNORMAL_THRESHOLD) + "\n", stores_bits(0x00800000u)},
          {"1e-45\n", stores_bits(0x00000001u)},
          {"-1e-45\n", stores_bits(0x80000001u)},
      });
}

TEST(Conversion, TinyValuesBecomeZeroWithTheTokensSign) {
  expect_first_read(
      Read::Number,
      {
          {token_with_product(0.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x00000000u)},
          {token_with_product(-0.5 * SMALLEST_SUBNORMAL) + "\n", stores_bits(0x80000000u)},
          {token_with_product(next_up(0.5 * SMALLEST_SUBNORMAL)) + "\n", stores_bits(0x00000001u)},
          {"7e-46\n", stores_bits(0x00000000u)},
          {"7.1e-46\n", stores_bits(0x00000001u)},
          {"1e-50\n", stores_bits(0x00000000u)},
          {"-1e-50\n", stores_bits(0x80000000u)},
      });
}

TEST(Conversion, ZeroMantissaIsZeroWhateverTheExponent) {
  expect_first_read(Read::Number,
                    {
                        {"0e99999999999999999999999999\n", stores_bits(0x00000000u)},
                        {"-0.0e-9999999999999999999999\n", stores_bits(0x80000000u)},
                        {"000.000e400\n", stores_bits(0x00000000u)},
                        {'-' + std::string(5000, '0') + '\n', stores_bits(0x80000000u)},
                    });
}

TEST(Conversion, ExponentDigitsSaturate) {
  expect_first_read(Read::Number, {
                                      {"1e-99999999999999999999999\n", stores(0.0f)},
                                      {"1e+00000000000000000000000000038\n", stores(1e38f)},
                                      {"1e99999999999999999999999\n", fails(64)},
                                      {"1-99999999999999999999999\n", stores(0.0f)},
                                  });
}

TEST(Conversion, LongMantissas) {
  const std::string zeros400(400, '0');
  expect_first_read(
      Read::Number,
      {
          // The mantissa is infinite as a double and the power of ten
          // vanishes: the exact value is taken instead of a NaN product.
          {"1" + zeros400 + "e-420\n", stores(static_cast<float>(1e-20))},
          {"-1" + zeros400 + "e-420\n", stores(static_cast<float>(-1e-20))},
          {'1' + std::string(309, '0') + "e-330\n", stores(static_cast<float>(1e-21))},
          {std::string(1000, '9') + "e-1000\n", stores(1.0f)},
          {'1' + std::string(2000, '0') + "1e-2000\n", stores(10.0f)},
          // An infinite mantissa times a finite power of ten stays infinite.
          {"1" + zeros400 + "e-300\n", fails(64)},
          // Many digits after the point, all counted.
          {"0." + std::string(1000, '0') + "1e1001\n", stores(1.0f)},
          {"12345678901234567890123456789e-28\n", stores(1.23456789f)},
      });
}

// ---------------------------------------------------------------------------
// Value forms of a character read.

TEST(CharacterRead, StoresTheFirstCharacterOfAText) {
  expect_first_read(Read::Character,
                    {
                        {"y\n", stores_char('y')},       {"Y\n", stores_char('Y')},
                        {"yes\n", stores_char('y')},     {"  Yes please\n", stores_char('Y')},
                        {"n\n", stores_char('n')},       {"no\n", stores_char('n')},
                        {"x\n", stores_char('x')},       {"1\n", stores_char('1')},
                        {"12x*\n", stores_char('1')},    {"+2*'y'\n", stores_char('+')},
                        {"T\n", stores_char('T')},       {".5\n", stores_char('.')},
                        {"(x)\n", stores_char('(')},     {")\n", stores_char(')')},
                        {"y\"es'\n", stores_char('y')},  {"y/n\n", stores_char('y')},
                        {"\ty\r\n", stores_char('y')},   {"'y'\n", stores_char('y')},
                        {"\"Y\"\n", stores_char('Y')},   {"''\n", stores_char(' ')},
                        {"''''\n", stores_char('\'')},   {"'it''s'\n", stores_char('i')},
                        {"\"a'b\"\n", stores_char('a')}, {"'ab\ncd'\n", stores_char('a')},
                        {"'\n\ny'\n", stores_char('y')}, {"2*'y'\n", stores_char('y')},
                    });
}

TEST(CharacterRead, EmptyValuesLeaveTheTarget) {
  expect_first_read(Read::Character, {
                                         {",\n", UNCHANGED},
                                         {"/\n", UNCHANGED},
                                         {"12*\n", UNCHANGED},
                                         {"12* y\n", UNCHANGED},
                                         {"3*,y\n", UNCHANGED},
                                         {"3*/\n", UNCHANGED},
                                     });
}

TEST(CharacterRead, OnlyQuotedTextFollowsARepeatPrefix) {
  expect_first_read(Read::Character, {
                                         {"2*y\n", fails(59)},
                                         {"2*t\n", fails(59)},
                                         {"2*5\n", fails(59)},
                                         {"2*(\n", fails(59)},
                                         {"2*2*'y'\n", fails(59)},
                                     });
}

TEST(CharacterRead, TextsHoldAtMost2049Characters) {
  const std::string a2049(2049, 'a');
  const std::string doubled2049 = [] {
    std::string text;
    for (int i = 0; i < 2049; ++i) text += "''";
    return text;
  }();
  expect_first_read(
      Read::Character,
      {
          {a2049 + "\n", stores_char('a')},
          {a2049 + "a\n", fails(59)},
          {"'" + a2049 + "'\n", stores_char('a')},
          {"'" + a2049 + "a'\n", fails(59)},
          {"'" + doubled2049 + "'\n", stores_char('\'')},
          {"'" + doubled2049 + "''" + "'\n", fails(59)},
          {'\'' + std::string(1000, 'a') + '\n' + std::string(1049, 'a') + "'\n", stores_char('a')},
          {'\'' + std::string(1000, 'a') + '\n' + std::string(1050, 'a') + "'\n", fails(59)},
          {std::string(2050, '7') + "\n", fails(59)},
          {std::string(3000, '7') + "*'y'\n", stores_char('y')},
      });
}

TEST(CharacterRead, EndOfInputInsideAQuotedText) {
  expect_first_read(Read::Character, {
                                         {"'ab\n", fails(24)},
                                         {"\"ab''\n\n", fails(24)},
                                         {"'", fails(24)},
                                     });
}

// ---------------------------------------------------------------------------
// Lines.

TEST(Lines, EmptyLinesAndLineEndsAreRecognised) {
  expect_first_read(Read::Number, {
                                      {"\n \t\n\n14.2\n", stores(14.2f)},
                                      {"14.2\r\n", stores(14.2f)},
                                      {"\r\n \r\n14.2\r\n", stores(14.2f)},
                                      {"14.2", stores(14.2f)},
                                      {"\r14.2\n", fails(59)},
                                      {"", fails(24)},
                                      {"\n\n  \t\n", fails(24)},
                                  });
  expect_first_read(Read::Character, {
                                         {"y", stores_char('y')},
                                         {"", fails(24)},
                                         {" \n", fails(24)},
                                     });
}

struct Step {
  Read kind;
  Outcome expected;
};

void expect_reads(const std::string& input, const std::vector<Step>& steps,
                  ReaderOptions options = {}) {
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
    MemorySource source(input, chunk);
    FreeFormReader reader(source, {}, options);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(read_once(reader, steps[i].kind), steps[i].expected)
          << "input \"" << printable(input) << "\", read " << i + 1 << ", chunk " << chunk;
    }
  }
}

const Read N = Read::Number;
const Read C = Read::Character;

TEST(Lines, EachReadStartsANewLine) {
  expect_reads("14.2 50 0\n25\n", {{N, stores(14.2f)}, {N, stores(25.0f)}, {N, fails(24)}});
  expect_reads("14,2\n3\n", {{N, stores(14.0f)}, {N, stores(3.0f)}});
  expect_reads("3* 5\n6\n", {{N, UNCHANGED}, {N, stores(6.0f)}});
  expect_reads("yes no\nn\n", {{C, stores_char('y')}, {C, stores_char('n')}});
  expect_reads("1\n2", {{N, stores(1.0f)}, {N, stores(2.0f)}, {N, fails(24)}});
  expect_reads("1\r\n\r\n2\r\n", {{N, stores(1.0f)}, {N, stores(2.0f)}, {C, fails(24)}});
}

TEST(Lines, AValueMayGoOnOverLines) {
  expect_reads("(14.2,\n0) 9\n7\n", {{N, stores(14.2f)}, {N, stores(7.0f)}});
  expect_reads("'ab\ncd' x\ny\n", {{C, stores_char('a')}, {C, stores_char('y')}});
  expect_reads("\n\n5 6\n\n7\n", {{N, stores(5.0f)}, {N, stores(7.0f)}});
}

TEST(Lines, AFaultedLineIsPassedOverByTheNextRead) {
  expect_reads("14.2MHz 3\n4\n", {{N, fails(59)}, {N, stores(4.0f)}});
  expect_reads("'ab\n", {{C, fails(24)}, {C, fails(24)}});
}

TEST(Lines, ADialogOfAnswers) {
  expect_reads("14.2\n25\n-10\n50\n.5\n.25\n3\nY\n,\n/\n\n3*\n,\n,\n4\nn\n", {{N, stores(14.2f)},
                                                                              {N, stores(25.0f)},
                                                                              {N, stores(-10.0f)},
                                                                              {N, stores(50.0f)},
                                                                              {N, stores(0.5f)},
                                                                              {N, stores(0.25f)},
                                                                              {N, stores(3.0f)},
                                                                              {C, stores_char('Y')},
                                                                              {N, UNCHANGED},
                                                                              {N, UNCHANGED},
                                                                              {N, UNCHANGED},
                                                                              {N, UNCHANGED},
                                                                              {N, UNCHANGED},
                                                                              {N, stores(4.0f)},
                                                                              {C, stores_char('n')},
                                                                              {C, fails(24)}});
}

TEST(Lines, CodeTwentySixLineEndsTheInputOnlyWhenAsked) {
  const ReaderOptions on{.ctrl_z_is_end_of_input = true};
  expect_reads("\x1a\n14\n", {{N, fails(24)}}, on);
  expect_reads("\x1a\r\n14\n", {{N, fails(24)}}, on);
  expect_reads("\x1a", {{C, fails(24)}}, on);
  expect_reads("\n  \n\x1a\n14\n", {{N, fails(24)}}, on);
  expect_reads("'ab\n\x1a\n'\n", {{C, fails(24)}}, on);
  expect_reads("(1,\n\x1a\n0)\n", {{N, fails(24)}}, on);
  expect_reads("7\n\x1a\n8\n", {{N, stores(7.0f)}, {N, fails(24)}, {N, stores(8.0f)}}, on);
  expect_reads(
      "\x1a"
      "5\n",
      {{N, fails(59)}}, on);
  expect_reads("\x1a\r5\n", {{N, fails(59)}}, on);
  expect_reads(" \x1a\n", {{C, stores_char('\x1a')}}, on);
  expect_reads("\x1a\n14\n", {{N, fails(59)}, {N, stores(14.0f)}});
  expect_reads("\x1a\n", {{C, stores_char('\x1a')}});
}

// ---------------------------------------------------------------------------
// The source: what it is asked for and how its failures end a read.

// Hands over one scripted piece per call: bytes, or an error code once the
// bytes are used up. Notes how many reads had begun at each call.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::vector<std::string> pieces, int error_after, const int& reads_begun)
      : pieces_(std::move(pieces)), error_after_(error_after), reads_begun_(reads_begun) {}

  Transfer read_some(char* buffer, std::size_t capacity) override {
    calls.push_back(reads_begun_);
    if (next_ == pieces_.size()) return {0, error_after_};
    const std::string& piece = pieces_[next_++];
    const std::size_t n = std::min(piece.size(), capacity);
    std::memcpy(buffer, piece.data(), n);
    return {n, 0};
  }

  std::vector<int> calls;

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  int error_after_;
  const int& reads_begun_;
};

TEST(Source, BeforeReadRunsBeforeAnyInputIsTaken) {
  int reads_begun = 0;
  ScriptedSource source({"1", "\n", "2", "\n"}, 0, reads_begun);
  FreeFormReader reader(source, [&] { ++reads_begun; });
  float value = 0.0f;
  ASSERT_FALSE(reader.read_number(value));
  EXPECT_EQ(value, 1.0f);
  ASSERT_FALSE(reader.read_number(value));
  EXPECT_EQ(value, 2.0f);
  // Each byte was asked for after the prompt of the read that needed it.
  EXPECT_EQ(source.calls, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(reads_begun, 2);
}

TEST(Source, AReadTakesNoByteBeyondItsLine) {
  for (const char* line : {"14.2\n", "14.2\r\n", "(14.2, 0)\n", "3*\n", "'x'\n"}) {
    int reads_begun = 0;
    // A further call would fail the read.
    ScriptedSource source({line}, EIO, reads_begun);
    FreeFormReader reader(source);
    float value = 0.0f;
    char answer = 0;
    const auto fault = line[0] == '\'' ? reader.read_character(answer) : reader.read_number(value);
    EXPECT_FALSE(fault) << printable(line);
    EXPECT_EQ(source.calls.size(), 1u) << printable(line);
  }
}

TEST(Source, AFailingSourceIsAReadError) {
  const int none = 0;
  {
    ScriptedSource source({}, EIO, none);
    FreeFormReader reader(source);
    EXPECT_EQ(read_once(reader, N), fails(39, EIO));
    EXPECT_EQ(read_once(reader, C), fails(39, EIO));
  }
  {
    // The token might go on: the value is not taken.
    ScriptedSource source({"14"}, EIO, none);
    FreeFormReader reader(source);
    EXPECT_EQ(read_once(reader, N), fails(39, EIO));
  }
  {
    ScriptedSource source({"14\n", "  "}, EBADF, none);
    FreeFormReader reader(source);
    EXPECT_EQ(read_once(reader, N), stores(14.0f));
    EXPECT_EQ(read_once(reader, N), fails(39, EBADF));
  }
  {
    ScriptedSource source({"'ab\n"}, EIO, none);
    FreeFormReader reader(source);
    EXPECT_EQ(read_once(reader, C), fails(39, EIO));
  }
}

TEST(Source, ABrokenPipeIsTheEndOfInput) {
  const int none = 0;
  ScriptedSource source({"7\n"}, EPIPE, none);
  FreeFormReader reader(source);
  EXPECT_EQ(read_once(reader, N), stores(7.0f));
  EXPECT_EQ(read_once(reader, N), fails(24, EPIPE));
  EXPECT_EQ(read_once(reader, N), fails(24, EPIPE));
}

// ---------------------------------------------------------------------------
// Memory stays bounded however long a line or a token is.

// Generates its pieces lazily: each is a byte repeated count times.
class GeneratedSource final : public ByteSource {
 public:
  struct Piece {
    char byte;
    std::uint64_t count;
  };
  explicit GeneratedSource(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

  Transfer read_some(char* buffer, std::size_t capacity) override {
    while (next_ < pieces_.size() && pieces_[next_].count == 0) ++next_;
    if (next_ == pieces_.size()) return {0, 0};
    Piece& piece = pieces_[next_];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.count, capacity));
    std::memset(buffer, piece.byte, n);
    piece.count -= n;
    return {n, 0};
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
};

std::vector<GeneratedSource::Piece> text(std::string_view s) {
  std::vector<GeneratedSource::Piece> pieces;
  for (const char c : s) pieces.push_back({c, 1});
  return pieces;
}

std::vector<GeneratedSource::Piece> operator+(std::vector<GeneratedSource::Piece> a,
                                              const std::vector<GeneratedSource::Piece>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BoundedMemory, GigabyteLinesAndTokens) {
  constexpr std::uint64_t GIB = 1024ull * 1024 * 1024;
  constexpr std::uint64_t MIB = 1024ull * 1024;
  // Three gigabytes of blanks before the number, on one line.
  GeneratedSource source(std::vector<GeneratedSource::Piece>{{' ', 3 * GIB}} + text("14.2\n") +
                         // A line of a gigabyte with no line feed in it, passed over by the
                         // next read.
                         text("7 ") + std::vector<GeneratedSource::Piece>{{'x', GIB}} + text("\n") +
                         // A token of 64 MiB of digits after the point.
                         text("0.") + std::vector<GeneratedSource::Piece>{{'0', 64 * MIB}} +
                         text("1e" + std::to_string(64 * MIB + 1) + "\n") +
                         // A mantissa of 64 MiB digits, infinite as a double.
                         text("1") + std::vector<GeneratedSource::Piece>{{'0', 64 * MIB}} +
                         text("e-" + std::to_string(64 * MIB) + "\n"));
  FreeFormReader reader(source);
  EXPECT_EQ(read_once(reader, N), stores(14.2f));
  EXPECT_EQ(read_once(reader, N), stores(7.0f));
  EXPECT_EQ(read_once(reader, N), stores(1.0f));
  EXPECT_EQ(read_once(reader, N), stores(1.0f));
  EXPECT_EQ(read_once(reader, N), fails(24));

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  RecordProperty("peak_rss_kib", static_cast<int>(usage.ru_maxrss));
  std::printf("peak resident set size after 4.1 GiB of input: %ld KiB\n", usage.ru_maxrss);
}

}  // namespace
}  // namespace gamma_match::console
