// Writes seeded random designs with their digits record from the native
// build, one design a line: the seven answer texts, then the record, all
// separated by tabs. The WebAssembly module must write the same record for
// the same texts.
//
//   digits_reference DESIGNS SEED
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "digits_record.h"

namespace {

using gamma_match::web::ANSWER_COUNT;
using gamma_match::web::AnswerTexts;
using Texts = std::array<std::string, ANSWER_COUNT>;

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1), from the top 53 bits of one draw.
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
  double uniform(double low, double high) { return low + (high - low) * unit(); }
  double log_uniform(double low, double high) {
    return std::exp(uniform(std::log(low), std::log(high)));
  }
  std::size_t index(std::size_t count) { return static_cast<std::size_t>(unit() * count); }
  bool chance(double p) { return unit() < p; }

  // A value as a builder might type it: a few to many significant digits,
  // now and then in exponent form or with a unit after it.
  std::string text(double value) {
    char buffer[64];
    const int digits = 1 + static_cast<int>(index(9));
    const char* form = chance(0.15) ? "%.*e" : "%.*g";
    std::snprintf(buffer, sizeof buffer, form, digits, value);
    std::string typed = buffer;
    if (chance(0.05)) typed += " ohms";
    if (chance(0.05)) typed = "  " + typed;
    return typed;
  }

 private:
  std::mt19937_64 engine_;
};

// Texts the reader treats specially or that sit on a rounding edge.
constexpr std::string_view EDGE_TEXTS[] = {
    "0",
    "-0",
    "1e-30",
    "1e30",
    "3.4028235e38",
    "1e39",
    "1e-46",
    "1e-40",
    "-5",
    "",
    ",",
    "T",
    "F",
    "abc",
    "2*7",
    "(3,4)",
    "1.5e+2",
    ".5",
    "5.",
    "1.00000005960464477539062500000001",
    "0.1000000000000000055511151231257827021181583404541015625",
    "16777217",
    "-1e-45",
    "99999999999999999999999999999",
    "1/",
    "1.0d0",
};

// A design a builder would try: HF to UHF, an element near resonance, a
// common line, tube and rod sizes in inches or centimetres.
void realistic(Draw& draw, Texts& texts) {
  const double element = draw.log_uniform(0.1, 5.0);
  const double rod = element * draw.uniform(0.15, 1.0);
  const double bound = (element + rod) / 2.0;
  const double lines[] = {50.0, 75.0, 52.0, draw.uniform(25.0, 120.0)};
  const double values[ANSWER_COUNT] = {draw.log_uniform(1.8, 450.0),
                                       draw.uniform(3.0, 100.0),
                                       draw.uniform(-80.0, 80.0),
                                       lines[draw.index(4)],
                                       element,
                                       rod,
                                       bound * draw.uniform(1.05, 15.0)};
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) texts[i] = draw.text(values[i]);
}

// Designs that no rod length matches: a feed line above what the step-up
// reaches, a tiny antenna resistance, a rod crowded against the element.
void no_solution(Draw& draw, Texts& texts) {
  realistic(draw, texts);
  switch (draw.index(3)) {
    case 0:
      texts[3] = draw.text(draw.log_uniform(150.0, 5000.0));
      break;
    case 1:
      texts[1] = draw.text(draw.log_uniform(0.01, 2.0));
      break;
    default: {
      const double element = draw.log_uniform(0.1, 5.0);
      const double rod = element * draw.uniform(0.5, 1.0);
      texts[4] = draw.text(element);
      texts[5] = draw.text(rod);
      texts[6] = draw.text((element + rod) / 2.0 * draw.uniform(1.0001, 1.02));
      break;
    }
  }
}

// Zero, negative, huge and tiny answers, the reader's special values, and a
// spacing right at its bound: whatever the console takes, flowing through
// the formulas as typed.
void degenerate(Draw& draw, Texts& texts) {
  realistic(draw, texts);
  const std::size_t changed = 1 + draw.index(3);
  for (std::size_t n = 0; n < changed; ++n) {
    const std::size_t field = draw.index(ANSWER_COUNT);
    if (draw.chance(0.5)) {
      texts[field] = EDGE_TEXTS[draw.index(std::size(EDGE_TEXTS))];
    } else {
      const double magnitude = std::pow(10.0, draw.uniform(-12.0, 12.0));
      texts[field] = draw.text(draw.chance(0.3) ? -magnitude : magnitude);
    }
  }
  if (draw.chance(0.1)) {
    // S exactly D/2 + d/2, which the dialog refuses.
    texts[4] = "0.5";
    texts[5] = "0.25";
    texts[6] = "0.375";
  }
}

bool parse_count(const char* text, std::uint64_t& value) {
  const std::string_view view(text);
  const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
  return result.ec == std::errc{} && result.ptr == view.data() + view.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t designs = 0;
  std::uint64_t seed = 0;
  if (argc != 3 || !parse_count(argv[1], designs) || !parse_count(argv[2], seed)) {
    std::fputs("usage: digits_reference DESIGNS SEED\n", stderr);
    return 2;
  }
  Draw draw(seed);
  Texts texts;
  std::string line;
  for (std::uint64_t n = 0; n < designs; ++n) {
    const double pick = draw.unit();
    if (pick < 0.6) {
      realistic(draw, texts);
    } else if (pick < 0.8) {
      no_solution(draw, texts);
    } else {
      degenerate(draw, texts);
    }
    AnswerTexts answers;
    for (std::size_t i = 0; i < ANSWER_COUNT; ++i) answers[i] = texts[i];
    line.clear();
    for (std::string_view answer : answers) {
      line += answer;
      line += '\t';
    }
    line += gamma_match::web::digits_record(answers);
    line += '\n';
    if (std::fputs(line.c_str(), stdout) == EOF) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
