// The one analysis: a request in, the whole report out, NEC-2 included
// (the bare element, the check of the match as built, the refinement and
// NEC-2's sweep), or the reason the request cannot be analysed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analysis/stage.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_runner.h"

namespace gamma_match::tune {

// What the analysis runs beyond its own computation: NEC-2, and a callback
// for the refinement's progress (runs done, most there can be).
struct AnalysisTools {
  nec::NecRunner nec;
  std::function<void(int done, int most)> refine_progress;
};

struct Analysis {
  // The whole report when there is no failure; its warnings either way.
  TuneReport report;
  std::optional<AnalysisFailure> failure;
  bool ok() const { return !failure.has_value(); }
};

// The report of the request. Never writes; runs NEC-2 only through
// tools.nec, and only when the request gives it an element.
Analysis analyse(const AnalysisRequest& request, const AnalysisTools& tools = {});

// The T match of a request that asks for one: the analysis of one side
// (half_of_t_match), made the T's (finish_t_match). analyse calls it.
Analysis analyse_t_match(const AnalysisRequest& request, const AnalysisTools& tools = {});

}  // namespace gamma_match::tune
