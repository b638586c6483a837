// What runs NEC-2 on a deck, as the analysis sees it: a deck's text in,
// nec2c's output text out, or the error that stopped the run. The command
// line runs nec2c as a process (nec_run.h); another front end plugs in its
// own, such as nec2c compiled for the page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"

namespace gamma_match::tune::nec {

// The runs of one analysis asked for ahead of the round that takes them,
// and their outcomes (nec_runner.cpp).
class NecRunStore;

struct NecRunner {
  // One run: the deck's text, nec2c's output text or the error. Called
  // from several threads at once when jobs is above one.
  std::function<NecOutcome<std::string>(const std::string& deck)> run;
  unsigned jobs = 1;  // runs at once
  // What a set of runs holds while it goes on, made in the calling thread
  // before any run starts (the process runner's watch over the ending
  // signals, which the threads it starts inherit); none: nothing.
  std::function<std::shared_ptr<void>()> hold;
  // A round's decks at once, in place of `run` one at a time: the page's,
  // which runs them in workers of its own. `needed` are the round's decks,
  // `ahead` those asked for ahead that no round has taken yet, which it
  // may run beside them; gives the needed decks' outputs in their order
  // (or throws, as the page's does while they are still to run).
  std::function<std::vector<NecOutcome<std::string>>(const std::vector<std::string>& needed,
                                                     const std::vector<std::string>& ahead)>
      run_set;
  // The runs asked for ahead and their outcomes, shared by the runner's
  // copies; none: nothing runs ahead (run_ahead does nothing).
  std::shared_ptr<NecRunStore> store;
};

// The runner with a store of its own, empty: one for each analysis.
NecRunner with_store(NecRunner runner);

// Starts the decks beside the runs under way, for a later run_decks to
// take rather than run again: runs that wait on no other's answer, and
// runs a search may ask for next (one never taken costs only time). At
// most `jobs` runs at once in all, a round's own before those asked ahead;
// a deck too large to run is left to the round that asks for it. Nothing
// without a store; with `run_set`, the decks wait for the next round.
void run_ahead(const NecRunner& runner, const std::vector<std::string>& decks);

// Runs one deck and reads its output.
NecOutcome<std::vector<NecPoint>> run_deck(const NecRunner& runner, const std::string& deck);

// Runs the decks, at most `jobs` at a time, and gives each deck's outcome
// in the decks' order. `on_done` (when set) is called once per finished
// run, one call at a time, from whichever thread ran it.
std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecRunner& runner,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done = {});

}  // namespace gamma_match::tune::nec
