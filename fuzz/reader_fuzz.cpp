// Fuzzes the free-form reader with any bytes as its input.
//
// Layout of a fuzz input: byte 0 holds the options (bit 3: a code-26 line
// ends the input; bits 0-2: the chunk size, less one, of the second pass),
// byte 1 the kinds of the reads (bit i % 8 set: read i is a number read),
// the rest is the input stream.
//
// Checked for every input: each read ends with a value, an unchanged target
// or one of the reader's faults; a fault leaves the target unchanged; a
// stored number is finite; before_read runs once per read; the outcomes do
// not depend on how the source splits the bytes. When the first read is a
// number read of a plain number token, its value is checked against an
// independent computation built on strtod: the same rule bit for bit, the
// correctly rounded double where the rule's product is exact, and the
// correctly rounded float (strtof) within one unit in the last place
// wherever both factors of the product are normal doubles.
#include <gamma_match/console/free_form_reader.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gamma_match::console::FreeFormReader;
using gamma_match::console::InputFault;
using gamma_match::console::MemorySource;
using gamma_match::console::ReaderOptions;

constexpr int MAX_READS = 64;
// A number read never stores a NaN, so this shows an unchanged target.
const float NUMBER_BEFORE = std::bit_cast<float>(0x7fc0deadu);
constexpr char CHARACTER_BEFORE = '#';
constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "reader_fuzz: %s\n", what);
  std::abort();
}
void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

struct Outcome {
  int kind = 0;  // 0 unchanged, 1 stored, 2 fault
  std::uint32_t stored = 0;
  int fault = 0;
  bool operator==(const Outcome&) const = default;
};

bool is_reader_fault(int number) {
  return number == 22 || number == 24 || number == 39 || number == 59 || number == 64;
}

std::vector<Outcome> read_all(std::string_view input, std::size_t chunk, bool ctrl_z,
                              std::uint8_t kinds) {
  MemorySource source(input, chunk);
  int begun = 0;
  ReaderOptions options;
  options.ctrl_z_is_end_of_input = ctrl_z;
  FreeFormReader reader(
      source, [&begun] { ++begun; }, options);
  std::vector<Outcome> outcomes;
  for (int i = 0; i < MAX_READS; ++i) {
    Outcome outcome;
    if ((kinds >> (i % 8)) & 1) {
      float target = NUMBER_BEFORE;
      if (const auto fault = reader.read_number(target)) {
        check(std::bit_cast<std::uint32_t>(target) == std::bit_cast<std::uint32_t>(NUMBER_BEFORE),
              "a faulted number read changed its target");
        outcome = {2, 0, fault->number};
        check(fault->system_error == 0, "a memory source reported a system error");
      } else if (std::bit_cast<std::uint32_t>(target) !=
                 std::bit_cast<std::uint32_t>(NUMBER_BEFORE)) {
        check(target >= -FLOAT_MAX && target <= FLOAT_MAX, "stored number is not finite");
        outcome = {1, std::bit_cast<std::uint32_t>(target), 0};
      }
    } else {
      char target = CHARACTER_BEFORE;
      if (const auto fault = reader.read_character(target)) {
        check(target == CHARACTER_BEFORE, "a faulted character read changed its target");
        outcome = {2, 0, fault->number};
        check(fault->system_error == 0, "a memory source reported a system error");
      } else if (target != CHARACTER_BEFORE) {
        outcome = {1, static_cast<unsigned char>(target), 0};
      }
    }
    check(begun == i + 1, "before_read did not run once per read");
    if (outcome.kind == 2) check(is_reader_fault(outcome.fault), "unknown fault number");
    outcomes.push_back(outcome);
    // Without the code-26 option only the end of the input gives fault 24,
    // and it stays ended.
    if (outcome.kind == 2 && outcome.fault == 24 && !ctrl_z) {
      float target = 0.0f;
      const auto again = reader.read_number(target);
      check(again && again->number == 24, "the input did not stay ended");
      break;
    }
  }
  return outcomes;
}

// ---------------------------------------------------------------------------
// The independent computation of a number token's value.

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_sign(char c) {
  return c == '+' || c == '-';
}
bool is_letter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
}
bool in_alphabet(char c) {
  return is_digit(c) || is_sign(c) || c == '.' || is_letter(c);
}

// The parts of a token of the form: sign, digits with one optional point,
// then an exponent letter with optional sign and digits, or a sign with
// digits.
struct Parts {
  bool negative = false;
  std::string integer;
  std::string fraction;
  bool exponent_negative = false;
  std::string exponent;
};

