// The T match: two gamma sections, one each side of the centre of an
// unbroken element, each with its series capacitor, fed balanced.
//
// Each half is the gamma's own line model on half the element: the centre
// of the element is a virtual ground, so each section sees half the
// element's feed-point impedance, Za / 2, and the two sections in series
// give the balanced input Zt = 2 Zhalf. A T that matches a balanced input
// of Zb (the feed line's Zf through a balun of impedance ratio n, Zb = n
// Zf; or a balanced line of Zf, n = 1) is then two gammas, each designed by
// the engine for Za / 2 on a line of Zb / 2. The reflection coefficient
// does not change when every impedance is scaled alike, so the SWR, the
// bandwidths and the sensitivity of the half are the T's. Each section
// takes half the power.
//
// The analysis of a T is therefore the analysis of its half:
// half_of_t_match turns the T's request into the half's, and
// finish_t_match turns the half's report back into the T's.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

struct AnalysisRequest;
struct TuneReport;
struct Analysis;
struct AnalysisTools;

// A T match in place of the gamma: a gamma section each side of the
// element's centre, both alike, fed balanced through a balun of this
// impedance ratio, or from a balanced line of line_impedance (ratio 1).
inline constexpr double T_MATCH_BALUN_RATIO = 4.0;

struct TMatchRequest {
  double balun_ratio = T_MATCH_BALUN_RATIO;
};

struct TMatchReport {
  double balun_ratio = T_MATCH_BALUN_RATIO;  // 1: a balanced line of line_impedance
  double line_impedance = 0.0;               // the feed line, as given
  double power_w = 0.0;                      // into the whole match
  Impedance half_antenna;                    // what each side is designed for
  double half_balanced_impedance = 0.0;      // the line each side is designed for
  // The input as built at the feed line's end of the balun: the balanced
  // input divided by the ratio (the balanced input itself from a balanced
  // line).
  Impedance line_input;
  double balanced_impedance() const { return balun_ratio * line_impedance; }
  bool balanced_line() const { return balun_ratio == 1.0; }
};

SweptMatch swept_match(const TMatchRequest& t);

// The T's analysis: its refusal (t_match_refusal), then the analysis of
// one side (half_of_t_match) made the T's (finish_t_match); `q` has its
// readings carried back to the balun.
Analysis kind_analysis(const TMatchRequest& t, const AnalysisRequest& q,
                       const AnalysisTools& tools);

// One side's design without a match, the build not given: refused in the
// words of the whole T on NEC-2's element (t_match_unmatched_text), else
// as the gamma refuses it. `q` is the side's request.
std::optional<std::string> kind_design_refusal(const TMatchRequest& t, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design);

// NEC-2 models the whole T, of which each side's design is for half the
// element and half the balanced line; its model is stated through the
// balun.
nec::NecFeed kind_nec_feed(const TMatchRequest& t);

// "rods 31.67 in each side, of ... capacitors 158.22 pF each; ...".
std::string kind_deck_build_text(const TMatchRequest& t, const std::string& rod,
                                 const std::string& rod_diameter, const std::string& spacing,
                                 const std::string& capacitor);

// The request of one half: the antenna's impedance (given, from its file)
// halved; a reading at the feed line's end of the balun, and a file of
// them, times n / 2; the line the half of the balanced input; half the
// power. It keeps the T, whose hooks say how one side differs from a
// gamma.
AnalysisRequest half_of_t_match(const AnalysisRequest& t);

// Each impedance of the table times `factor`.
AntennaTable scaled_table(const AntennaTable& table, double factor);

// The half's report made the T's, `t` the T's request as given: the
// request, the design's antenna and every impedance of the as-built
// section, the correction and the sweep become the whole element's and
// the balanced input's (the sweep's input is the feed line's, through the
// balun); the engine's design (of one side), the rod and capacitor (of
// each side), the currents (each capacitor's) and the SWR stay.
void finish_t_match(TuneReport& half, const AnalysisRequest& t);

// Empty when a T can be designed or is given as built, else why not: the
// largest balanced input the two sections reach and the balun that would
// serve. Needs the request's R + jX; empty without it.
std::string t_match_refusal(const AnalysisRequest& t);

// Why one side's design (`design`, unmatched) makes no T of this balun
// ratio on this feed line, in the words of t_match_refusal.
std::string t_match_unmatched_text(const EngineDesign& design, double balun_ratio,
                                   double line_impedance);

}  // namespace gamma_match::tune
