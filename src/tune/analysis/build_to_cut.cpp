// The build to cut and set where NEC-2 refined the match, and the build
// the model's own sections are of.
#include <optional>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

namespace {

// The model's sections' build: the gamma section as built (a T's each
// side, a tower's strap).
void start_of(const TuneReport& r, BuildToCut& cut) {
  if (const OmegaReport* w = r.kind<OmegaReport>()) {
    if (!w->evaluated) return;
    cut.start = BuiltMatch{w->build.rod_length_in, w->build.series_pf};
    cut.start_shunt_pf = w->build.shunt_pf;
    cut.start_designed = w->series_designed && w->shunt_designed;
    return;
  }
  cut.start = r.as_built.built;
  cut.start_designed = r.as_built.rod_length_designed && r.as_built.capacitance_designed;
}

std::optional<BuildToCut> tower_cut(const TuneReport& r, const TowerRefined& n) {
  BuildToCut cut;
  cut.from = n.miss.empty() ? CutFrom::Nec : CutFrom::NoAnswer;
  cut.build = {n.strap_height_in, n.capacitance_pf};
  cut.swr = n.swr;
  cut.line_impedance = r.request.line_impedance;
  start_of(r, cut);
  return cut;
}

std::optional<BuildToCut> omega_cut(const TuneReport& r, const nec::OmegaRefinement& n) {
  BuildToCut cut;
  cut.from = n.miss.empty() ? CutFrom::Nec : CutFrom::NoAnswer;
  cut.corrected = n.corrected.has_value();
  const OmegaCapacitors& c = n.corrected ? n.corrected->capacitors : n.capacitors;
  cut.build = {n.rod_length, c.series_pf};
  cut.shunt_pf = c.shunt_pf;
  cut.swr = n.corrected ? n.corrected->corrected_swr : n.check.mismatch.swr;
  cut.line_impedance = r.request.line_impedance;
  start_of(r, cut);
  return cut;
}

std::optional<BuildToCut> gamma_cut(const TuneReport& r, const nec::Refinement& n) {
  BuildToCut cut;
  cut.from = n.miss.empty() ? CutFrom::Nec : CutFrom::NoAnswer;
  cut.corrected = n.corrected.has_value();
  const nec::RefinedMatch& answer = n.corrected ? *n.corrected : n.raw;
  cut.build = {answer.rod_length, answer.capacitance_pf};
  cut.swr = n.corrected ? answer.check.corrected_mismatch.swr : answer.check.mismatch.swr;
  cut.line_impedance = r.request.line_impedance;
  // Near its limits NEC-2's answer is the one to cut only where its
  // convergence check holds it; else the span in doubt stands.
  if (const std::optional<nec::NecDoubt>& d = r.nec->model.doubt; d && cut.from == CutFrom::Nec) {
    cut.low = d->low;
    cut.high = d->high;
    cut.kernel_holds = d->kernel_holds;
    if (!d->holds) cut.from = CutFrom::InDoubt;
  }
  start_of(r, cut);
  return cut;
}

}  // namespace

std::optional<BuildToCut> build_to_cut(const TuneReport& report) {
  if (const TowerReport* t = report.kind<TowerReport>(); t && t->refined) {
    return tower_cut(report, *t->refined);
  }
  if (!report.nec) return std::nullopt;
  if (report.nec->study.omega_refined) return omega_cut(report, *report.nec->study.omega_refined);
  if (report.nec->study.refined) return gamma_cut(report, *report.nec->study.refined);
  return std::nullopt;
}

}  // namespace gamma_match::tune
