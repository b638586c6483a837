#include "gamma_match/tune/analysis/matches/tower.h"

#include <cmath>
#include <utility>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/tower_refine.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

SweptMatch swept_match(const TowerRequest&) {
  return SweptMatch::ShuntFeed;
}

double tower_base_spread_percent(Impedance base, Impedance finer) {
  return 100.0 * std::abs(finer - base) / std::abs(base);
}

std::string tower_base_spread_text(const TowerReport& t) {
  if (!t.base_finer) return {};
  return format_text(" (%.1f %% apart%s)", t.base_spread_percent,
                     t.base_settled ? "" : ": does not settle");
}

std::string tower_spread_text(const TowerRefined& n, LengthUnit unit) {
  return format_text("%d wires: %s, %.2f pF (%+.1f %%, %+.1f %%)", n.spread_cage_wires.value_or(0),
                     length_text(n.spread_strap_in, unit).c_str(), n.spread_capacitance_pf,
                     n.strap_spread_percent, n.capacitance_spread_percent);
}

std::string tower_base_source_text(const TowerReport& tower, LengthUnit unit) {
  if (!tower.base_from_nec) return "given";
  if (tower.radials == 0) return "NEC-2, over " + tower.ground;
  return format_text("NEC-2, %d radials of %s over %s", tower.radials,
                     length_text(tower.radial_length_in, unit).c_str(), tower.ground.c_str());
}

std::string tower_misfit_text(const TowerRequest& tower, double frequency_mhz, Impedance base,
                              const EngineDesign& design, LengthUnit unit) {
  if (design.matched() && design.report.length_inches <= tower.height_in) return {};
  const std::string height = length_text(tower.height_in, unit);
  const double wavelengths = tower.height_in / wavelength_in(frequency_mhz);
  std::string text = format_text(
      "the %s tower is %.3f wavelengths at %s MHz, too short for a shunt feed by a gamma wire "
      "alone: ",
      height.c_str(), wavelengths, shortest(frequency_mhz).c_str());
  const std::string z = format_text("%.2f %+.2fj ohms", base.real(), base.imag());
  if (design.matched()) {
    text += "its base impedance of " + z + " needs the strap at " +
            length_text(design.report.length_inches, unit) + ", above the top";
  } else {
    text += format_text(
        "no gamma wire of this spacing matches its base impedance of %s (it reaches at most "
        "%.2f ohms)",
        z.c_str(), static_cast<double>(design.outcome.largest_feed_impedance));
  }
  // The remedy that moves the strap down: a wider spacing barely does, and
  // the omega is no shunt feed's.
  text +=
      "; top loading (a beam or a top hat) to raise its electrical height towards a quarter "
      "wave would help";
  return text;
}

std::string kind_refusal(const TowerRequest&, const AnalysisRequest& q) {
  if (q.nec) return "a shunt-fed tower is its own element to NEC-2: not both";
  return {};
}

nec::TowerModel tower_model(const AnalysisRequest& q, const TowerRequest& tower) {
  nec::TowerModel t{tower.height_in,        q.element_diameter_in(), tower.radials,
                    tower.radial_length_in, q.frequency_mhz,         tower.ground};
  return t;
}

Stage<OwnElement> tower_base(const AnalysisRequest& q, const TowerRequest& tower,
                             const nec::NecRunner& runner) {
  nec::TowerModel model = tower_model(q, tower);
  const int share = nec::tower_base_share(model);
  const double per_wavelength = model.segments_per_wavelength;
  // The check of halved segments waits on nothing: it runs beside the base.
  nec::TowerModel finer = model;
  finer.segments_per_wavelength *= 2.0;
  if (const nec::NecOutcome<std::string> deck = nec::tower_base_deck(finer); deck.ok()) {
    nec::run_ahead(runner, {deck.value()});
  }
  Impedance z[2];
  for (Impedance& at : z) {
    const nec::NecOutcome<std::string> deck = nec::tower_base_deck(model);
    if (!deck.ok()) return failure_of(deck.error());
    const nec::NecOutcome<std::vector<nec::NecPoint>> points = nec::run_deck(runner, deck.value());
    if (!points.ok()) return failure_of(points.error());
    at = points.value().front().input / double(share);
    model.segments_per_wavelength *= 2.0;
  }
  if (!(z[0].real() > 0.0 && std::isfinite(z[0].real()) && std::isfinite(z[0].imag()))) {
    return failure_of(nec::nec_error(
        nec::NecErrorKind::NoImpedance,
        format_text("NEC-2 gives the tower %s ohms at %s MHz, which no gamma wire takes",
                    impedance_cell(z[0]).c_str(), shortest(q.frequency_mhz).c_str())));
  }
  OwnElement b{z[0], z[1], {}};
  const double spread = tower_base_spread_percent(z[0], z[1]);
  if (!(spread <= TOWER_BASE_SETTLED_PERCENT)) {
    b.unsettled = format_text(
        "NEC-2's base impedance of the tower %s does not settle with its segments: %s ohms at "
        "%g segments a wavelength, %s ohms at %g, %.0f %% apart; the design is no closer%s",
        nec::tower_ground_text(model).c_str(), impedance_cell(z[0]).c_str(), per_wavelength,
        impedance_cell(z[1]).c_str(), 2.0 * per_wavelength, spread,
        tower.radials == 0 ? " (it rests on the ground's loss at the foot: give --radials)" : "");
  }
  return b;
}

