#include "gamma_match/tune/nec/nec_runner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "gamma_match/tune/nec/nec_limits.h"

namespace gamma_match::tune::nec {

// Each deck asked for ahead or by a round, until the round that asks for
// it takes its outcome. Runs go on in threads of the store's own, at most
// `jobs` (or as many as memory takes for the decks waiting) at once, a
// round's own decks before those asked ahead. The hold is made, and let
// go, in the thread that asks (the runs' threads inherit what it blocks),
// and kept while any run goes on.
class NecRunStore {
 public:
  NecRunStore(std::function<NecOutcome<std::string>(const std::string&)> run, unsigned jobs,
              std::function<std::shared_ptr<void>()> hold)
      : run_(std::move(run)), jobs_(std::max(1U, jobs)), hold_(std::move(hold)) {}

  NecRunStore(const NecRunStore&) = delete;
  NecRunStore& operator=(const NecRunStore&) = delete;

  // Runs asked ahead that have not begun are dropped; those under way are
  // waited for.
  ~NecRunStore() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (const std::string& deck : ahead_) entries_.erase(deck);
    ahead_.clear();
    changed_.wait(lock, [this] { return workers_ == 0; });
    lock.unlock();
    for (std::thread& t : threads_) t.join();
    held_.reset();
  }

  void ahead(const std::vector<std::string>& decks) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& deck : decks) {
      if (entries_.count(deck) != 0) continue;
      entries_.emplace(deck, Entry{});
      ahead_.push_back(deck);
    }
    if (!run_set_ && jobs_ > 1) start_locked();
  }

  // The decks' outputs, in their order: those asked ahead as they came,
  // the others run now. `on_done` once for each, as each is there.
  std::vector<NecOutcome<std::string>> take(const std::vector<std::string>& decks,
                                            const std::function<void()>& on_done) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (const std::string& deck : decks) {
      if (entries_.count(deck) == 0) {
        entries_.emplace(deck, Entry{});
        needed_.push_back(deck);
      } else if (const auto at = std::find(ahead_.begin(), ahead_.end(), deck);
                 at != ahead_.end()) {
        ahead_.erase(at);
        needed_.push_back(deck);
      }
    }
    if (jobs_ == 1) return take_in_turn(decks, on_done, lock);
    start_locked();
    std::vector<bool> told(decks.size(), false);
    for (std::size_t left = decks.size(); left > 0;) {
      bool any = false;
      for (std::size_t i = 0; i < decks.size(); ++i) {
        if (told[i] || !entries_.at(decks[i]).done) continue;
        told[i] = true;
        --left;
        any = true;
        if (on_done) {
          lock.unlock();
          on_done();
          lock.lock();
        }
      }
      if (left > 0 && !any) changed_.wait(lock);
    }
    std::vector<NecOutcome<std::string>> outcomes;
    for (const std::string& deck : decks) outcomes.push_back(entries_.at(deck).outcome);
    for (const std::string& deck : decks) entries_.erase(deck);
    settle_locked(lock);
    return outcomes;
  }

  // One run at a time needs no thread (the page has none): the decks run
  // here, one after the other, and nothing runs ahead.
  std::vector<NecOutcome<std::string>> take_in_turn(const std::vector<std::string>& decks,
                                                    const std::function<void()>& on_done,
                                                    std::unique_lock<std::mutex>& lock) {
    needed_.clear();
    std::vector<NecOutcome<std::string>> outcomes;
    for (const std::string& deck : decks) {
      Entry& entry = entries_.at(deck);
      if (!entry.done) {
        lock.unlock();
        NecOutcome<std::string> outcome = run_one(deck);
        lock.lock();
        entry.outcome = std::move(outcome);
        entry.done = true;
      }
      outcomes.push_back(entry.outcome);
      if (on_done) {
        lock.unlock();
        on_done();
        lock.lock();
      }
    }
    for (const std::string& deck : decks) entries_.erase(deck);
    return outcomes;
  }

  NecOutcome<std::string> run_one(const std::string& deck) const {
    if (!run_) return nec_error(NecErrorKind::ProgramMissing, "no NEC-2 program to run");
    return run_(deck);
  }

  // The page's: the decks asked ahead and not yet taken go to the set's
  // runner beside the round's.
  std::vector<NecOutcome<std::string>> take_set(
      const std::vector<std::string>& decks,
      const std::function<std::vector<NecOutcome<std::string>>(
          const std::vector<std::string>&, const std::vector<std::string>&)>& run_set) {
    std::vector<std::string> ahead;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const std::string& deck : ahead_) {
        if (std::find(decks.begin(), decks.end(), deck) == decks.end()) ahead.push_back(deck);
      }
    }
    std::vector<NecOutcome<std::string>> outputs = run_set(decks, ahead);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& deck : decks) {
      if (const auto at = std::find(ahead_.begin(), ahead_.end(), deck); at != ahead_.end()) {
        ahead_.erase(at);
        entries_.erase(deck);
      }
    }
    return outputs;
  }

  void set_runs_in_sets() { run_set_ = true; }

 private:
  struct Entry {
    bool done = false;
    NecOutcome<std::string> outcome{NecError{}};
  };

  // Workers for the decks waiting, up to the limit.
  void start_locked() {
    std::vector<std::string> waiting(needed_.begin(), needed_.end());
    waiting.insert(waiting.end(), ahead_.begin(), ahead_.end());
    if (waiting.empty()) return;
    const unsigned most = jobs_within_memory(jobs_, waiting);
    const std::size_t wanted = std::min<std::size_t>(most, waiting.size() + running_);
    if (workers_ >= wanted) return;
    if (!held_ && hold_) held_ = hold_();
    while (workers_ < wanted) {
      ++workers_;
      threads_.emplace_back([this] { work(); });
    }
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      std::deque<std::string>& from = !needed_.empty() ? needed_ : ahead_;
      if (from.empty()) break;
      const std::string deck = std::move(from.front());
      from.pop_front();
      ++running_;
      lock.unlock();
      NecOutcome<std::string> outcome = run_one(deck);
      lock.lock();
      --running_;
      Entry& entry = entries_[deck];
      entry.outcome = std::move(outcome);
      entry.done = true;
      changed_.notify_all();
    }
    --workers_;
    changed_.notify_all();
  }

  // With no run left, the threads are joined and the hold let go.
  void settle_locked(std::unique_lock<std::mutex>& lock) {
    if (workers_ != 0 || !needed_.empty() || !ahead_.empty()) return;
    std::vector<std::thread> ended = std::move(threads_);
    threads_.clear();
    std::shared_ptr<void> held = std::move(held_);
    lock.unlock();
    for (std::thread& t : ended) t.join();
    held.reset();
    lock.lock();
  }

  std::function<NecOutcome<std::string>(const std::string&)> run_;
  unsigned jobs_;
  std::function<std::shared_ptr<void>()> hold_;
  bool run_set_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Entry> entries_;
  std::deque<std::string> needed_;  // a round's decks yet to start
  std::deque<std::string> ahead_;   // decks asked ahead yet to start (or, for sets, to be taken)
  std::size_t running_ = 0;
  unsigned workers_ = 0;
  std::vector<std::thread> threads_;
  std::shared_ptr<void> held_;
};

