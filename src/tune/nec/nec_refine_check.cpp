#include "gamma_match/tune/nec/nec_refine_check.h"

#include <cmath>

#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

std::string impedance_text(const std::complex<double>& z) {
  return format_text("%.2f %+.2fj ohms", z.real(), z.imag());
}

// Each test is written so that NaN fails it.
bool plausible_agt(double agt) {
  return agt >= LOWEST_PLAUSIBLE_AGT && agt <= HIGHEST_PLAUSIBLE_AGT;
}

}  // namespace

std::string refinement_miss(const Refinement& r, double line_impedance) {
  const std::string line = shortest(line_impedance);
  if (!r.closed) {
    return format_text(
        "the NEC-2 refinement spent its %d runs before the rod length settled on a match to %s "
        "ohms: no answer; NEC-2 does not settle for this model: try another spacing or a "
        "thinner rod (or, in a base deck, fewer segments)",
        r.runs, line.c_str());
  }
  const MatchCheck& raw = r.raw.check;
  if (!(raw.mismatch.swr <= MAX_VERIFIED_SWR)) {
    // An impedance NEC-2 could not form, or an SWR beyond any figure, is
    // said as such.
    const std::complex<double> z = raw.nec.input;
    const bool finite = std::isfinite(z.real()) && std::isfinite(z.imag());
    const std::string swr = std::isnan(raw.mismatch.swr)
                                ? std::string("no SWR")
                                : "SWR " + quantity_text(raw.mismatch.swr, 2);
    return format_text(
        "NEC-2's check of the refined rod (%.2f) and capacitor (%.2f pF) gives %s, %s on "
        "the %s ohm line, above %.1f: no answer; NEC-2's resistance is not smooth in the rod "
        "length for this model: try another spacing or a thinner rod (or, in a base deck, "
        "fewer segments)",
        r.raw.rod_length, r.raw.capacitance_pf,
        finite ? impedance_text(z).c_str() : "no finite impedance", swr.c_str(), line.c_str(),
        MAX_VERIFIED_SWR);
  }
  for (const RefinedMatch* m : {&r.raw, r.corrected ? &*r.corrected : nullptr}) {
    if (m == nullptr || !m->check.agt_applies) continue;
    const double agt = m->check.nec.average_gain;
    if (!plausible_agt(agt)) {
      return format_text(
          "the average gain test of the refined match is %.4g, outside %g to %g where NEC-2 "
          "solved the model well enough to correct R by it: no corrected answer; try a "
          "wider spacing or a thinner rod (or, in a base deck, finer segments)",
          agt, LOWEST_PLAUSIBLE_AGT, HIGHEST_PLAUSIBLE_AGT);
    }
  }
  return {};
}

std::string agt_warning(const MatchCheck& check) {
  if (!check.agt_applies || plausible_agt(check.nec.average_gain)) return {};
  return format_text(
      "NEC-2's average gain test of the match as built is %.4g, outside %g to %g where NEC-2 "
      "solved the model well enough to correct R by it: its check is not to be trusted; try a "
      "wider "
      "spacing or a thinner rod (or, in a base deck, finer segments)",
      check.nec.average_gain, LOWEST_PLAUSIBLE_AGT, HIGHEST_PLAUSIBLE_AGT);
}

}  // namespace gamma_match::tune::nec
