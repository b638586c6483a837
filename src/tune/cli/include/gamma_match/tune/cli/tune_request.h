// The command line's options turned once into the analysis request: the
// values as given, the files they name read, and the NEC-2 program that
// runs the element.
#pragma once

#include <string>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/cli/tune_options.h"
#include "gamma_match/tune/nec/nec_run.h"

namespace gamma_match::tune {

struct TuneRequest {
  AnalysisRequest request;
  nec::NecProgram nec2c;  // --nec2c and --nec-time-limit
  std::string error;      // why the request could not be made: a file that cannot be read
  int exit_status = 0;    // with the error
  bool ok() const { return error.empty(); }
};

// The request of the options. Reads the antenna file, the file of readings
// and the base deck; writes nothing.
TuneRequest request_of(const TuneOptions& options);

// The match of the option group --omega, --t-match and --tower-height, of
// which at most one is given: the gamma without any.
MatchRequest match_of(const TuneOptions& options);

// The exit status of an analysis that failed: 2 for a request that cannot
// be analysed, NEC-2's own for its failures.
int exit_status_of(const AnalysisFailure& failure);

}  // namespace gamma_match::tune
