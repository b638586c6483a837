// One nec2c run of a deck beside the same deck with the single 5 degree
// pattern grid it once had, both timed in each iteration.
// The NEC-2 refinement's wall time as a multiple of one nec2c run of the
// same deck, and of the deck with XQ in place of its pattern cards, all
// timed in each iteration, so that the ratio holds on a
// machine whatever its load; and the number of nec2c runs it took, which
// is to be at most MAX_REFINE_RUNS. One case a benchmark argument: the 20 m
// dipole with its capacitor on the feed wire and inside the rod (each run
// then solving four excitations), and the 2 m element whose segments are
// fitted to the wires. And the shunt-fed tower's refinement beside one run
// of its deck.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/tower_refine.h"
#include "tune/nec_designs.h"

namespace {

using namespace gamma_match::tune::nec;

struct Case {
  DeckRequest request;
  double model_rod = 0.0;
};

Case case_of(int index) {
  constexpr double MM = 1.0 / 25.4;
  Case c{twenty_metres(), TWENTY_METRES_MODEL_ROD};
  if (index == 1) {
    c.request.gamma.capacitor_inside = 18.5587;  // 0.75 in bore, PTFE, 79.45 pF
  } else if (index == 2) {
    c.request.element = free_element(980.0 * MM, 10.0 * MM);
    c.request.gamma = {6.0 * MM, 30.0 * MM, 194.2 * MM, 8.07};
    c.request.frequencies = {146.0, 0.0, 1};
    c.model_rod = 194.2 * MM;
  }
  return c;
}

// The deck with one card in place of its pattern cards.
std::string with_card(std::string deck, const std::string& card) {
  const std::size_t from = deck.find("\nRP ") + 1;
  std::size_t to = from;
  while (deck.compare(to, 3, "RP ") == 0) to = deck.find('\n', to) + 1;
  return deck.replace(from, to - from, card + "\n");
}

// One run of the deck (its average gain on grids of 10 and 20 degrees)
// beside one run of the same deck with the single 5 degree grid it once
// had, both timed in each iteration.
void BM_PatternAgainstFiveDegrees(benchmark::State& state) {
  const NecProgram program;
  const Case c = case_of(static_cast<int>(state.range(0)));
  const std::string deck = deck_text(build_gamma_deck(c.request).value());
  const std::string five = with_card(deck, "RP 0 37 73 1002 0 0 5 5");
  double ratio_sum = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto ours = run_deck(program, deck);
    const auto t1 = std::chrono::steady_clock::now();
    const auto old = run_deck(program, five);
    const auto t2 = std::chrono::steady_clock::now();
    if (!ours.ok() || !old.ok()) {
      state.SkipWithError("nec2c failed: is it installed?");
      return;
    }
    const std::chrono::duration<double> one = t1 - t0;
    const std::chrono::duration<double> other = t2 - t1;
    ratio_sum += one / other;
    state.SetIterationTime(one.count());
  }
  state.counters["ratio_to_5_degrees"] = ratio_sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PatternAgainstFiveDegrees)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_RefineAgainstOneRun(benchmark::State& state) {
  const NecProgram program;
  const Case c = case_of(static_cast<int>(state.range(0)));
  const std::string deck = deck_text(build_gamma_deck(c.request).value());
  const std::string xq = with_card(deck, "XQ");
  RefineOptions options;
  options.start_length = c.model_rod;
  int runs = 0;
  double ratio_sum = 0.0;
  double xq_ratio_sum = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto one = run_deck(program, deck);
    const auto t1 = std::chrono::steady_clock::now();
    const auto refined = refine_match(process_runner(program), c.request, options);
    const auto t2 = std::chrono::steady_clock::now();
    const auto bare = run_deck(program, xq);
    const auto t3 = std::chrono::steady_clock::now();
    if (!one.ok() || !refined.ok() || !bare.ok()) {
      state.SkipWithError("nec2c failed: is it installed?");
      return;
    }
    runs = refined.value().runs;
    const std::chrono::duration<double> single = t1 - t0;
    const std::chrono::duration<double> whole = t2 - t1;
    const std::chrono::duration<double> without_pattern = t3 - t2;
    ratio_sum += whole / single;
    xq_ratio_sum += whole / without_pattern;
    state.SetIterationTime(whole.count());
  }
  state.counters["ratio_to_one_run"] = ratio_sum / static_cast<double>(state.iterations());
  state.counters["ratio_to_xq_run"] = xq_ratio_sum / static_cast<double>(state.iterations());
  state.counters["nec2c_runs"] = runs;
  state.counters["most_runs"] = MAX_REFINE_RUNS;
}
// 0: the 20 m dipole, 1: its capacitor inside the rod, 2: the 2 m element.
BENCHMARK(BM_RefineAgainstOneRun)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The shunt-fed tower's refinement beside one nec2c run of its deck as
// built (the feed at the model's strap and capacitor), timed in each
// iteration: the 135 ft tower of 18 in face at 1.83 MHz over 60 radials
// of 130 ft, the gamma wire 1/2 in at 18 in (the manual's example).
void BM_TowerRefineAgainstOneRun(benchmark::State& state) {
  const NecProgram program;
  const TowerModel tower{1620.0, 15.2, 60, 1560.0, 1.83};
  const ShuntFeed feed{0.5, 18.0, 846.21, 300.76};
  const std::string deck = shunt_fed_deck(tower, feed).value();
  TowerRefineOptions options;
  options.start_strap_in = feed.strap_in;
  int runs = 0;
  double ratio_sum = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto one = run_deck(program, deck);
    const auto t1 = std::chrono::steady_clock::now();
    const auto refined = refine_tower(process_runner(program), tower, feed, options);
    const auto t2 = std::chrono::steady_clock::now();
    if (!one.ok() || !refined.ok()) {
      state.SkipWithError("nec2c failed: is it installed?");
      return;
    }
    runs = refined.value().runs;
    const std::chrono::duration<double> single = t1 - t0;
    const std::chrono::duration<double> whole = t2 - t1;
    ratio_sum += whole / single;
    state.SetIterationTime(whole.count());
  }
  state.counters["ratio_to_one_run"] = ratio_sum / static_cast<double>(state.iterations());
  state.counters["nec2c_runs"] = runs;
  state.counters["most_runs"] = MAX_TOWER_REFINE_RUNS;
}
BENCHMARK(BM_TowerRefineAgainstOneRun)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