NecRunner with_store(NecRunner runner) {
  runner.store = std::make_shared<NecRunStore>(runner.run, runner.jobs, runner.hold);
  if (runner.run_set) runner.store->set_runs_in_sets();
  return runner;
}

void run_ahead(const NecRunner& runner, const std::vector<std::string>& decks) {
  if (!runner.store) return;
  std::vector<std::string> fit;
  for (const std::string& deck : decks) {
    if (!segment_limit_fault({deck})) fit.push_back(deck);
  }
  runner.store->ahead(fit);
}

NecOutcome<std::vector<NecPoint>> run_deck(const NecRunner& runner, const std::string& deck) {
  if (runner.store || runner.run_set) return std::move(run_decks(runner, {deck}).front());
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
  if (runner.store || runner.run_set) {
    std::vector<NecOutcome<std::string>> outputs;
    if (runner.run_set) {
      outputs =
          runner.store ? runner.store->take_set(decks, runner.run_set) : runner.run_set(decks, {});
      if (on_done) {
        for (std::size_t i = 0; i < decks.size(); ++i) on_done();
      }
    } else {
      outputs = runner.store->take(decks, on_done);
    }
    for (std::size_t i = 0; i < decks.size() && i < outputs.size(); ++i) {
      if (outputs[i].ok()) {
        results[i] = parse_nec_output(outputs[i].value());
      } else {
        results[i] = outputs[i].error();
      }
    }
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
