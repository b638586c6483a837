#include "gamma_match/tune/nec/omega_refine.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

NecError misfit(const DeckRequest& request, const OmegaCapacitors& c, double line) {
  const std::string why =
      c.fit == OmegaFit::RodTooLong
          ? format_text(
                ", a resistance not below the %s-ohm line: the rod is too long for an "
                "omega, which can only step the resistance up; shorten the rod (move the "
                "strap in)",
                shortest(line).c_str())
      : c.fit == OmegaFit::RodTooShort
          ? std::string(
                ", not inductive enough for a series capacitor: the rod is too short for "
                "an omega; lengthen the rod (move the strap out)")
          : std::string(", no finite positive resistance for an omega");
  return nec_error(
      c.fit == OmegaFit::Degenerate ? NecErrorKind::NoImpedance : NecErrorKind::NoMatch,
      format_text("NEC-2 gives the rod section of %s alone %.2f %+.2fj ohms",
                  message_length(request, request.gamma.rod_length).c_str(), c.rod_section.real(),
                  c.rod_section.imag()) +
          why);
}

std::string omega_miss(const OmegaRefinement& r, double line) {
  const MatchCheck& c = r.check;
  if (!(c.mismatch.swr <= MAX_VERIFIED_SWR)) {
    return format_text(
        "NEC-2's check of the refined capacitors (series %.2f pF, shunt %.2f pF) gives %.2f "
        "%+.2fj ohms, SWR %.2f on the %s ohm line, above %.1f: no answer; try another spacing (or, "
        "in a base deck, finer segments)",
        r.capacitors.series_pf, r.capacitors.shunt_pf, c.nec.input.real(), c.nec.input.imag(),
        c.mismatch.swr, shortest(line).c_str(), MAX_VERIFIED_SWR);
  }
  for (const MatchCheck* m : {&c, r.corrected ? &r.corrected->check : nullptr}) {
    const double agt = m != nullptr && m->agt_applies ? m->nec.average_gain : 1.0;
    if (!(agt >= LOWEST_PLAUSIBLE_AGT && agt <= HIGHEST_PLAUSIBLE_AGT)) {
      return format_text(
          "the average gain test of the refined omega is %.4g, outside %g to %g where NEC-2 "
          "solved the model well: no answer; try a wider spacing or a thinner rod (or, in a "
          "base deck, finer segments)",
          agt, LOWEST_PLAUSIBLE_AGT, HIGHEST_PLAUSIBLE_AGT);
    }
  }
  return {};
}

// The rod as built at the first frequency, both capacitors left out.
DeckRequest section_request(const DeckRequest& request) {
  DeckRequest deck_request = request;
  deck_request.frequencies.count = 1;
  deck_request.gamma.capacitance_pf.reset();
  deck_request.gamma.shunt_pf.reset();
  return deck_request;
}

}  // namespace

std::vector<std::string> omega_section_decks(const DeckRequest& request,
                                             const RefineOptions& options) {
  if (request.gamma.capacitor_inside) return {};
  DeckRequest deck_request = section_request(request);
  std::vector<ModelVariant> variants{request.variant};
  if (options.variants) {
    const CutVariants cut = cut_variants(deck_request);
    variants.insert(variants.end(), cut.cut.begin(), cut.cut.end());
  }
  std::vector<std::string> decks;
  for (const ModelVariant& v : variants) {
    deck_request.variant = v;
    const NecOutcome<NecDeck> deck = build_gamma_deck(deck_request);
    if (!deck.ok()) return {};
    decks.push_back(deck_text(deck.value()));
  }
  return decks;
}

