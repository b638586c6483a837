#include "gamma_match/tune/analysis/nec_study.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <variant>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/nec/nec_base_deck.h"
#include "gamma_match/tune/nec/nec_limits.h"
#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/nec/nec_sound_run.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune::nec {

namespace {

NecError refused(std::string message) {
  return nec_error(NecErrorKind::DeckRefused, std::move(message));
}

NecError wrong_count(std::size_t got, std::size_t asked) {
  return nec_error(NecErrorKind::NoImpedance,
                   format_text("nec2c's output holds %zu of the %zu frequencies asked for; run the "
                               "deck (--nec-deck) by hand to see why",
                               got, asked));
}

std::string ground_text(const NecElement& e) {
  const std::optional<Ground>& g = e.request.ground;
  std::string text;
  if (!e.base_path.empty() && e.height_in > 0.0) {
    text = "raised " + given_length_text(e.height_in, e.unit) + ", ";
  } else if (e.base_path.empty() && !e.free_space) {
    text = "at " + given_length_text(e.height_in, e.unit) + " ";
  }
  if (!g) return text + (e.free_space ? "in free space" : "over the deck's ground");
  text += g->kind == GroundKind::Free ? "in free space" : "over " + ground_description(*g);
  if (e.replaces_deck_ground) text += ", in place of the deck's ground card";
  return text;
}

}  // namespace

std::string element_description(const NecElement& e) {
  const std::optional<double>& strap = e.request.gamma.strap_diameter;
  std::string strapped =
      strap ? "; the strap " + given_length_text(*strap, e.unit) + " in diameter" : "";
  if (e.request.gamma.at_rod_ends) strapped += "; the capacitors at the rods' inner ends";
  if (const std::optional<double>& tube = e.request.gamma.capacitor_inside) {
    strapped += "; the capacitor inside the rod, its tube " + given_length_text(*tube, e.unit) +
                " from the feed end";
    if (const std::optional<double>& outside = e.request.gamma.tube_diameter) {
      strapped += ", modelled as itself, " + given_length_text(*outside, e.unit) + " outside";
    }
  }
  if (!e.base_path.empty()) {
    return format_text("wire %d of %s, %s", e.request.driven_tag, displayable(e.base_path).c_str(),
                       ground_text(e).c_str()) +
           strapped;
  }
  const ElementLine& l = e.request.element;
  const double length = std::hypot(l.to[0] - l.from[0], l.to[1] - l.from[1], l.to[2] - l.from[2]);
  if (!l.taper.empty()) {
    std::string tubes;
    for (const TubeSection& tube : l.taper) {
      tubes += format_text("%s%s x %s", tubes.empty() ? "" : ", ",
                           given_length_text(tube.length, e.unit).c_str(),
                           given_length_text(tube.diameter, e.unit).c_str());
    }
    return format_text("tapered element %s long, its tubes from the centre out %s, %s, %s",
                       given_length_text(length, e.unit).c_str(), tubes.c_str(),
                       e.request.shape->element_fed, ground_text(e).c_str()) +
           strapped;
  }
  return format_text("straight element %s long, %s in diameter, %s, %s",
                     given_length_text(length, e.unit).c_str(),
                     given_length_text(l.diameter, e.unit).c_str(), e.request.shape->element_fed,
                     ground_text(e).c_str()) +
         strapped;
}

NecOutcome<std::string> read_deck_file(const std::string& path) {
  return read_base_deck_text(path);
}