Stage<std::optional<OwnElement>> kind_element(const TowerRequest& tower, const AnalysisRequest& q,
                                              const AnalysisTools& tools) {
  if (q.impedance) return std::optional<OwnElement>();
  Stage<OwnElement> base = tower_base(q, tower, tools.nec);
  if (!base.ok()) return base.failure();
  return std::optional<OwnElement>(std::move(base.value()));
}

namespace {

// Where NEC-2's tower is too short for its strap: the least height, in
// steps of TALLER_STEP of its own up to half as tall again, at which
// NEC-2's model of it, over the same ground, is matched by this gamma
// wire with the strap below the top, the heights run side by side;
// empty where none is.
std::string taller_tower_text(const AnalysisRequest& q, const TowerRequest& tower,
                              const nec::NecRunner& runner) {
  constexpr double TALLER_STEP = 0.01;
  constexpr int STEPS = 50;
  TowerRequest taller = tower;
  std::vector<std::string> decks;
  for (int i = 1; i <= STEPS; ++i) {
    taller.height_in = tower.height_in * (1.0 + TALLER_STEP * i);
    const nec::NecOutcome<std::string> deck = nec::tower_base_deck(tower_model(q, taller));
    decks.push_back(deck.ok() ? deck.value() : std::string());
  }
  const auto runs = nec::run_decks(runner, decks);
  const double share = nec::tower_base_share(tower_model(q, tower));
  for (int i = 1; i <= STEPS; ++i) {
    taller.height_in = tower.height_in * (1.0 + TALLER_STEP * i);
    const auto& run = runs[static_cast<std::size_t>(i - 1)];
    if (decks[static_cast<std::size_t>(i - 1)].empty() || !run.ok() || run.value().empty()) {
      continue;
    }
    const Impedance z = run.value().front().input / share;
    if (const double strap = matched_rod_within(q, z, taller.height_in); strap > 0.0) {
      return format_text(
          "; so would a taller tower: NEC-2's model of one %s high over the same ground (%s "
          "taller, to within %s) is matched with the strap at %s",
          length_text(taller.height_in, q.unit).c_str(),
          length_text(taller.height_in - tower.height_in, q.unit).c_str(),
          length_text(TALLER_STEP * tower.height_in, q.unit).c_str(),
          length_text(strap, q.unit).c_str());
    }
  }
  return {};
}

}  // namespace

std::optional<AnalysisFailure> kind_design_misfit(const TowerRequest& tower,
                                                  const AnalysisRequest& q, Impedance antenna,
                                                  const EngineDesign& design,
                                                  const std::optional<OwnElement>& element,
                                                  const AnalysisTools& tools) {
  std::optional<AnalysisFailure> misfit = tower_misfit(q, tower, antenna, design);
  if (misfit && element && !(q.rod_length_in && *q.rod_length_in > tower.height_in)) {
    misfit->message += taller_tower_text(q, tower, tools.nec);
  }
  return misfit;
}

std::optional<AnalysisFailure> kind_finish(const TowerRequest& tower, const AnalysisRequest& q,
                                           const EngineDesign& design,
                                           const std::optional<OwnElement>& element,
                                           TuneReport& report, const AnalysisTools& tools) {
  Stage<TowerReport> part =
      tower_analysis(q, tower, design, report.design_antenna.impedance, element,
                     report.as_built.built.capacitance_pf, tools.nec, tools.refine_progress);
  if (!part.ok()) return part.failure();
  report.match = std::move(part.value());
  return std::nullopt;
}

std::string kind_refinement_miss(const TowerReport& tower) {
  return tower.refined ? tower.refined->miss : std::string();
}

std::string kind_deck(const TowerReport& tower) {
  return tower.deck;
}

std::optional<AnalysisFailure> tower_misfit(const AnalysisRequest& q, const TowerRequest& tower,
                                            Impedance base, const EngineDesign& design) {
  if (q.rod_length_in && q.capacitance_pf && *q.rod_length_in <= tower.height_in) {
    return std::nullopt;
  }
  const std::string misfit = tower_misfit_text(tower, q.frequency_mhz, base, design, q.unit);
  if (!misfit.empty()) return refusal_of(misfit);
  if (q.rod_length_in && *q.rod_length_in > tower.height_in) {
    return refusal_of("--rod-length " + length_text(*q.rod_length_in, q.unit) +
                      " puts the strap above the top of the " +
                      length_text(tower.height_in, q.unit) + " tower");
  }
  return std::nullopt;
}

