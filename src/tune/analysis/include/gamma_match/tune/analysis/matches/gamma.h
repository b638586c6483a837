// The plain gamma: a rod strapped to the element, fed through its series
// capacitor, the request's own values. It is the match every other kind is
// built from: the analysis designs, evaluates, corrects and sweeps the
// gamma section, and each kind's hooks say where it differs.
//
// The hooks of a kind, each reached by one std::visit in the analysis:
//   kind_refusal      what it needs of the request beyond every match's needs
//   kind_part         its part of the report, beside the gamma section's
//   kind_misfit       its part refused (a build that cannot be evaluated)
//   kind_coax         its coaxial capacitor, when not the gamma section's
//   kind_swept_build  the build a sweep evaluates
//   swept_match       the match a sweep names
//   kind_nec_match    what NEC-2 is given of it and sets beside its figures
// A kind without a hook of its own for a step does as the gamma does: the
// templates at the end give it the gamma's.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

struct AnalysisRequest;
struct TuneReport;
struct CoaxReport;
struct MeasuredAntenna;

struct GammaRequest {};

// The gamma's own part of the report: none beyond what every match
// reports.
struct GammaReport {};

// The gamma needs nothing beyond every match's needs: empty.
std::string kind_refusal(const GammaRequest& gamma, const AnalysisRequest& q);

// The gamma section is the whole report: nothing to add.
void kind_part(const GammaRequest& gamma, TuneReport& report, const MeasuredAntenna* measured);

// The gamma section's report always stands: none.
std::optional<std::string> kind_misfit(const GammaReport& gamma, const AnalysisRequest& q);

// The coaxial capacitor is the gamma section's series one: false, `coax`
// left for the report to fill.
bool kind_coax(const GammaReport& gamma, double power_w, CoaxReport& coax);

// The sweep evaluates the gamma section as the report has it: unchanged.
void kind_swept_build(const GammaReport& gamma, SweepReport& sweep);

SweptMatch swept_match(const GammaRequest& gamma);

// NEC-2 is given the gamma section as built, and its refinement starts
// from the model's rod.
nec::NecMatch kind_nec_match(const GammaReport& gamma, const TuneReport& report,
                             const nec::NecElement& element);

// The gamma's hooks for a kind that has none of its own for a step.
template <class Kind>
std::string kind_refusal(const Kind&, const AnalysisRequest& q) {
  return kind_refusal(GammaRequest{}, q);
}
template <class Kind>
void kind_part(const Kind&, TuneReport& report, const MeasuredAntenna* measured) {
  kind_part(GammaRequest{}, report, measured);
}
template <class Kind>
std::optional<std::string> kind_misfit(const Kind&, const AnalysisRequest& q) {
  return kind_misfit(GammaReport{}, q);
}
template <class Kind>
bool kind_coax(const Kind&, double power_w, CoaxReport& coax) {
  return kind_coax(GammaReport{}, power_w, coax);
}
template <class Kind>
void kind_swept_build(const Kind&, SweepReport& sweep) {
  kind_swept_build(GammaReport{}, sweep);
}
template <class Kind>
nec::NecMatch kind_nec_match(const Kind&, const TuneReport& report,
                             const nec::NecElement& element) {
  return kind_nec_match(GammaReport{}, report, element);
}

}  // namespace gamma_match::tune
