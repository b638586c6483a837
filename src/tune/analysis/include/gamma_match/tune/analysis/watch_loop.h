// What the tuning loop keeps between sweeps, the same in every front end
// (gamma_tune --watch, the page): the first sweep of each build, from which
// the builds teach the model, and the step before, for the change.
#pragma once

#include <optional>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analysis/watch_step.h"
#include "gamma_match/tune/model/build_fit.h"

namespace gamma_match::tune {

class WatchLoop {
 public:
  struct Outcome {
    Analysis analysis;
    std::optional<WatchStep> step;  // when the analysis is whole
  };

  // The analysis of one sweep and its step. readings: the sweep is of the
  // gamma's input at `build` (taken through the request's feed line), else
  // of the bare element, with the build as given (none: the design's). With
  // readings of two builds or more the next move comes from the model the
  // builds taught. The step's sweep, time and device are the caller's.
  Outcome take(AnalysisRequest request, AntennaFile sweep, bool readings,
               const std::optional<BuiltMatch>& build);

  // The last step taken, if any.
  const std::optional<WatchStep>& last() const { return last_; }

 private:
  std::vector<BuildReadings> history_;
  std::optional<WatchStep> last_;
};

}  // namespace gamma_match::tune
