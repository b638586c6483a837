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

struct NecRunner {
  // One run: the deck's text, nec2c's output text or the error. Called
  // from several threads at once when jobs is above one.
  std::function<NecOutcome<std::string>(const std::string& deck)> run;
  unsigned jobs = 1;  // runs at once
  // What a set of runs holds while it goes on, made in the calling thread
  // before any run starts (the process runner's watch over the ending
  // signals, which the threads it starts inherit); none: nothing.
  std::function<std::shared_ptr<void>()> hold;
};

// Runs one deck and reads its output.
NecOutcome<std::vector<NecPoint>> run_deck(const NecRunner& runner, const std::string& deck);

// Runs the decks, at most `jobs` at a time, and gives each deck's outcome
// in the decks' order. `on_done` (when set) is called once per finished
// run, one call at a time, from whichever thread ran it.
std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecRunner& runner,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done = {});

}  // namespace gamma_match::tune::nec