namespace {

// The strap and capacitor NEC-2 says match, from the model's strap, with
// the model's error against them and the capacitor's duty at the power.
nec::TowerRefineOptions refine_options(const AnalysisRequest& q, const EngineDesign& design,
                                       const nec::ShuntFeed& feed,
                                       const std::function<void(int, int)>& progress) {
  nec::TowerRefineOptions options;
  options.line_impedance = q.line_impedance;
  options.start_strap_in = design.matched() ? designed_match(design).rod_length_in : feed.strap_in;
  options.progress = progress;
  options.unit = q.unit;
  return options;
}

Stage<TowerRefined> tower_refined(const AnalysisRequest& q, const TowerRequest& tower,
                                  const EngineDesign& design, const nec::ShuntFeed& feed,
                                  const nec::NecRunner& runner,
                                  const std::function<void(int, int)>& progress) {
  const nec::TowerRefineOptions options = refine_options(q, design, feed, progress);
  const nec::NecOutcome<nec::TowerRefinement> refinement =
      nec::refine_tower(runner, tower_model(q, tower), feed, options);
  if (!refinement.ok()) return failure_of(refinement.error());
  const nec::TowerRefinement& n = refinement.value();
  TowerRefined r;
  r.strap_height_in = n.strap_in;
  r.capacitance_pf = n.capacitance_pf;
  r.input = n.check.nec.input;
  r.swr = n.check.mismatch.swr;
  r.runs = n.runs;
  r.most_runs = nec::MAX_TOWER_REFINE_RUNS;
  r.miss = n.miss;
  if (n.spread) {
    r.spread_cage_wires = n.spread->cage_wires;
    r.spread_strap_in = n.spread->strap_in;
    r.spread_capacitance_pf = n.spread->capacitance_pf;
    r.strap_spread_percent = 100.0 * (n.spread->strap_in - n.strap_in) / n.strap_in;
    r.capacitance_spread_percent =
        100.0 * (n.spread->capacitance_pf - n.capacitance_pf) / n.capacitance_pf;
  }
  if (design.matched()) {
    r.model = designed_match(design);
    r.strap_error_in = r.model->rod_length_in - n.strap_in;
    r.capacitance_error_pf = r.model->capacitance_pf - n.capacitance_pf;
    r.strap_error_percent = 100.0 * r.strap_error_in / n.strap_in;
    r.capacitance_error_percent = 100.0 * r.capacitance_error_pf / n.capacitance_pf;
  }
  ModelPoint point;
  point.input = r.input;
  point.capacitor_reactance = capacitor_reactance(q.frequency_mhz, n.capacitance_pf);
  const CapacitorDuty duty = capacitor_duty(point, q.power_w);
  r.capacitor_current_a = duty.current_a;
  r.capacitor_voltage_v = duty.voltage_v;
  r.capacitor_voltage_peak_v = duty.voltage_peak_v;
  r.above_air_variable = duty.voltage_peak_v > AIR_VARIABLE_PEAK_V;
  return r;
}

}  // namespace

Stage<TowerReport> tower_analysis(const AnalysisRequest& q, const TowerRequest& tower,
                                  const EngineDesign& design, Impedance base,
                                  const std::optional<OwnElement>& nec_base, double capacitance_pf,
                                  const nec::NecRunner& runner,
                                  const std::function<void(int, int)>& progress) {
  const nec::TowerModel model = tower_model(q, tower);
  TowerReport t;
  t.height_in = tower.height_in;
  t.height_wavelengths = t.height_in / wavelength_in(q.frequency_mhz);
  t.base = base;
  t.base_from_nec = nec_base.has_value();
  if (nec_base) {
    t.base_finer = nec_base->finer;
    t.base_spread_percent = tower_base_spread_percent(nec_base->base, nec_base->finer);
    t.base_settled = nec_base->unsettled.empty();
  }
  t.radials = tower.radials;
  t.radial_length_in = tower.radial_length_in;
  t.ground = nec::tower_ground_name(model);
  t.strap_height_in = q.rod_length_in.value_or(designed_match(design).rod_length_in);
  t.strap_fraction = t.strap_height_in / t.height_in;
  t.strap_percent = 100.0 * t.strap_fraction;
  const nec::ShuntFeed feed{q.rod_diameter_in(), q.spacing_in(), t.strap_height_in, capacitance_pf};
  // The refinement's first round waits on nothing of the check's: it runs
  // beside it.
  if (tower.refine && tower.verify) {
    nec::run_ahead(runner,
                   nec::tower_first_decks(model, feed, refine_options(q, design, feed, progress)));
  }
  if (tower.verify || tower.deck) {
    const nec::NecOutcome<std::string> deck = nec::shunt_fed_deck(model, feed);
    if (!deck.ok()) return failure_of(deck.error());
    if (tower.deck) t.deck = deck.value();
    if (tower.verify) {
      const nec::NecOutcome<std::vector<nec::NecPoint>> points =
          nec::run_deck(runner, deck.value());
      if (!points.ok()) return failure_of(points.error());
      t.nec_input = points.value().front().input;
      t.nec_swr = mismatch_against(*t.nec_input, q.line_impedance).swr;
    }
  }
  if (tower.refine) {
    Stage<TowerRefined> refined = tower_refined(q, tower, design, feed, runner, progress);
    if (!refined.ok()) return refined.failure();
    t.refined = std::move(refined.value());
  }
  return t;
}

}  // namespace gamma_match::tune
