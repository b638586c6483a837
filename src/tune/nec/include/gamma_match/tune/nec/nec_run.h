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
//
// No file the program writes may grow past MAX_OUTPUT_BYTES + 1 (a file-size
// limit set in the child). A process that leaves a run's process group
// comes to this process, the subreaper of the runs, and is ended when the
// outermost set of runs ends. SIGTSTP, SIGTTIN and SIGTTOU stop every live
// run with the program and continue them after; a run's time limit does
// not count the time stopped.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"
#include "gamma_match/tune/nec/nec_runner.h"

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

// The folder in which each run makes its private folder: TMPDIR (or /tmp
// when it is unset or empty) made whole against the current folder, as the
// program runs elsewhere. ProgramFailed, naming it, when it is missing, no
// folder, or one this user may not write in.
NecOutcome<std::string> temporary_root();

// Runs the program on one deck and gives its output text. A run that
// exits with a failure status is an error unless its output holds nec2c's
// own error block, which reading the output reports.
NecOutcome<std::string> run_program(const NecProgram& program, const std::string& deck);

// The runner of the program: run_program, `jobs` runs at once (0: one per
// core).
NecRunner process_runner(const NecProgram& program);

// Runs one deck through process_runner(program) and reads its output.
NecOutcome<std::vector<NecPoint>> run_deck(const NecProgram& program, const std::string& deck);

// The decks through process_runner(program), side by side (run_decks of
// the runner).
std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecProgram& program,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done = {});

}  // namespace gamma_match::tune::nec
