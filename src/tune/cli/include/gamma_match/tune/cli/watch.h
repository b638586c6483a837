// The tuning loop of --watch: the analyzer swept again and again, one
// block after each sweep (redrawn in place at a terminal; one block a sweep
// into a pipe or a file; with --json one JSON document a line), the
// builder's new build typed between sweeps ("rod 24.6", "cap 41"), until an
// interrupt or --watch-count sweeps.
#pragma once

#include "gamma_match/tune/cli/tune_options.h"
#include "gamma_match/tune/cli/tune_request.h"

namespace gamma_match::tune {

// Runs the loop and gives the run's exit status: 0 after an interrupt, or
// after the last sweep when it was whole; 2 when the last sweep failed; 1
// when standard output or a record could not be written.
int run_watch(const TuneOptions& options, const TuneRequest& request);

}  // namespace gamma_match::tune
