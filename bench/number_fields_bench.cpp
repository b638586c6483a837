// The number fields of the dialog, per field, beside snprintf of the same
// value into the same width.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "console/number_fields.h"

namespace {

using gamma_match::console::append_fixed_point;
using gamma_match::console::append_free_value;
using gamma_match::console::format_fixed_point;
using gamma_match::console::format_free_value;

// Values of the kind each field shows: report lengths, capacitances and
// reactances for 11.2; the shunt inductance for 12.4; the spacing bound for
// 5.1; the largest feed line impedance and odd magnitudes for free form.
constexpr std::array kReportValues{13.72f,  2.64f,       31.67f,  80.45f,  158.22f, -70.84f,
                                   82.76f,  5.18f,       129.62f, -51.85f, 0.125f,  1234.567f,
                                   -0.006f, 12345678.0f, 0.375f,  999.95f};
constexpr std::array kInductanceValues{0.9276f,   1.23456f, 0.1f,  12.0001f, 0.00005f, 3.5f,
                                       123.4567f, 0.33333f, 7.77f, 0.5f,     2.0f,     42.4242f,
                                       0.0f,      9.87654f, 1.5f,  0.0625f};
constexpr std::array kBoundValues{0.375f, 0.25f,  1.5f,  0.75f, 12.3f, 0.125f, 3.05f, 99.95f,
                                  0.5f,   0.625f, 7.25f, 0.05f, 2.0f,  1.75f,  0.95f, 999.9f};
constexpr std::array kFreeValues{150.3615f,  50.0f,       482.454681f, 135.520004f, 1.0e-5f, 1.0e9f,
                                 0.05f,      0.0f,        -50.0f,      123.4567f,   1.0f,    0.1f,
                                 9999999.0f, 19.9953384f, 73.5f,       0.09999999f};

template <std::size_t N>
void per_value_counter(benchmark::State& state, const std::array<float, N>&) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
  state.counters["ns_per_field"] =
      benchmark::Counter(static_cast<double>(state.iterations() * N),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <std::size_t N>
void BM_FixedPoint(benchmark::State& state, const std::array<float, N>* values, int width,
                   int decimals) {
  for (auto _ : state) {
    for (float value : *values) {
      benchmark::DoNotOptimize(value);
      std::string field = format_fixed_point(value, width, decimals);
      benchmark::DoNotOptimize(field.data());
    }
  }
  per_value_counter(state, *values);
}

template <std::size_t N>
void BM_FreeValue(benchmark::State& state, const std::array<float, N>* values) {
  for (auto _ : state) {
    for (float value : *values) {
      benchmark::DoNotOptimize(value);
      std::string field = format_free_value(value);
      benchmark::DoNotOptimize(field.data());
    }
  }
  per_value_counter(state, *values);
}

// The line writer's use: the field appended to a line buffer that is reused,
// so no string is made per field.
template <std::size_t N>
void BM_AppendFixedPoint(benchmark::State& state, const std::array<float, N>* values, int width,
                         int decimals) {
  std::string line;
  line.reserve(256);
  for (auto _ : state) {
    for (float value : *values) {
      benchmark::DoNotOptimize(value);
      line.clear();
      append_fixed_point(line, value, width, decimals);
      benchmark::DoNotOptimize(line.data());
    }
  }
  per_value_counter(state, *values);
}

template <std::size_t N>
void BM_AppendFreeValue(benchmark::State& state, const std::array<float, N>* values) {
  std::string line;
  line.reserve(256);
  for (auto _ : state) {
    for (float value : *values) {
      benchmark::DoNotOptimize(value);
      line.clear();
      append_free_value(line, value);
      benchmark::DoNotOptimize(line.data());
    }
  }
  per_value_counter(state, *values);
}

// The C library's conversion of the same value (widened to double, as
// printf takes it) into a buffer of the same width.
template <std::size_t N>
void BM_Snprintf(benchmark::State& state, const std::array<float, N>* values, const char* format) {
  char buffer[64];
  for (auto _ : state) {
    for (float value : *values) {
      benchmark::DoNotOptimize(value);
      const int n = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buffer);
    }
  }
  per_value_counter(state, *values);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("fixed_point_11.2", BM_FixedPoint<16>, &kReportValues, 11, 2);
  benchmark::RegisterBenchmark("append_fixed_point_11.2", BM_AppendFixedPoint<16>, &kReportValues,
                               11, 2);
  benchmark::RegisterBenchmark("snprintf_11.2", BM_Snprintf<16>, &kReportValues, "%11.2f");
  benchmark::RegisterBenchmark("fixed_point_12.4", BM_FixedPoint<16>, &kInductanceValues, 12, 4);
  benchmark::RegisterBenchmark("snprintf_12.4", BM_Snprintf<16>, &kInductanceValues, "%12.4f");
  benchmark::RegisterBenchmark("fixed_point_5.1", BM_FixedPoint<16>, &kBoundValues, 5, 1);
  benchmark::RegisterBenchmark("snprintf_5.1", BM_Snprintf<16>, &kBoundValues, "%5.1f");
  benchmark::RegisterBenchmark("free_value", BM_FreeValue<16>, &kFreeValues);
  benchmark::RegisterBenchmark("append_free_value", BM_AppendFreeValue<16>, &kFreeValues);
  benchmark::RegisterBenchmark("snprintf_15.7E", BM_Snprintf<16>, &kFreeValues, "%15.7E");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
