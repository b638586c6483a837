// One whole design through the engine, beside the floor of its length scan:
// the double-precision tangents and the divisions that no evaluation of a
// rod length can do without.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine_designs.h"

namespace {

using bench::DesignInputs;
using bench::run_design;

// The worked design; the same with a feed line above the resistance peak
// (150.36 ohms, reached at step 158); and the same with a purely resistive
// antenna, whose input resistance rises at every step towards the stepped-up
// 129.6 ohms, so that a 300-ohm line is never reached and the scan runs all
// its steps: the worst case.
constexpr DesignInputs MATCHED{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
constexpr DesignInputs PEAK_BELOW_FEED{14.2f, 25.0f, -10.0f, 5000.0f, 0.5f, 0.25f, 3.0f};
constexpr DesignInputs NO_SOLUTION{14.2f, 25.0f, 0.0f, 300.0f, 0.5f, 0.25f, 3.0f};

void BM_Design(benchmark::State& state, DesignInputs inputs) {
  for (auto _ : state) {
    // The inputs pass through a register the compiler cannot see into, so no
    // part of the design is computed once outside the loop.
    benchmark::DoNotOptimize(inputs);
    benchmark::DoNotOptimize(run_design(inputs));
  }
}

// The values the floor works on: those of the worked design, held where the
// compiler cannot see them, so nothing is folded.
struct FloorInputs {
  double frequency = 14.2f;
  double wavelength = 831.180054f;
  double two_pi = 2.0 * static_cast<double>(3.14159265358979f);
  double line_impedance = 339.018799f;
  double admittance_re = 0.0066f;
  double admittance_im = 0.0026f;
};

// The floor of a scan of n steps: per step the rod's electrical length
// (one division by the wavelength), its tangent, the rod's admittance
// (one division by the shunt reactance) and the reciprocal of the total
// admittance (one division). The stepped-up admittance is the same at every
// step, so it is formed once.
[[gnu::noinline]] void scan_floor(int steps, FloorInputs in) {
  benchmark::DoNotOptimize(in);
  const float step = static_cast<float>(10.0 / in.frequency);
  for (int n = 1; n <= steps; ++n) {
    const float length = static_cast<float>(n * static_cast<double>(step));
    const double theta = (in.two_pi * length) / in.wavelength;
    const double tangent = std::tan(theta);
    const double rod_admittance = -1.0 / (in.line_impedance * tangent);
    const double b = rod_admittance + in.admittance_im;
    const double k = 1.0 / (in.admittance_re * in.admittance_re + b * b);
    benchmark::DoNotOptimize(k);
  }
}

void BM_ScanFloor(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) scan_floor(steps, FloorInputs{});
}

// The design and the floor of its scan timed in turn, in bursts of about a
// tenth of a millisecond, and their ratio taken burst pair by burst pair: on a
// shared machine whose speed changes from one moment to the next, this ratio
// holds where a ratio of two separately measured medians does not.
void BM_PairedRatio(benchmark::State& state, DesignInputs inputs) {
  using Clock = std::chrono::steady_clock;
  constexpr int BURST = 8;
  const int steps = bench::scan_step_limit();
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < BURST; ++i) {
      benchmark::DoNotOptimize(inputs);
      benchmark::DoNotOptimize(run_design(inputs));
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < BURST; ++i) scan_floor(steps, FloorInputs{});
    const auto t2 = Clock::now();
    ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                     std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    const char* name;
    DesignInputs inputs;
  };
  const Case cases[] = {
      {"Matched", MATCHED}, {"PeakBelowFeed", PEAK_BELOW_FEED}, {"NoSolution", NO_SOLUTION}};
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("design/") + c.name).c_str(), BM_Design, c.inputs);
  }
  // The floor at the worst case, and at the step where each design's scan
  // stopped (before its refinement passes).
  benchmark::RegisterBenchmark("scan_floor", BM_ScanFloor)->Arg(bench::scan_step_limit());
  for (const Case& c : cases) {
    const int steps = bench::scan_steps(c.inputs);
    if (steps == bench::scan_step_limit()) continue;
    benchmark::RegisterBenchmark((std::string("scan_floor/") + c.name).c_str(), BM_ScanFloor)
        ->Arg(steps);
  }
  benchmark::RegisterBenchmark("paired_ratio/NoSolution_vs_scan_floor_294", BM_PairedRatio,
                               NO_SOLUTION);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
