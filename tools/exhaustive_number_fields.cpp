// Renders every float bit pattern in the dialog's number fields (11.2, 12.4,
// 5.1 and the free-form value) and compares each text with the independent
// rendering. Prints the first mismatches; exits 0 only when there are none.
//
//   exhaustive_number_fields [--threads N] [--first BITS] [--last BITS]
//
// BITS are bit patterns (0x... accepted); the default is all 2^32 of them on
// every hardware thread.

#include <gamma_match/console/number_fields.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "number_fields_reference.h"

namespace {

struct Field {
  int width;
  int decimals;
};
constexpr Field DIALOG_FIELDS[] = {{11, 2}, {12, 4}, {5, 1}};

constexpr std::uint64_t CHUNK = 1u << 16;
constexpr long REPORTED_MISMATCHES = 20;

struct Run {
  std::uint64_t first = 0;
  std::uint64_t last = 0xffffffffu;
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<long> mismatches{0};
  std::mutex report;
};

void report_mismatch(Run& run, std::uint32_t bits, const char* field, const std::string& fast,
                     const std::string& reference) {
  if (run.mismatches.fetch_add(1) >= REPORTED_MISMATCHES) return;
  const std::lock_guard lock(run.report);
  std::printf("mismatch 0x%08x %s: fields \"%s\" reference \"%s\"\n", bits, field, fast.c_str(),
              reference.c_str());
  std::fflush(stdout);
}

void check(Run& run, std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  for (const Field& f : DIALOG_FIELDS) {
    const std::string fast = gamma_match::console::format_fixed_point(value, f.width, f.decimals);
    const std::string reference = gamma_match::reference::fixed_point(value, f.width, f.decimals);
    if (fast != reference || fast.size() != static_cast<std::size_t>(f.width)) {
      char name[16];
      std::snprintf(name, sizeof name, "%d.%d", f.width, f.decimals);
      report_mismatch(run, bits, name, fast, reference);
    }
  }
  const std::string fast = gamma_match::console::format_free_value(value);
  const std::string reference = gamma_match::reference::free_value(value);
  if (fast != reference || fast.size() != 15) report_mismatch(run, bits, "free", fast, reference);
}

void work(Run& run) {
  for (;;) {
    const std::uint64_t start = run.first + run.next_chunk.fetch_add(1) * CHUNK;
    if (start > run.last) return;
    const std::uint64_t end = std::min(start + CHUNK - 1, run.last);
    for (std::uint64_t bits = start; bits <= end; ++bits)
      check(run, static_cast<std::uint32_t>(bits));
    run.checked.fetch_add(end - start + 1);
  }
}

bool parse(const char* text, std::uint64_t limit, std::uint64_t& out) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (end == text || *end != '\0' || value > limit) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    bool ok = has_value;
    if (ok && std::strcmp(argv[i], "--threads") == 0) {
      ok = parse(argv[++i], 1024, threads) && threads > 0;
    } else if (ok && std::strcmp(argv[i], "--first") == 0) {
      ok = parse(argv[++i], 0xffffffffu, run.first);
    } else if (ok && std::strcmp(argv[i], "--last") == 0) {
      ok = parse(argv[++i], 0xffffffffu, run.last);
    } else {
      ok = false;
    }
    if (!ok || run.first > run.last) {
      std::fprintf(stderr, "usage: %s [--threads N] [--first BITS] [--last BITS]\n", argv[0]);
      return 2;
    }
  }

  const std::uint64_t total = run.last - run.first + 1;
  std::printf(
      "checking %llu bit patterns (0x%08llx to 0x%08llx) in 11.2, 12.4, 5.1 and free form"
      " on %llu threads\n",
      static_cast<unsigned long long>(total), static_cast<unsigned long long>(run.first),
      static_cast<unsigned long long>(run.last), static_cast<unsigned long long>(threads));
  std::fflush(stdout);

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (std::uint64_t i = 0; i < threads; ++i) workers.emplace_back(work, std::ref(run));
  // Progress on standard error, about once a minute.
  auto last_report = started;
  for (;;) {
    const std::uint64_t done = run.checked.load();
    if (done >= total) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto now = std::chrono::steady_clock::now();
    if (now - last_report >= std::chrono::seconds(60)) {
      last_report = now;
      std::fprintf(stderr, "%5.1f%% done\n", 100.0 * static_cast<double>(done) / total);
    }
  }
  for (std::thread& w : workers) w.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const long mismatches = run.mismatches.load();
  std::printf("checked %llu bit patterns, %ld mismatches, %.1f s\n",
              static_cast<unsigned long long>(run.checked.load()), mismatches, seconds);
  return mismatches == 0 ? 0 : 1;
}
