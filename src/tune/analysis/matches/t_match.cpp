#include "gamma_match/tune/analysis/matches/t_match.h"

#include <gamma_match/engine/gamma_engine.h>

#include <cmath>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double HALF_ANTENNA = 0.5;

// From the half's reading to the reading at the feed line's end.
double half_reading_factor(const AnalysisRequest& t) {
  return t.kind<TMatchRequest>()->balun_ratio / 2.0;
}

}  // namespace

// A T's sweep is of the whole T, through its balun (finish_t_match makes
// the half's sweep the T's).
SweptMatch swept_match(const TMatchRequest&) {
  return SweptMatch::TMatch;
}

AnalysisRequest half_of_t_match(const AnalysisRequest& t) {
  AnalysisRequest half = t;
  if (t.impedance) half.impedance = *t.impedance * HALF_ANTENNA;
  half.line_impedance = t.line_impedance * half_reading_factor(t);
  half.power_w = t.power_w / 2.0;
  if (t.reading) half.reading = *t.reading * half_reading_factor(t);
  if (t.antenna) half.antenna->table = scaled_table(t.antenna->table, HALF_ANTENNA);
  if (t.readings) half.readings->table = scaled_table(t.readings->table, half_reading_factor(t));
  return half;
}

Analysis kind_analysis(const TMatchRequest&, const AnalysisRequest& q, const AnalysisTools& tools) {
  // The T's readings are carried back to the balun; each side's are the
  // half's.
  AnalysisRequest at_balun = q;
  at_balun.feed_line.reset();
  std::string refusal = request_refusal(at_balun);
  if (refusal.empty()) refusal = t_match_refusal(at_balun);
  if (!refusal.empty()) {
    Analysis analysis;
    analysis.failure = AnalysisFailure{std::move(refusal), std::nullopt};
    analysis.report.request = at_balun;
    return analysis;
  }
  Analysis analysis = analyse_section(half_of_t_match(at_balun), tools);
  if (analysis.ok()) {
    finish_t_match(analysis.report, at_balun);
  } else {
    analysis.report.request = at_balun;
  }
  return analysis;
}

std::optional<std::string> kind_design_refusal(const TMatchRequest& t, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design) {
  if (design.matched() || (q.rod_length_in && q.capacitance_pf)) return std::nullopt;
  if (!q.nec) return kind_design_refusal(GammaRequest{}, q, antenna, design);
  // One side of a T on NEC-2's element: said of the whole T, whose line is
  // twice the side's balanced line through the balun.
  const double n = t.balun_ratio;
  return t_match_unmatched_text(design, n, 2.0 * q.line_impedance / n);
}

nec::NecFeed kind_nec_feed(const TMatchRequest& t) {
  return {HALF_ANTENNA, t.balun_ratio, &nec::T_MATCH_SHAPE};
}

std::string kind_deck_build_text(const TMatchRequest&, const std::string& rod,
                                 const std::string& rod_diameter, const std::string& spacing,
                                 const std::string& capacitor) {
  return "rods " + rod + " each side, of " + rod_diameter + " diameter at " + spacing +
         ", capacitors " + capacitor + " pF each; the deck's lengths in inches";
}

AntennaTable scaled_table(const AntennaTable& table, double factor) {
  std::vector<AntennaPoint> points = table.points();
  for (AntennaPoint& p : points) p.impedance *= factor;
  return AntennaTable(std::move(points));
}

std::string t_match_refusal(const AnalysisRequest& t) {
  if (!t.impedance || (t.rod_length_in && t.capacitance_pf)) return {};
  const AnalysisRequest half = half_of_t_match(t);
  EngineDesign design;
  try {
    design = run_engine_design(
        {static_cast<float>(half.frequency_mhz), static_cast<float>(half.impedance->real()),
         static_cast<float>(half.impedance->imag()), static_cast<float>(half.line_impedance),
         static_cast<float>(half.element_diameter), static_cast<float>(half.rod_diameter),
         static_cast<float>(half.spacing)});
  } catch (const engine::MathFaultError&) {
    return {};  // the half's analysis says so in its own words
  }
  if (design.matched()) return {};
  return t_match_unmatched_text(design, t.kind<TMatchRequest>()->balun_ratio, t.line_impedance);
}

std::string t_match_unmatched_text(const EngineDesign& design, double ratio,
                                   double line_impedance) {
  const double largest = 2.0 * static_cast<double>(design.outcome.largest_feed_impedance);
  const std::string feed =
      ratio == 1.0 ? std::string("the balanced line") : "the " + shortest(ratio) + ":1 balun";
  return format_text(
      "no T match is possible with these parameters: the two sections reach a balanced input "
      "of at most %.4f ohms, below the %s ohms of %s; use a balun of a ratio of at most %.2f, "
      "or give --rod-length and --capacitance",
      largest, shortest(ratio * line_impedance).c_str(), feed.c_str(),
      std::floor(largest / line_impedance * 100.0) / 100.0);
}

void finish_t_match(TuneReport& r, const AnalysisRequest& t) {
  const double whole = 1.0 / HALF_ANTENNA;
  const double ratio = t.kind<TMatchRequest>()->balun_ratio;
  const double feed = whole / ratio;  // from the half to the feed line's end
  r.request = t;
  TMatchReport& report = r.match.emplace<TMatchReport>();
  report.balun_ratio = ratio;
  report.line_impedance = t.line_impedance;
  report.power_w = t.power_w;
  report.half_antenna = r.design_antenna.impedance;
  report.half_balanced_impedance = report.balanced_impedance() / 2.0;
  r.design_antenna.impedance *= whole;

  AsBuilt& a = r.as_built;
  a.antenna *= whole;
  a.point.stepped_up *= whole;
  a.point.rod_section *= whole;
  a.point.input *= whole;
  a.power_w = t.power_w;
  transmitter_figures(a);
  report.line_input = a.point.input / ratio;
  if (r.correction) {
    CorrectionReport& c = *r.correction;
    c.reading *= feed;
    c.at_design.antenna *= whole;
    c.corrected.stepped_up *= whole;
    c.corrected.rod_section *= whole;
    c.corrected.input *= whole;
    for (Correction& e : c.each) e.antenna *= whole;
  }
  if (r.sweep) {
    SweepReport& s = *r.sweep;
    s.match = SweptMatch::TMatch;
    s.held *= whole;
    const auto to_feed = [whole, feed](SweepPoint& p) {
      p.antenna *= whole;
      p.input *= feed;
    };
    for (SweepPoint& p : s.points) to_feed(p);
    for (SolvedPoint& p : s.nec) p.input /= ratio;  // NEC-2's balanced input
    for (SweepPoint& p : s.refined) to_feed(p);
    if (s.at_design) to_feed(*s.at_design);
  }
}

}  // namespace gamma_match::tune