bool split(std::string_view token, Parts& parts) {
  std::size_t k = 0;
  if (k < token.size() && is_sign(token[k])) parts.negative = token[k++] == '-';
  while (k < token.size() && is_digit(token[k])) parts.integer += token[k++];
  if (k < token.size() && token[k] == '.') {
    ++k;
    while (k < token.size() && is_digit(token[k])) parts.fraction += token[k++];
  }
  if (parts.integer.empty() && parts.fraction.empty()) return false;
  if (k < token.size() && is_letter(token[k])) {
    ++k;
    bool signed_exponent = false;
    if (k < token.size() && is_sign(token[k])) {
      parts.exponent_negative = token[k++] == '-';
      signed_exponent = true;
    }
    while (k < token.size() && is_digit(token[k])) parts.exponent += token[k++];
    if (signed_exponent && parts.exponent.empty()) return false;
  } else if (k < token.size() && is_sign(token[k])) {
    parts.exponent_negative = token[k++] == '-';
    while (k < token.size() && is_digit(token[k])) parts.exponent += token[k++];
    if (parts.exponent.empty()) return false;
  }
  return k == token.size();
}

std::string strip_zeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// The token as a C literal.
std::string literal(const Parts& parts) {
  return std::string(parts.negative ? "-" : "") + (parts.integer.empty() ? "0" : parts.integer) +
         "." + parts.fraction + "e" + (parts.exponent_negative ? "-" : "") +
         (parts.exponent.empty() ? "0" : parts.exponent);
}

static_assert(3.4028235677973362e38 == 0x1.fffffefffffffp+127);
static_assert(1.1754943157898259e-38 == 0x1.ffffffp-127);
static_assert(7.006492321624087e-46 == 0x1.0000000000001p-150);
static_assert(1.401298464324817e-45 == 0x1p-149);

struct Expected {
  bool overflow = false;
  float value = 0.0f;
};

// The rounding rule, written apart from the reader's.
Expected round_rule(double product) {
  const bool negative = std::bit_cast<std::uint64_t>(product) >> 63;
  const double a = negative ? -product : product;
  if (a > 3.4028235677973362e38) return {true};
  float magnitude;
  if (a < 1.1754943157898259e-38) {
    if (a < 7.006492321624087e-46) {
      magnitude = 0.0f;
    } else {
      const double q = a / 1.401298464324817e-45;
      double n = static_cast<double>(static_cast<std::int64_t>(q));
      if (q - n >= 0.5) n += 1.0;
      magnitude = static_cast<float>(n * 1.401298464324817e-45);
    }
  } else {
    magnitude = static_cast<float>(a);
  }
  return {false, negative ? -magnitude : magnitude};
}

// Position of a float on the number line, in units of its last place.
std::int64_t ordinal(float f) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  const std::int64_t magnitude = bits & 0x7fffffffu;
  return (bits >> 31) ? -magnitude : magnitude;
}

void check_number(std::string_view token, const Outcome& got) {
  Parts parts;
  if (!split(token, parts)) {
    check(got.kind == 2 && (got.fault == 59 || got.fault == 64),
          "a token outside the number form was not refused");
    return;
  }
  const std::string text = literal(parts);
  const std::string mantissa = strip_zeros(parts.integer + parts.fraction);
  Expected expected;
  bool normal_factors = false;
  if (mantissa.empty()) {
    expected = {false, parts.negative ? -0.0f : 0.0f};
  } else {
    const std::string exponent_digits = strip_zeros(parts.exponent);
    long long exponent =
        exponent_digits.size() > 12 ? 1'000'000'000'000LL : std::atoll(exponent_digits.c_str());
    if (parts.exponent_negative) exponent = -exponent;
    const long long p = exponent - static_cast<long long>(parts.fraction.size());
    const double m = std::strtod(mantissa.c_str(), nullptr);
    const double scale =
        p > 400 ? std::numeric_limits<double>::infinity()
                : (p < -400 ? 0.0 : std::strtod(("1e" + std::to_string(p)).c_str(), nullptr));
    const double inf = std::numeric_limits<double>::infinity();
    double product;
    if (m == inf && scale == 0.0) {
      product = std::strtod(text.c_str() + (parts.negative ? 1 : 0), nullptr);
      normal_factors = true;
    } else {
      product = m * scale;
      normal_factors = m != inf && p >= -307 && p <= 308;
    }
    expected = round_rule(parts.negative ? -product : product);

    // Where the product is exact it is the correctly rounded double.
    if (mantissa.size() <= 15 && p >= 0 && p <= 22) {
      __int128 exact = std::atoll(mantissa.c_str());
      for (long long i = 0; i < p; ++i) exact *= 10;
      if (static_cast<__int128>(static_cast<double>(exact)) == exact) {
        const double nearest = std::strtod(text.c_str(), nullptr);
        check((parts.negative ? -product : product) == nearest,
              "an exact product is not the correctly rounded double");
      }
    }
  }

  if (expected.overflow) {
    check(got.kind == 2 && got.fault == 64, "an overflowing token was not fault 64");
  } else {
    check(got.kind == 1 && got.stored == std::bit_cast<std::uint32_t>(expected.value),
          "a token's value differs from the rule");
  }

  if (normal_factors) {
    const float nearest = std::strtof(text.c_str(), nullptr);
    const bool nearest_infinite = !(nearest >= -FLOAT_MAX && nearest <= FLOAT_MAX);
    if (got.kind == 2) {
      check(nearest_infinite || nearest == FLOAT_MAX || nearest == -FLOAT_MAX,
            "fault 64 for a value that fits single precision");
    } else if (nearest_infinite) {
      const float value = std::bit_cast<float>(got.stored);
      check(value == FLOAT_MAX || value == -FLOAT_MAX, "a value far beyond single precision");
    } else {
      const std::int64_t distance = ordinal(std::bit_cast<float>(got.stored)) - ordinal(nearest);
      check(distance >= -1 && distance <= 1, "more than one unit from the nearest float");
    }
  }
}

