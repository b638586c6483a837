// One whole design through the engine, beside the floor of its length scan:
// the double-precision tangents and the divisions that no evaluation of a
// rod length can do without.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine_designs.h"

namespace {

using bench::DesignAnswers;
using bench::run_design;

// The worked design, and the same with a feed line the section cannot reach
// (the resistance peaks first) or that no rod short of a quarter wave reaches.
constexpr DesignAnswers kMatched{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
constexpr DesignAnswers kPeakBelowFeed{14.2f, 25.0f, -10.0f, 5000.0f, 0.5f, 0.25f, 3.0f};
constexpr DesignAnswers kNoSolution{14.2f, 25.0f, -10.0f, 300.0f, 0.5f, 0.25f, 3.0f};

void BM_Design(benchmark::State& state, DesignAnswers inputs) {
  for (auto _ : state) {
    // The inputs pass through a register the compiler cannot see into, so no
    // part of the design is computed once outside the loop.
    benchmark::DoNotOptimize(inputs);
    benchmark::DoNotOptimize(run_design(inputs));
  }
}

// The floor of a scan of n steps: per step the rod's electrical length
// (one division by the wavelength), its tangent, the rod's admittance
// (one division by the shunt reactance) and the reciprocal of the total
// admittance (one division). The stepped-up admittance is the same at every
// step, so it is formed once. The values are those of the worked design.
void BM_ScanFloor(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  double frequency = 14.2f;
  double wavelength = 831.180054f;
  double two_pi = 2.0 * static_cast<double>(3.14159265358979f);
  double line_impedance = 339.018799f;
  double admittance_re = 0.0066f;
  double admittance_im = 0.0026f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(frequency);
    benchmark::DoNotOptimize(wavelength);
    benchmark::DoNotOptimize(two_pi);
    benchmark::DoNotOptimize(line_impedance);
    benchmark::DoNotOptimize(admittance_re);
    benchmark::DoNotOptimize(admittance_im);
    const float step = static_cast<float>(10.0 / frequency);
    for (int n = 1; n <= steps; ++n) {
      const float length = static_cast<float>(n * static_cast<double>(step));
      const double theta = (two_pi * length) / wavelength;
      const double tangent = std::tan(theta);
      const double rod_admittance = -1.0 / (line_impedance * tangent);
      const double b = rod_admittance + admittance_im;
      const double k = 1.0 / (admittance_re * admittance_re + b * b);
      benchmark::DoNotOptimize(k);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    const char* name;
    DesignAnswers inputs;
  };
  const Case cases[] = {
      {"Matched", kMatched}, {"PeakBelowFeed", kPeakBelowFeed}, {"NoSolution", kNoSolution}};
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
