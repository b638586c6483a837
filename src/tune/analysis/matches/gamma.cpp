#include "gamma_match/tune/analysis/matches/gamma.h"

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

std::string kind_refusal(const GammaRequest&, const AnalysisRequest&) {
  return {};
}

void kind_part(const GammaRequest&, TuneReport&, const MeasuredAntenna*) {}

std::optional<std::string> kind_misfit(const GammaReport&, const AnalysisRequest&) {
  return std::nullopt;
}

bool kind_coax(const GammaReport&, double, CoaxReport&) {
  return false;
}

void kind_swept_build(const GammaReport&, SweepReport&) {}

SweptMatch swept_match(const GammaRequest&) {
  return SweptMatch::Gamma;
}

nec::NecMatch kind_nec_match(const GammaReport&, const TuneReport& report, const nec::NecElement&) {
  nec::NecMatch match;
  match.built = report.as_built.built;
  return match;
}

}  // namespace gamma_match::tune