NecOutcome<OmegaRefinement> refine_omega(const NecRunner& runner, const DeckRequest& request,
                                         const RefineOptions& options) {
  if (request.gamma.capacitor_inside) {
    return nec_error(NecErrorKind::DeckRefused,
                     "the omega's refinement takes the series capacitor on the feed wire only");
  }
  const double f = request.frequencies.start_mhz;
  const double line = options.line_impedance;
  OmegaRefinement r;
  r.rod_length = request.gamma.rod_length;
  DeckRequest deck_request = section_request(request);
  std::vector<ModelVariant> variants{request.variant};
  if (options.variants) {
    CutVariants cut = cut_variants(deck_request);
    r.not_cut = std::move(cut.not_cut);
    variants.insert(variants.end(), cut.cut.begin(), cut.cut.end());
  }
  // The runs there can be: the rod section in each variant, and the
  // checks of the raw answer and, in free space, the corrected one.
  const bool free_space = !over_ground(deck_request);
  const bool correct = free_space && request.average_gain;
  const int most = static_cast<int>(variants.size()) + (correct ? 2 : 1);
  const auto done = [&] {
    ++r.runs;
    if (options.progress) options.progress(r.runs, most);
  };
  std::vector<std::string> decks;
  for (const ModelVariant& v : variants) {
    deck_request.variant = v;
    const NecOutcome<NecDeck> deck = build_gamma_deck(deck_request);
    if (!deck.ok()) return deck.error();
    decks.push_back(deck_text(deck.value()));
  }
  // A rod section NEC-2 solved unsoundly (its kernel failed on it) gives no
  // capacitors: the baseline's ends the refinement, a variant's is named
  // and left out of the spread.
  std::vector<OmegaCapacitors> found;
  std::vector<std::string> unsound;
  for (const auto& run : run_decks(runner, decks, done)) {
    if (!run.ok()) return run.error();
    if (found.empty()) r.rod_section = run.value().front();
    unsound.push_back(unsound_solution(run.value().front(), correct));
    found.push_back(omega_capacitors_for_section(run.value().front().input, f, line));
  }
  if (!unsound.front().empty()) {
    return nec_error(NecErrorKind::DeckRefused,
                     "NEC-2 gives no sound solution of the omega's rod section: " +
                         unsound.front() + "; try another spacing or a thinner rod");
  }
  r.capacitors = found.front();
  if (!r.capacitors.fits()) return misfit(request, r.capacitors, line);
  for (std::size_t k = 1; k < variants.size(); ++k) {
    if (!unsound[k].empty()) {
      r.not_cut.push_back({variants[k].name, "NEC-2 gives it " + unsound[k]});
      continue;
    }
    if (!found[k].fits()) {
      r.not_cut.push_back({variants[k].name, "its rod section takes no omega: " +
                                                 misfit(request, found[k], line).message});
      continue;
    }
    r.variants.push_back({variants[k].name, found[k]});
    r.series_spread_pf =
        std::max(r.series_spread_pf, std::abs(found[k].series_pf - r.capacitors.series_pf));
    r.shunt_spread_pf =
        std::max(r.shunt_spread_pf, std::abs(found[k].shunt_pf - r.capacitors.shunt_pf));
  }
  // The raw answer's check and the corrected answer's, side by side.
  std::vector<OmegaCapacitors> answers{r.capacitors};
  const double agt = r.rod_section.average_gain;
  if (correct && std::isfinite(agt) && agt > 0.0) {
    const Impedance section(r.rod_section.input.real() * agt, r.rod_section.input.imag());
    if (const OmegaCapacitors c = omega_capacitors_for_section(section, f, line); c.fits()) {
      answers.push_back(c);
    }
  }
  deck_request.variant = request.variant;
  decks.clear();
  for (const OmegaCapacitors& c : answers) {
    deck_request.gamma.capacitance_pf = c.series_pf;
    deck_request.gamma.shunt_pf = c.shunt_pf;
    const NecOutcome<NecDeck> check = build_gamma_deck(deck_request);
    if (!check.ok()) return check.error();
    decks.push_back(deck_text(check.value()));
  }
  std::vector<MatchCheck> checks;
  for (const auto& run : run_decks(runner, decks, done)) {
    if (!run.ok()) return run.error();
    checks.push_back(check_point(run.value().front(), line, free_space));
  }
  r.check = checks.front();
  if (answers.size() == 2) {
    OmegaCorrected c{answers[1], checks[1], {}, 0.0};
    const NecPoint& p = c.check.nec;
    const Impedance gamma = reading_without_shunt(p.input, f, c.capacitors.shunt_pf);
    c.corrected_input = with_shunt_capacitor({gamma.real() * p.average_gain, gamma.imag()}, f,
                                             c.capacitors.shunt_pf);
    c.corrected_swr = mismatch_against(c.corrected_input, line).swr;
    r.corrected = c;
  }
  r.miss = omega_miss(r, line);
  return r;
}

}  // namespace gamma_match::tune::nec