NecOutcome<NecElement> element_of(const AnalysisRequest& q) {
  const NecRequest& n = *q.nec;
  NecElement e;
  if (!n.base_deck_name.empty()) {
    const NecOutcome<BaseDeck> base = parse_base_deck(n.base_deck_text, n.driven_tag);
    if (!base.ok()) return refused(visible_bytes(n.base_deck_name) + ": " + base.error().message);
    e.request = base_deck_request(base.value());
    e.base_path = n.base_deck_name;
    e.height_in = n.height_in.value_or(0.0);
    if (n.height_in) raise(e.request, *n.height_in);
    e.request.ground = n.ground;
    e.replaces_deck_ground = n.ground && base.value().has_ground;
  } else {
    e.height_in = n.height_in.value_or(0.0);
    e.request.element =
        n.element_taper_in.empty()
            ? free_element(*n.element_length_in, q.element_diameter_in(), e.height_in)
            : tapered_element(n.element_taper_in, e.height_in);
    e.request.ground = n.ground ? n.ground : n.height_in ? ground_named("average") : std::nullopt;
  }
  e.free_space = !over_ground(e.request);
  e.request.gamma.rod_diameter = q.rod_diameter_in();
  e.request.gamma.spacing = q.spacing_in();
  e.request.gamma.strap_diameter = n.strap_diameter_in;
  e.request.gamma.tube_diameter = n.tube_outside_in;
  e.request.shape =
      std::visit([](const auto& kind) { return kind_nec_feed(kind); }, q.match).deck_shape;
  e.request.gamma.at_rod_ends = n.capacitors_at_rod_ends;
  e.unit = q.unit;
  e.request.unit = q.unit;
  if (auto error = segment_limit_fault(e.request, q.frequency_mhz, n.refine)) return *error;
  return e;
}

NecOutcome<NecElement> equivalent_of(const NecElement& tapered) {
  const ElementLine& l = tapered.request.element;
  const std::optional<UniformElement> u = equivalent_element(l.taper.to_vector());
  if (!u) {
    return refused(
        "the tapered element has no uniform equivalent: its tubes show no resonance "
        "within a half wave");
  }
  NecElement e = tapered;
  e.request.element = free_element(u->length, u->diameter, l.from[2]);
  return e;
}

FrequencyPlan plan_of(const std::vector<double>& grid) {
  FrequencyPlan plan;
  plan.start_mhz = grid.front();
  plan.count = static_cast<int>(grid.size());
  plan.step_mhz = grid.size() > 1 ? (grid.back() - grid.front()) / (grid.size() - 1) : 0.0;
  return plan;
}

namespace {

// The bare element at the design frequency and, for a sweep, across it.
std::vector<DeckRequest> bare_requests(const NecElement& element, double frequency_mhz,
                                       const std::vector<double>& grid) {
  std::vector<FrequencyPlan> plans{{frequency_mhz, 0.0, 1}};
  if (!grid.empty()) plans.push_back(plan_of(grid));
  std::vector<DeckRequest> requests;
  for (const FrequencyPlan& plan : plans) {
    DeckRequest r = element.request;
    r.frequencies = plan;
    requests.push_back(r);
  }
  return requests;
}

NecOutcome<NecDeck> bare_deck(const DeckRequest& r) {
  return build_element_deck(r, gamma_segment_length(r));
}

}  // namespace

std::vector<std::string> bare_element_decks(const NecElement& element, double frequency_mhz,
                                            const std::vector<double>& grid) {
  return sound_decks(bare_requests(element, frequency_mhz, grid), bare_deck);
}

NecOutcome<BareElement> bare_element(const NecRunner& runner, const NecElement& element,
                                     double frequency_mhz, const std::vector<double>& grid) {
  const std::vector<DeckRequest> requests = bare_requests(element, frequency_mhz, grid);
  const NecOutcome<SoundRuns> sound = run_sound(runner, requests, bare_deck);
  if (!sound.ok()) return sound.error();
  const std::vector<std::vector<NecPoint>>& runs = sound.value().points;
  BareElement bare;
  bare.kernel = sound.value().kernel;
  bare.design = runs[0].front();
  if (!grid.empty()) {
    const std::vector<NecPoint>& band = runs[1];
    if (band.size() != grid.size()) return wrong_count(band.size(), grid.size());
    // The grid's own frequencies: NEC prints its frequencies to five figures.
    for (std::size_t i = 0; i < grid.size(); ++i) bare.band.push_back({grid[i], band[i].input});
    // And the design frequency's own run, so that the table gives it exactly.
    const auto at =
        std::lower_bound(bare.band.begin(), bare.band.end(), frequency_mhz,
                         [](const AntennaPoint& p, double f) { return p.frequency_mhz < f; });
    if (at == bare.band.end() || at->frequency_mhz != frequency_mhz) {
      bare.band.insert(at, {frequency_mhz, bare.design.input});
    }
  }
  return bare;
}

DeckRequest built_request(const NecElement& element, const BuiltMatch& built,
                          const FrequencyPlan& frequencies) {
  DeckRequest r = element.request;
  r.gamma.rod_length = built.rod_length_in;
  r.gamma.capacitance_pf = built.capacitance_pf;
  r.frequencies = frequencies;
  return r;
}

