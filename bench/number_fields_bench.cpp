// The number fields of the dialog, per field, beside snprintf of the same
// value into the same width.
#include <benchmark/benchmark.h>
#include <gamma_match/console/number_fields.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

using gamma_match::console::append_fixed_point;
using gamma_match::console::append_free_value;
using gamma_match::console::format_fixed_point;
using gamma_match::console::format_free_value;

// Values of the kind each field shows: report lengths, capacitances and
// reactances for 11.2; the shunt inductance for 12.4; the spacing bound for
// 5.1; the largest feed line impedance and odd magnitudes for free form.
constexpr std::array REPORT_VALUES{13.72f,  2.64f,       31.67f,  80.45f,  158.22f, -70.84f,
                                   82.76f,  5.18f,       129.62f, -51.85f, 0.125f,  1234.567f,
                                   -0.006f, 12345678.0f, 0.375f,  999.95f};
constexpr std::array INDUCTANCE_VALUES{0.9276f,   1.23456f, 0.1f,  12.0001f, 0.00005f, 3.5f,
                                       123.4567f, 0.33333f, 7.77f, 0.5f,     2.0f,     42.4242f,
                                       0.0f,      9.87654f, 1.5f,  0.0625f};
constexpr std::array BOUND_VALUES{0.375f, 0.25f,  1.5f,  0.75f, 12.3f, 0.125f, 3.05f, 99.95f,
                                  0.5f,   0.625f, 7.25f, 0.05f, 2.0f,  1.75f,  0.95f, 999.9f};
constexpr std::array FREE_VALUES{150.3615f,  50.0f,       482.454681f, 135.520004f, 1.0e-5f, 1.0e9f,
                                 0.05f,      0.0f,        -50.0f,      123.4567f,   1.0f,    0.1f,
                                 9999999.0f, 19.9953384f, 73.5f,       0.09999999f};

template <std::size_t N>
void per_value_counter(benchmark::State& state, const std::array<float, N>&) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
  state.counters["ns_per_field"] =
      benchmark::Counter(static_cast<double>(state.iterations() * N),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times render on every value of values, per field. Each render keeps its
// result observable, so nothing of it folds away.
template <std::size_t N, typename Render>
void time_fields(benchmark::State& state, const std::array<float, N>& values, Render render) {
  for (auto _ : state) {
    for (float value : values) {
      benchmark::DoNotOptimize(value);
      render(value);
    }
  }
  per_value_counter(state, values);
}

// The field as a returned string.
auto returned_fixed_point(int width, int decimals) {
  return [=](float value) {
    const std::string field = format_fixed_point(value, width, decimals);
    benchmark::DoNotOptimize(field.data());
  };
}
auto returned_free_value() {
  return [](float value) {
    const std::string field = format_free_value(value);
    benchmark::DoNotOptimize(field.data());
  };
}

// The line writer's use: the field appended to a line buffer that is reused,
// so no string is made per field.
template <typename Append>
auto appended(Append append) {
  return [append, line = std::string()](float value) mutable {
    line.clear();
    append(line, value);
    benchmark::DoNotOptimize(line.data());
  };
}

// The C library's conversion of the same value (widened to double, as
// printf takes it) into a buffer of the same width.
auto printed(const char* format) {
  return [format](float value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  };
}

template <std::size_t N, typename Render>
void register_fields(const char* name, const std::array<float, N>& values, Render render) {
  benchmark::RegisterBenchmark(
      name, [&values, render](benchmark::State& state) { time_fields(state, values, render); });
}

}  // namespace

int main(int argc, char** argv) {
  register_fields("fixed_point_11.2", REPORT_VALUES, returned_fixed_point(11, 2));
  register_fields(
      "append_fixed_point_11.2", REPORT_VALUES,
      appended([](std::string& line, float value) { append_fixed_point(line, value, 11, 2); }));
  register_fields("snprintf_11.2", REPORT_VALUES, printed("%11.2f"));
  register_fields("fixed_point_12.4", INDUCTANCE_VALUES, returned_fixed_point(12, 4));
  register_fields("snprintf_12.4", INDUCTANCE_VALUES, printed("%12.4f"));
  register_fields("fixed_point_5.1", BOUND_VALUES, returned_fixed_point(5, 1));
  register_fields("snprintf_5.1", BOUND_VALUES, printed("%5.1f"));
  register_fields("free_value", FREE_VALUES, returned_free_value());
  register_fields("append_free_value", FREE_VALUES,
                  appended([](std::string& line, float value) { append_free_value(line, value); }));
  register_fields("snprintf_15.7E", FREE_VALUES, printed("%15.7E"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
