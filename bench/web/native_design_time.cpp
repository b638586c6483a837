// Times one design as the page computes it (answers read from their texts,
// the engine, the report lines, the JSON the page reads), natively. Prints
// the best mean over the rounds in nanoseconds per design, as
// design_time.mjs does for the WebAssembly module.
//
//   native_design_time ROUNDS CALLS F R X Z D d S
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "design_json.h"

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fputs("usage: native_design_time ROUNDS CALLS F R X Z D d S\n", stderr);
    return 2;
  }
  const long rounds = std::strtol(argv[1], nullptr, 10);
  const long calls = std::strtol(argv[2], nullptr, 10);
  if (rounds < 1 || calls < 1) {
    std::fputs("ROUNDS and CALLS must be positive\n", stderr);
    return 2;
  }
  gamma_match::web::AnswerTexts answers;
  for (std::size_t i = 0; i < answers.size(); ++i) answers[i] = argv[3 + i];

  double best = 0.0;
  std::size_t sink = 0;
  for (long round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (long call = 0; call < calls; ++call) sink += gamma_match::web::design_json(answers).size();
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    const double per_design = elapsed.count() / static_cast<double>(calls);
    if (round == 0 || per_design < best) best = per_design;
  }
  // The lengths keep the calls from being optimised away.
  if (sink == 0) return 1;
  std::printf("%.1f\n", best);
  return 0;
}