std::optional<ModelError> model_error(const Refinement& r, const ModelSide& model) {
  if (!model.designed || !r.miss.empty()) return std::nullopt;
  const RefinedMatch& answer = r.corrected ? *r.corrected : r.raw;
  const auto percent = [](double m, double a) { return 100.0 * (m - a) / a; };
  return ModelError{r.corrected.has_value(),
                    percent(model.designed->rod_length_in, answer.rod_length),
                    percent(model.designed->capacitance_pf, answer.capacitance_pf)};
}

std::optional<OmegaModelError> omega_model_error(const OmegaRefinement& r, const ModelSide& model) {
  if (!model.omega_designed || !model.omega_designed->fits()) return std::nullopt;
  OmegaModelError e;
  e.series_pf = model.omega_designed->series_pf - r.capacitors.series_pf;
  e.shunt_pf = model.omega_designed->shunt_pf - r.capacitors.shunt_pf;
  e.series_percent = 100.0 * e.series_pf / r.capacitors.series_pf;
  e.shunt_percent = 100.0 * e.shunt_pf / r.capacitors.shunt_pf;
  return e;
}

std::optional<NecDoubt> nec_doubt(const Refinement& r, const ModelSide& model) {
  if (!r.miss.empty() || !kernel_worth_telling(r.kernel)) return std::nullopt;
  NecDoubt d;
  d.kernel = r.kernel;
  d.against_corrected = r.corrected.has_value();
  const RefinedMatch& answer = r.corrected ? *r.corrected : r.raw;
  d.nec = {answer.rod_length, answer.capacitance_pf};
  d.model = model.designed;
  const auto percent = [](double a, double b) { return 100.0 * (a - b) / b; };
  if (d.model) {
    d.rod_percent = percent(d.model->rod_length_in, d.nec.rod_length_in);
    d.capacitance_percent = percent(d.model->capacitance_pf, d.nec.capacitance_pf);
  }
  if (r.convergence) {
    const VariantAnswer& c = *r.convergence;
    const double rod = d.against_corrected ? c.corrected_rod_length : c.rod_length;
    const double pf = d.against_corrected ? c.corrected_capacitance_pf : c.capacitance_pf;
    d.convergence_rod_percent = percent(rod, d.nec.rod_length_in);
    d.convergence_capacitance_percent = percent(pf, d.nec.capacitance_pf);
  }
  // The plain kernel holds from EXTENDED_KERNEL_RATIO radii; the extended
  // one, where its solutions are sound, from REFUSED_SEGMENT_RATIO.
  d.kernel_holds = r.kernel.extended || r.kernel.segment_ratio >= EXTENDED_KERNEL_RATIO;
  d.holds = d.kernel_holds && std::abs(d.convergence_rod_percent) <= MAX_CONVERGENCE_ROD_PERCENT &&
            std::abs(d.convergence_capacitance_percent) <= MAX_CONVERGENCE_CAPACITANCE_PERCENT;
  d.low = d.high = d.nec;
  if (d.holds) {
    const double rod = std::abs(d.convergence_rod_percent) / 100.0 * d.nec.rod_length_in;
    const double pf = std::abs(d.convergence_capacitance_percent) / 100.0 * d.nec.capacitance_pf;
    d.low = {d.nec.rod_length_in - rod, d.nec.capacitance_pf - pf};
    d.high = {d.nec.rod_length_in + rod, d.nec.capacitance_pf + pf};
  } else if (d.model) {
    const double rod = std::abs(d.model->rod_length_in - d.nec.rod_length_in);
    const double pf = std::abs(d.model->capacitance_pf - d.nec.capacitance_pf);
    d.low = {std::min(d.model->rod_length_in, d.nec.rod_length_in) - rod,
             std::min(d.model->capacitance_pf, d.nec.capacitance_pf) - pf};
    d.high = {std::max(d.model->rod_length_in, d.nec.rod_length_in) + rod,
              std::max(d.model->capacitance_pf, d.nec.capacitance_pf) + pf};
  }
  return d;
}

