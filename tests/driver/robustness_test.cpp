// Input nobody typed on purpose: random bytes and random mixtures of good and
// bad answer lines. Every run must end with a status the program gives
// (normal end, math failure or a transfer fault), never by a signal or a
// hang, and standard output must carry only the dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "support/program.h"

namespace gamma_match::testing {
namespace {

// A small deterministic generator (the same streams on every machine).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t operator()() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33);
  }

 private:
  std::uint64_t state_;
};

const std::set<int> END_STATUSES = {0, 3, 22, 24, 38, 39, 59, 64};

void expect_orderly_end(const ProgramResult& result, const std::string& input) {
  SCOPED_TRACE("input bytes: " + std::to_string(input.size()));
  EXPECT_EQ(result.signal, 0);
  EXPECT_TRUE(END_STATUSES.count(result.exit_status)) << "status " << result.exit_status;
  EXPECT_TRUE(result.out.starts_with(" Gamma Match Design\r\n \r\n"));
  EXPECT_EQ(result.out.find("runlib"), std::string::npos);
  EXPECT_EQ(result.out.find("run-time error"), std::string::npos);
  // Every line of the dialog ends with CR LF; nothing else reaches stdout.
  for (std::size_t at = 0; (at = result.out.find('\n', at)) != std::string::npos; ++at) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(result.out[at - 1], '\r');
  }
  if (result.exit_status != 0) {
    EXPECT_FALSE(result.err.empty());
  }
}

TEST(Robustness, RandomBytes) {
  Random random(20261222);
  for (int run = 0; run < 60; ++run) {
    std::string input(random() % 400, '\0');
    for (char& c : input) c = static_cast<char>(random() % 256);
    const auto mode = run % 2 == 0 ? InputMode::File : InputMode::Pipe;
    expect_orderly_end(run_program(input, mode), input);
  }
}

TEST(Robustness, MixturesOfGoodAndBadAnswerLines) {
  const std::vector<std::string> pieces = {
      "14.2", "25",   "-10", "50",    "0.5", "0.25",  "3",      "0.375", "y",       "Y",
      "n",    ",",    "/",   "3*",    "2*5", "(1,2)", "(1)",    "'y'",   "\"Y\"",   "t",
      ".F.",  "1e39", "abc", "1e-50", "-0",  "0",     "1e38",   "5e",    "1.5-3",   "2.5*3",
      "",     "   ",  "\t",  "1e3.2", "+-1", "-1",    "100000", "'open", "14.2MHz", ")",
  };
  Random random(7);
  for (int run = 0; run < 120; ++run) {
    std::string input;
    const int lines = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < lines; ++i) {
      input += pieces[random() % pieces.size()];
      input += random() % 5 == 0 ? "\r\n" : "\n";
    }
    const auto mode = run % 2 == 0 ? InputMode::File : InputMode::Pipe;
    expect_orderly_end(run_program(input, mode), input);
  }
}

}  // namespace
}  // namespace gamma_match::testing
