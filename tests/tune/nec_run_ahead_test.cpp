// Runs asked ahead of the round that takes them: each deck runs once,
// whether asked ahead, by a round or both; a round's own decks go before
// those asked ahead; no more than the runner's jobs run at once; one job
// runs nothing ahead (the page's way without workers); and of the runs
// left over when the analysis ends, those under way are waited for. The stand-in program answers
// each deck with an error naming it, which the runs hand back as it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gamma_match/tune/nec/nec_runner.h"

namespace gamma_match::tune::nec {
namespace {

struct Program {
  std::mutex mutex;
  std::map<std::string, int> runs;
  std::vector<std::string> order;
  std::atomic<int> live{0};
  std::atomic<int> most{0};
};

NecRunner runner_of(Program& program, unsigned jobs) {
  NecRunner runner;
  runner.jobs = jobs;
  runner.run = [&program](const std::string& deck) -> NecOutcome<std::string> {
    const int now = ++program.live;
    int seen = program.most.load();
    while (now > seen && !program.most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      const std::lock_guard<std::mutex> lock(program.mutex);
      ++program.runs[deck];
      program.order.push_back(deck);
    }
    --program.live;
    return nec_error(NecErrorKind::ProgramFailed, "ran " + deck);
  };
  return with_store(runner);
}

std::vector<std::string> messages(const std::vector<NecOutcome<std::vector<NecPoint>>>& runs) {
  std::vector<std::string> said;
  for (const auto& r : runs) said.push_back(r.ok() ? "points" : r.error().message);
  return said;
}

TEST(NecRunAhead, EachDeckRunsOnceAndInTheRoundsOrder) {
  Program program;
  {
    const NecRunner runner = runner_of(program, 4);
    run_ahead(runner, {"A", "B"});
    EXPECT_EQ(messages(run_decks(runner, {"A", "C"})),
              (std::vector<std::string>{"ran A", "ran C"}));
    EXPECT_EQ(messages(run_decks(runner, {"B"})), (std::vector<std::string>{"ran B"}));
    // Taken, a deck asked for again runs again.
    EXPECT_EQ(messages(run_decks(runner, {"A"})), (std::vector<std::string>{"ran A"}));
  }
  EXPECT_EQ(program.runs, (std::map<std::string, int>{{"A", 2}, {"B", 1}, {"C", 1}}));
}

TEST(NecRunAhead, NoMoreThanTheJobsAtOnceTheRoundsOwnFirst) {
  Program program;
  {
    const NecRunner runner = runner_of(program, 2);
    run_ahead(runner, {"a1", "a2", "a3", "a4", "a5"});
    EXPECT_EQ(messages(run_decks(runner, {"n1", "n2"})),
              (std::vector<std::string>{"ran n1", "ran n2"}));
    // Two of those asked ahead were under way when the round asked; the
    // round's own went before the other three.
    const auto at = [&](const std::string& d) {
      return std::find(program.order.begin(), program.order.end(), d) - program.order.begin();
    };
    EXPECT_LT(at("n1"), at("a5"));
    EXPECT_LT(at("n2"), at("a5"));
  }
  // When the runner ends, the runs under way run to their end and those
  // not begun are dropped: each that ran, ran once.
  for (const std::string d : {"a1", "a2", "n1", "n2"}) EXPECT_EQ(program.runs[d], 1) << d;
  for (const auto& [deck, runs] : program.runs) EXPECT_EQ(runs, 1) << deck;
  EXPECT_LE(program.most.load(), 2);
}

TEST(NecRunAhead, OneJobRunsNothingAhead) {
  Program program;
  {
    const NecRunner runner = runner_of(program, 1);
    run_ahead(runner, {"A", "B"});
    EXPECT_TRUE(program.runs.empty());
    EXPECT_EQ(messages(run_decks(runner, {"B", "C"})),
              (std::vector<std::string>{"ran B", "ran C"}));
  }
  EXPECT_EQ(program.runs, (std::map<std::string, int>{{"B", 1}, {"C", 1}}));
  EXPECT_EQ(program.most.load(), 1);
}

}  // namespace
}  // namespace gamma_match::tune::nec