// The first value of the input when it starts on the first line with a
// character that begins a number token; the token runs to its terminator.
bool first_token(std::string_view input, std::string_view& token) {
  std::size_t i = 0;
  while (i < input.size() && (input[i] == ' ' || input[i] == '\t')) ++i;
  if (i == input.size() || !in_alphabet(input[i])) return false;
  if (input[i] == '.' && i + 1 < input.size()) {
    const char next = input[i + 1];
    if (next == 't' || next == 'T' || next == 'f' || next == 'F') return false;
  }
  std::size_t j = i;
  for (; j < input.size(); ++j) {
    const char c = input[j];
    if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')' || c == '*' || c == '\n') break;
    if (c == '\r' && j + 1 < input.size() && input[j + 1] == '\n') break;
  }
  if (j < input.size() && input[j] == '*') return false;  // a repeat prefix
  token = input.substr(i, j - i);
  for (const char c : token) {
    if (!in_alphabet(c)) {
      token = {};
      return true;  // a syntax fault, shown by an empty token
    }
  }
  return true;
}

// A bare text as the first value of a character read: its first character,
// unless it is longer than 2049 characters.
void check_character(std::string_view input, bool ctrl_z, const Outcome& got) {
  std::size_t i = 0;
  while (i < input.size() && (input[i] == ' ' || input[i] == '\t')) ++i;
  if (i == input.size()) return;
  const char first = input[i];
  if (first == ',' || first == '/' || first == '\'' || first == '"' || is_digit(first) ||
      first == '\n' || (ctrl_z && first == 26) || first == CHARACTER_BEFORE) {
    return;
  }
  if (first == '\r' && i + 1 < input.size() && input[i + 1] == '\n') return;
  std::size_t count = 0;
  for (std::size_t j = i; j < input.size(); ++j) {
    const char c = input[j];
    if (j > i && (c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\0' || c == '\n')) break;
    if (c == '\r' && j + 1 < input.size() && input[j + 1] == '\n') break;
    ++count;
  }
  if (count > 2049) {
    check(got.kind == 2 && got.fault == 59, "an overlong text was not fault 59");
  } else {
    check(got.kind == 1 && got.stored == static_cast<unsigned char>(first),
          "a bare text did not store its first character");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool ctrl_z = (data[0] & 8) != 0;
  const std::size_t chunk = (data[0] & 7) + 1;
  const std::uint8_t kinds = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::vector<Outcome> whole = read_all(input, 0, ctrl_z, kinds);
  const std::vector<Outcome> split_up = read_all(input, chunk, ctrl_z, kinds);
  check(whole == split_up, "the outcome depends on how the input is split");

  if (kinds & 1) {
    std::string_view token;
    if (first_token(input, token)) {
      if (token.empty()) {
        check(whole[0].kind == 2 && whole[0].fault == 59,
              "a character outside the alphabet was not fault 59");
      } else {
        check_number(token, whole[0]);
      }
    }
  } else {
    check_character(input, ctrl_z, whole[0]);
  }
  return 0;
}
