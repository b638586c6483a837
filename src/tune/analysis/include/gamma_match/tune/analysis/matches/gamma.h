// The plain gamma: a rod strapped to the element, fed through its series
// capacitor, the request's own values. It is the match every other kind is
// built from: the analysis designs, evaluates, corrects and sweeps the
// gamma section, and each kind's hooks say where it differs.
//
// The hooks of a kind, each reached by one std::visit in the analysis, in
// the order it calls them:
//   kind_analysis     (analysis.h) the whole analysis, when not its
//                     gamma section's
//   kind_refusal      what it needs of the request beyond every match's needs
//   kind_nec_feed     how NEC-2's element carries it
//   kind_element      the antenna's impedance from its own element in NEC-2
//   kind_section_reading(s)  a reading as its gamma section alone sees it
//   kind_design_refusal  its design refused
//   kind_design_misfit   its design refused, where NEC-2 may say more
//   kind_part         its part of the report, beside the gamma section's
//   kind_coax         its coaxial capacitor, when not the gamma section's
//   swept_match       the match a sweep names
//   kind_swept_build  the build a sweep evaluates
//   kind_misfit       its part refused (a build that cannot be evaluated)
//   kind_finish       its part of the report that NEC-2 gives, after the
//                     model's
//   kind_nec_match    what NEC-2 is given of it and sets beside its figures
//   kind_deck_build_text  the deck's comment on the build
//   kind_refinement_miss  what NEC-2's check contradicts in a refinement
//                     of its own
//   kind_deck         its NEC-2 deck of its own
// A kind without a hook of its own for a step does as the gamma does: the
// templates at the end give it the gamma's.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/analysis/stage.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

struct AnalysisRequest;
struct TuneReport;
struct CoaxReport;
struct MeasuredAntenna;
struct AnalysisTools;

// The antenna's impedance as NEC-2 gives it for a kind that is its own
// element (a shunt-fed tower's base), in place of R + jX; again with
// segments half as long, whose departure is the figure's spread.
struct OwnElement {
  Impedance base;
  Impedance finer;
  // Empty when the two settle, else the warning that they do not.
  std::string unsettled;
};

struct GammaRequest {};

// The gamma's own part of the report: none beyond what every match
// reports.
struct GammaReport {};

// The engine's inputs for the request's gamma on an antenna of z.
engine::DesignInputs gamma_design_inputs(const AnalysisRequest& q, Impedance z);

// The gamma's rod for the antenna z where the request's gamma matches it
// with the rod at most `most` inches; 0 where it does not.
double matched_rod_within(const AnalysisRequest& q, Impedance z, double most);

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

// A design without a match needs the build given, its rod and capacitor:
// none when the design matches or they are given, else why no gamma
// matches and what would help.
std::optional<std::string> kind_design_refusal(const GammaRequest& gamma, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design);

// The gamma is on an element of the request's, not its own: none.
Stage<std::optional<OwnElement>> kind_element(const GammaRequest& gamma, const AnalysisRequest& q,
                                              const AnalysisTools& tools);

// A reading at the gamma's input, and a file of them, are its section's
// own.
Impedance kind_section_reading(const GammaRequest& gamma, Impedance reading, double frequency_mhz);
AntennaTable kind_section_readings(const GammaRequest& gamma, const AntennaTable& readings);

// The gamma's design always fits its element: none.
std::optional<AnalysisFailure> kind_design_misfit(const GammaRequest& gamma,
                                                  const AnalysisRequest& q, Impedance antenna,
                                                  const EngineDesign& design,
                                                  const std::optional<OwnElement>& element,
                                                  const AnalysisTools& tools);

// The gamma's report is the model's: nothing to add, no failure.
std::optional<AnalysisFailure> kind_finish(const GammaRequest& gamma, const AnalysisRequest& q,
                                           const EngineDesign& design,
                                           const std::optional<OwnElement>& element,
                                           TuneReport& report, const AnalysisTools& tools);

// The gamma's element carries it whole: all of the element and the line.
nec::NecFeed kind_nec_feed(const GammaRequest& gamma);

// "rod 31.67 in of 0.25 in diameter at 3 in, capacitor 158.22 pF; ...",
// from the figures as the deck's comment gives them.
std::string kind_deck_build_text(const GammaRequest& gamma, const std::string& rod,
                                 const std::string& rod_diameter, const std::string& spacing,
                                 const std::string& capacitor);

// NEC-2 is given the gamma section as built, and its refinement starts
// from the model's rod.
nec::NecMatch kind_nec_match(const GammaReport& gamma, const TuneReport& report,
                             const nec::NecElement& element);

// The gamma's NEC-2 study is the report's own (NecReport): none of its
// own to miss, no deck of its own.
std::string kind_refinement_miss(const GammaReport& gamma);
std::string kind_deck(const GammaReport& gamma);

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
std::optional<std::string> kind_design_refusal(const Kind&, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design) {
  return kind_design_refusal(GammaRequest{}, q, antenna, design);
}
template <class Kind>
Stage<std::optional<OwnElement>> kind_element(const Kind&, const AnalysisRequest& q,
                                              const AnalysisTools& tools) {
  return kind_element(GammaRequest{}, q, tools);
}
template <class Kind>
Impedance kind_section_reading(const Kind&, Impedance reading, double frequency_mhz) {
  return kind_section_reading(GammaRequest{}, reading, frequency_mhz);
}
template <class Kind>
AntennaTable kind_section_readings(const Kind&, const AntennaTable& readings) {
  return kind_section_readings(GammaRequest{}, readings);
}
template <class Kind>
std::optional<AnalysisFailure> kind_design_misfit(const Kind&, const AnalysisRequest& q,
                                                  Impedance antenna, const EngineDesign& design,
                                                  const std::optional<OwnElement>& element,
                                                  const AnalysisTools& tools) {
  return kind_design_misfit(GammaRequest{}, q, antenna, design, element, tools);
}
template <class Kind>
std::optional<AnalysisFailure> kind_finish(const Kind&, const AnalysisRequest& q,
                                           const EngineDesign& design,
                                           const std::optional<OwnElement>& element,
                                           TuneReport& report, const AnalysisTools& tools) {
  return kind_finish(GammaRequest{}, q, design, element, report, tools);
}
template <class Kind>
nec::NecFeed kind_nec_feed(const Kind&) {
  return kind_nec_feed(GammaRequest{});
}
template <class Kind>
std::string kind_deck_build_text(const Kind&, const std::string& rod,
                                 const std::string& rod_diameter, const std::string& spacing,
                                 const std::string& capacitor) {
  return kind_deck_build_text(GammaRequest{}, rod, rod_diameter, spacing, capacitor);
}
template <class Kind>
std::string kind_refinement_miss(const Kind&) {
  return kind_refinement_miss(GammaReport{});
}
template <class Kind>
std::string kind_deck(const Kind&) {
  return kind_deck(GammaReport{});
}
template <class Kind>
nec::NecMatch kind_nec_match(const Kind&, const TuneReport& report,
                             const nec::NecElement& element) {
  return kind_nec_match(GammaReport{}, report, element);
}

}  // namespace gamma_match::tune
