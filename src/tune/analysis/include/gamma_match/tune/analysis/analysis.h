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

// What a request asks that cannot be analysed: a front end that checked
// its own fields (the command line does) never sends it, but the analysis
// says so rather than reading what is not there. Empty when it can be.
std::string request_refusal(const AnalysisRequest& request);

// The analysis of the gamma section a request asks for, its readings
// already where the match is (a T's: one side's request, see
// half_of_t_match): what analyse runs for every kind but one whose module
// has a kind_analysis of its own.
Analysis analyse_section(const AnalysisRequest& request, const AnalysisTools& tools);

// The whole analysis of a kind of match: its gamma section's unless its
// module says otherwise.
template <class Kind>
Analysis kind_analysis(const Kind&, const AnalysisRequest& request, const AnalysisTools& tools) {
  return analyse_section(request, tools);
}

}  // namespace gamma_match::tune
