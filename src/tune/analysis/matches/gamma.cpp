#include "gamma_match/tune/analysis/matches/gamma.h"

#include <cmath>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// For an inductive antenna that no gamma of the request's geometry
// matches, the largest reactance at the same resistance that one matches,
// to the hundredth of an ohm: shortening the element lowers its reactance
// (a wider spacing does not help an inductive element). nullopt when the
// antenna is not inductive or no reactance down to 2000 ohms below its
// own is matched.
std::optional<double> largest_matched_reactance(const AnalysisRequest& q, Impedance z) {
  if (!(z.imag() > 0.0)) return std::nullopt;
  const auto matched = [&](double x) {
    try {
      return run_engine_design(gamma_design_inputs(q, Impedance(z.real(), x))).matched();
    } catch (const engine::MathFaultError&) {
      return false;
    }
  };
  double high = z.imag();  // not matched
  double low = high;
  for (double step = 1.0;; step *= 2.0) {
    low = z.imag() - step;
    if (matched(low)) break;
    if (step > 2000.0) return std::nullopt;
    high = low;
  }
  while (high - low > 0.005) {
    const double mid = 0.5 * (low + high);
    (matched(mid) ? low : high) = mid;
  }
  return low;
}

}  // namespace

engine::DesignInputs gamma_design_inputs(const AnalysisRequest& q, Impedance z) {
  return {static_cast<float>(q.frequency_mhz),    static_cast<float>(z.real()),
          static_cast<float>(z.imag()),           static_cast<float>(q.line_impedance),
          static_cast<float>(q.element_diameter), static_cast<float>(q.rod_diameter),
          static_cast<float>(q.spacing)};
}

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

double matched_rod_within(const AnalysisRequest& q, Impedance z, double most) {
  if (!(z.real() > 0.0 && std::isfinite(z.real()) && std::isfinite(z.imag()))) return 0.0;
  try {
    const EngineDesign d = run_engine_design(gamma_design_inputs(q, z));
    return d.matched() && d.report.length_inches <= most ? d.report.length_inches : 0.0;
  } catch (const engine::MathFaultError&) {
    return 0.0;
  }
}

std::optional<std::string> kind_design_refusal(const GammaRequest&, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design) {
  if (design.matched() || (q.rod_length_in && q.capacitance_pf)) return std::nullopt;
  std::string remedy = "give --rod-length and --capacitance";
  if (const std::optional<double> x = largest_matched_reactance(q, antenna)) {
    remedy = format_text(
        "the element's reactance, %+.2f ohms, is more inductive than this gamma can take: "
        "shorten the element until it is at most %+.2f ohms at %s MHz, or give "
        "--rod-length and --capacitance",
        antenna.imag(), *x, shortest(q.frequency_mhz).c_str());
  }
  return format_text(
      "no gamma match is possible with these parameters (largest feed line impedance "
      "possible is %.4f ohms): %s",
      static_cast<double>(design.outcome.largest_feed_impedance), remedy.c_str());
}

Stage<std::optional<OwnElement>> kind_element(const GammaRequest&, const AnalysisRequest&,
                                              const AnalysisTools&) {
  return std::optional<OwnElement>();
}

Impedance kind_section_reading(const GammaRequest&, Impedance reading, double) {
  return reading;
}

AntennaTable kind_section_readings(const GammaRequest&, const AntennaTable& readings) {
  return readings;
}

std::optional<AnalysisFailure> kind_design_misfit(const GammaRequest&, const AnalysisRequest&,
                                                  Impedance, const EngineDesign&,
                                                  const std::optional<OwnElement>&,
                                                  const AnalysisTools&) {
  return std::nullopt;
}

std::optional<AnalysisFailure> kind_finish(const GammaRequest&, const AnalysisRequest&,
                                           const EngineDesign&, const std::optional<OwnElement>&,
                                           TuneReport&, const AnalysisTools&) {
  return std::nullopt;
}

nec::NecFeed kind_nec_feed(const GammaRequest&) {
  return {};
}

std::string kind_deck_build_text(const GammaRequest&, const std::string& rod,
                                 const std::string& rod_diameter, const std::string& spacing,
                                 const std::string& capacitor) {
  return "rod " + rod + " of " + rod_diameter + " diameter at " + spacing + ", capacitor " +
         capacitor + " pF; the deck's lengths in inches";
}

std::string kind_refinement_miss(const GammaReport&) {
  return {};
}

std::string kind_deck(const GammaReport&) {
  return {};
}

nec::NecMatch kind_nec_match(const GammaReport&, const TuneReport& report, const nec::NecElement&) {
  nec::NecMatch match;
  match.built = report.as_built.built;
  return match;
}

}  // namespace gamma_match::tune
