#include "gamma_match/tune/nec/nec_runner.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "gamma_match/tune/nec/nec_limits.h"

namespace gamma_match::tune::nec {

NecOutcome<std::vector<NecPoint>> run_deck(const NecRunner& runner, const std::string& deck) {
  if (!runner.run) return nec_error(NecErrorKind::ProgramMissing, "no NEC-2 program to run");
  const NecOutcome<std::string> output = runner.run(deck);
  if (!output.ok()) return output.error();
  return parse_nec_output(output.value());
}

std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecRunner& runner,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done) {
  std::vector<NecOutcome<std::vector<NecPoint>>> results(
      decks.size(), NecOutcome<std::vector<NecPoint>>(NecError{}));
  // No deck runs when one of them is too large to.
  if (auto error = segment_limit_fault(decks)) {
    for (auto& result : results) result = *error;
    return results;
  }
  const unsigned jobs = std::max(1U, std::min<unsigned>(jobs_within_memory(runner.jobs, decks),
                                                        static_cast<unsigned>(decks.size())));
  const std::shared_ptr<void> held = runner.hold ? runner.hold() : nullptr;
  std::atomic<std::size_t> next{0};
  std::mutex report;
  auto work = [&] {
    for (std::size_t i = next++; i < decks.size(); i = next++) {
      results[i] = run_deck(runner, decks[i]);
      if (on_done) {
        const std::lock_guard<std::mutex> lock(report);
        on_done();
      }
    }
  };
  // One run at a time needs no thread: the page has none.
  std::vector<std::thread> workers;
  for (unsigned j = 1; j < jobs; ++j) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  return results;
}

}  // namespace gamma_match::tune::nec
