#include "gamma_match/tune/nec/nec_verify.h"

#include <cmath>

#include "gamma_match/tune/nec/nec_sound_run.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

std::string unsound_solution(const NecPoint& point, bool agt_asked) {
  return unsound_solution(point, agt_asked, LOWEST_PLAUSIBLE_AGT);
}

std::string unsound_solution(const NecPoint& point, bool agt_asked, double lowest_agt) {
  if (!(point.input.real() >= 0.0)) return "a negative input resistance";
  if (!agt_asked) return {};
  const double agt = point.average_gain;
  if (!std::isfinite(agt)) return "no average gain test formed";
  if (!(agt >= lowest_agt && agt <= HIGHEST_PLAUSIBLE_AGT)) {
    return format_text("an average gain test outside %g to %g", lowest_agt, HIGHEST_PLAUSIBLE_AGT);
  }
  return {};
}

bool kernels_disagree(const NecPoint& extended, const NecPoint& plain) {
  return !(std::abs(extended.input - plain.input) <=
           WILD_KERNEL_DIFFERENCE * std::abs(plain.input));
}

MatchCheck check_point(const NecPoint& point, double line_impedance, bool free_space) {
  MatchCheck check;
  check.nec = point;
  check.mismatch = mismatch_against(point.input, line_impedance);
  check.agt_applies = free_space && std::isfinite(point.average_gain) && point.average_gain > 0.0;
  check.corrected_resistance =
      check.agt_applies ? point.input.real() * point.average_gain : point.input.real();
  check.corrected_mismatch =
      mismatch_against({check.corrected_resistance, point.input.imag()}, line_impedance);
  return check;
}

NecOutcome<std::vector<MatchCheck>> verify_match(const NecRunner& runner,
                                                 const DeckRequest& request,
                                                 double line_impedance) {
  const NecOutcome<SoundRuns> run = run_sound(runner, {request}, build_match_deck);
  if (!run.ok()) return run.error();
  std::vector<MatchCheck> checks;
  for (const NecPoint& p : run.value().points.front()) {
    checks.push_back(check_point(p, line_impedance, !over_ground(request)));
  }
  return checks;
}

NecOutcome<std::vector<NecPoint>> element_impedance(const NecRunner& runner,
                                                    const DeckRequest& request) {
  const NecOutcome<NecDeck> deck = build_element_deck(request, gamma_segment_length(request));
  if (!deck.ok()) return deck.error();
  return run_deck(runner, deck_text(deck.value()));
}

}  // namespace gamma_match::tune::nec
