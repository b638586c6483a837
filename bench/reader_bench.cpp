// The free-form reader: one answer line of each value form, per line, from
// memory, beside strtof of the same number text.
#include <benchmark/benchmark.h>
#include <gamma_match/console/byte_source.h>
#include <gamma_match/console/free_form_reader.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using gamma_match::console::FreeFormReader;
using gamma_match::console::MemorySource;

// Lines per batch: the reader is made once per batch, so its set-up is spread
// over this many reads.
constexpr int LINES_PER_BATCH = 1000;

enum class Read { Number, Character };

struct Form {
  const char* name;
  std::string_view line;  // without its line feed
  Read read;
};

constexpr Form FORMS[] = {
    {"plain_number", "14.2", Read::Number},
    {"plain_number_crlf", "14.2\r", Read::Number},
    {"exponent_form", "1.42E1", Read::Number},
    {"null_comma", ",", Read::Number},
    {"repeat_prefix", "3*14.2", Read::Number},
    {"logical", ".true.", Read::Number},
    {"parenthesised_pair", "(14.2, 0)", Read::Number},
    {"blanks_then_number", "                14.2", Read::Number},
    {"quoted_text", "'y'", Read::Character},
    {"bare_text", "Yes please", Read::Character},
};

std::string repeated_lines(std::string_view line, int count) {
  std::string bytes;
  bytes.reserve((line.size() + 1) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    bytes.append(line);
    bytes.push_back('\n');
  }
  return bytes;
}

void BM_Read(benchmark::State& state, Form form) {
  const std::string bytes = repeated_lines(form.line, LINES_PER_BATCH);
  float number = 0.0f;
  char character = '\0';
  for (auto _ : state) {
    MemorySource source(bytes);
    FreeFormReader reader(source);
    for (int i = 0; i < LINES_PER_BATCH; ++i) {
      if (form.read == Read::Number) {
        auto fault = reader.read_number(number);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(number);
      } else {
        auto fault = reader.read_character(character);
        benchmark::DoNotOptimize(fault);
        benchmark::DoNotOptimize(character);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * LINES_PER_BATCH);
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations() * LINES_PER_BATCH),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The library's own conversion of the same text, line by line from the same
// buffer: what a number costs with no free-form rules around it.
void BM_Strtof(benchmark::State& state, Form form) {
  const std::string bytes = repeated_lines(form.line, LINES_PER_BATCH);
  for (auto _ : state) {
    const char* p = bytes.data();
    for (int i = 0; i < LINES_PER_BATCH; ++i) {
      char* end = nullptr;
      const float value = std::strtof(p, &end);
      benchmark::DoNotOptimize(value);
      p = end;
      while (*p != '\n') ++p;
      ++p;
    }
  }
  state.SetItemsProcessed(state.iterations() * LINES_PER_BATCH);
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations() * LINES_PER_BATCH),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Form& form : FORMS) {
    benchmark::RegisterBenchmark((std::string("read/") + form.name).c_str(), BM_Read, form);
  }
  benchmark::RegisterBenchmark("strtof/plain_number", BM_Strtof, FORMS[0]);
  benchmark::RegisterBenchmark("strtof/exponent_form", BM_Strtof, FORMS[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
