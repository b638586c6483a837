// nec2c as a child process: found on the PATH (or named), started without a
// shell in a private temporary folder that is removed afterwards, in a
// process group of its own that is ended with the run, and stopped when it
// runs past its time limit.
//
// While a run goes on, SIGHUP, SIGINT, SIGQUIT and SIGTERM are taken by a
// watcher thread: one of them ends every live run's process group, removes
// every private folder and then ends the program by the same signal (a
// signal the program ignores stays ignored). The ending signals are blocked
// in the calling thread and the threads it starts for as long as the run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"

namespace gamma_match::tune::nec {

struct NecProgram {
  std::string program = "nec2c";  // a name looked up on the PATH, or a path
  std::chrono::milliseconds time_limit{120000};
  unsigned jobs = 0;  // runs at once; 0: one per core
};

// The program's path: `program` itself when it names a path (has a slash),
// else the first executable file of that name on the PATH. ProgramMissing
// when there is none.
NecOutcome<std::string> find_program(const NecProgram& program);

// Runs one deck and reads its output.
NecOutcome<std::vector<NecPoint>> run_deck(const NecProgram& program, const std::string& deck);

// Runs the decks side by side, at most `jobs` at a time, and gives each
// deck's outcome in the decks' order. `on_done` (when set) is called once
// per finished run, one call at a time, from whichever thread ran it.
std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecProgram& program,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done = {});

}  // namespace gamma_match::tune::nec
