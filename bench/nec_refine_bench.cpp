// The NEC-2 refinement's wall time as a multiple of one nec2c run of the
// same deck, both timed in each iteration, so that the ratio holds on a
// machine whatever its load; and the number of nec2c runs it took.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "tune/nec_designs.h"

namespace {

using namespace gamma_match::tune::nec;

void BM_RefineAgainstOneRun(benchmark::State& state) {
  const NecProgram program;
  const DeckRequest request = twenty_metres();
  const std::string deck = deck_text(build_gamma_deck(request).value());
  RefineOptions options;
  options.start_length = TWENTY_METRES_MODEL_ROD;
  int runs = 0;
  double ratio_sum = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto one = run_deck(program, deck);
    const auto t1 = std::chrono::steady_clock::now();
    const auto refined = refine_match(process_runner(program), request, options);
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
}
BENCHMARK(BM_RefineAgainstOneRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