NecOutcome<NecStudy> study_match(const NecRunner& runner, const NecElement& element,
                                 const NecPoint& bare, double frequency_mhz, double line_impedance,
                                 const StudyRequest& request) {
  NecStudy study;
  study.bare = bare;
  study.built = request.built;
  std::vector<FrequencyPlan> plans;
  if (request.verify) plans.push_back({frequency_mhz, 0.0, 1});
  if (!request.grid.empty()) plans.push_back(plan_of(request.grid));
  std::vector<DeckRequest> requests;
  const bool designed = request.model_rod && *request.model_rod == request.built.rod_length_in;
  for (const FrequencyPlan& plan : plans) {
    DeckRequest r = built_request(element, request.built, plan);
    r.rod_name = designed ? "the designed rod" : "the rod as built";
    requests.push_back(r);
  }
  // The refinement's first round waits on nothing of the check's: it runs
  // beside it.
  if (request.refine && !element.request.gamma.shunt_pf && !requests.empty()) {
    RefineOptions first;
    first.line_impedance = line_impedance;
    first.start_length = request.model_rod;
    run_ahead(runner, refine_first_decks(
                          built_request(element, request.built, {frequency_mhz, 0.0, 1}), first));
  }
  std::vector<std::vector<NecPoint>> runs;
  if (!requests.empty()) {
    NecOutcome<SoundRuns> sound = run_sound(runner, requests, build_match_deck);
    if (!sound.ok()) return sound.error();
    runs = std::move(sound.value().points);
    study.check_kernel = sound.value().kernel;
  }
  std::size_t next = 0;
  if (request.verify) {
    study.verified = check_point(runs[next++].front(), line_impedance, element.free_space);
  }
  if (!request.grid.empty()) {
    const std::vector<NecPoint>& band = runs[next];
    if (band.size() != request.grid.size()) return wrong_count(band.size(), request.grid.size());
    for (std::size_t i = 0; i < band.size(); ++i) {
      NecPoint p = band[i];
      p.frequency_mhz = request.grid[i];
      study.band.push_back(check_point(p, line_impedance, element.free_space));
    }
  }
  if (request.refine && element.request.gamma.shunt_pf) {
    RefineOptions options;
    options.line_impedance = line_impedance;
    options.progress = request.progress;
    const NecOutcome<OmegaRefinement> refined = refine_omega(
        runner, built_request(element, request.built, {frequency_mhz, 0.0, 1}), options);
    if (!refined.ok()) return refined.error();
    study.omega_refined = refined.value();
  } else if (request.refine) {
    RefineOptions options;
    options.line_impedance = line_impedance;
    options.start_length = request.model_rod;
    // Each round's runs after the rounds before it.
    int earlier = 0;
    if (request.progress) {
      options.progress = [&earlier, &request](int done, int most) {
        request.progress(earlier + done, earlier + most);
      };
    }
    DeckRequest deck = built_request(element, request.built, {frequency_mhz, 0.0, 1});
    const std::optional<double>& per_pf = request.tube_in_per_pf;
    const bool inside = deck.gamma.capacitor_inside && per_pf;
    std::optional<RefinedTube> tube;
    for (int round = 1;; ++round) {
      const NecOutcome<Refinement> refined = refine_match(runner, deck, options);
      if (!refined.ok()) return refined.error();
      const int runs = refined.value().runs;
      study.refined = refined.value();
      study.refined->runs += earlier;
      study.refined->miss = refinement_miss(*study.refined, line_impedance);
      earlier += runs;
      if (!inside) break;
      const Refinement& r = *study.refined;
      tube = RefinedTube{*deck.gamma.capacitor_inside, request.tube_given, round,
                         r.raw.capacitance_pf * *per_pf, std::nullopt};
      if (r.corrected) tube->corrected_inside_in = r.corrected->capacitance_pf * *per_pf;
      const double needed = tube->answer_inside_in();
      if (request.tube_given || round == MAX_TUBE_ROUNDS || !r.miss.empty() ||
          std::abs(needed - tube->length_in) <= TUBE_SETTLED * tube->length_in) {
        break;
      }
      // Again at the tube this answer needs, from this answer's rod.
      deck.gamma.capacitor_inside = needed;
      options.start_length = r.corrected ? r.corrected->rod_length : r.raw.rod_length;
    }
    study.refined_tube = tube;
  }
  return study;
}

std::string study_miss(const NecStudy& study) {
  if (study.refined) return study.refined->miss;
  if (study.omega_refined) return study.omega_refined->miss;
  return {};
}

}  // namespace gamma_match::tune::nec
