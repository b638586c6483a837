#include "gamma_match/tune/nec/tower_refine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_length_search.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

// A length held in inches, in the unit of the messages.
std::string length_in(double length, LengthUnit unit) {
  return length_text(length, unit);
}

// One run of the feed: its strap, its capacitor (none: shorted through) and
// the segments held.
struct StrapRun {
  double strap_in = 0.0;
  std::optional<double> capacitance_pf;
  StrapSegments segments{};  // zero: from the strap height
};

NecOutcome<std::string> strap_deck(const TowerModel& tower, const ShuntFeed& given,
                                   const StrapRun& r) {
  ShuntFeed feed = given;
  feed.strap_in = r.strap_in;
  feed.capacitance_pf = r.capacitance_pf.value_or(0.0);
  feed.segments_to_strap = r.segments.to_strap;
  feed.segments_above_strap = r.segments.above_strap;
  return shunt_fed_deck(tower, feed);
}

// The runs of one refinement: the samples of the tower's own segments at
// each strap (the bracket), and those of the segments held from the first
// estimate on, each sorted by strap height.
class StrapSearch {
 public:
  StrapSearch(const NecRunner& runner, const TowerModel& tower, const ShuntFeed& feed,
              const TowerRefineOptions& options)
      : runner_(runner), tower_(tower), feed_(feed), options_(options) {}

  // The runs side by side, their samples kept; of `other`, another model
  // of the tower, when given, and no samples.
  NecOutcome<std::vector<NecPoint>> run(const std::vector<StrapRun>& runs,
                                        const TowerModel* other = nullptr) {
    std::vector<std::string> decks;
    for (const StrapRun& r : runs) {
      const NecOutcome<std::string> deck = deck_of(r, other ? *other : tower_);
      if (!deck.ok()) return deck.error();
      decks.push_back(deck.value());
    }
    auto done = [this] {
      ++runs_;
      if (options_.progress) options_.progress(runs_, std::max(runs_, MAX_TOWER_REFINE_RUNS));
    };
    // Over ground no average gain test is formed; a negative input
    // resistance is still no solution of the shunt feed.
    std::vector<NecPoint> points;
    for (auto& outcome : run_decks(runner_, decks, done)) {
      if (!outcome.ok()) return outcome.error();
      points.push_back(outcome.value().front());
      if (const std::string fault = unsound_solution(points.back(), false); !fault.empty()) {
        return nec_error(NecErrorKind::DeckRefused,
                         "NEC-2 gives no sound solution of the shunt feed: " + fault +
                             "; try another spacing or a thinner gamma wire");
      }
    }
    for (std::size_t i = 0; i < runs.size() && !other; ++i) {
      const StrapRun& r = runs[i];
      const double capacitor =
          r.capacitance_pf ? capacitor_reactance(tower_.frequency_mhz, *r.capacitance_pf) : 0.0;
      Sample s;
      s.length = r.strap_in;
      s.resistance = points[i].input.real();
      s.reactance = points[i].input.imag() - capacitor;
      s.average_gain = points[i].average_gain;
      std::vector<Sample>& into = r.segments.to_strap == 0 ? natural_ : held_;
      into.insert(std::lower_bound(into.begin(), into.end(), s.length,
                                   [](const Sample& a, double l) { return a.length < l; }),
                  s);
    }
    return points;
  }

  NecOutcome<std::string> deck_of(const StrapRun& r, const TowerModel& tower) const {
    return strap_deck(tower, feed_, r);
  }

  // Starts the run of `other` at `r` beside the rounds, in case the
  // search ends there: it is then taken, not run again.
  void speculate(const StrapRun& r, const TowerModel& other) const {
    if (const NecOutcome<std::string> deck = deck_of(r, other); deck.ok()) {
      run_ahead(runner_, {deck.value()});
    }
  }

  const std::vector<Sample>& natural() const { return natural_; }
  const std::vector<Sample>& held() const { return held_; }
  int runs() const { return runs_; }

 private:
  const NecRunner& runner_;
  const TowerModel& tower_;
  const ShuntFeed& feed_;
  const TowerRefineOptions& options_;
  std::vector<Sample> natural_;
  std::vector<Sample> held_;
  int runs_ = 0;
};

NecError no_crossing(const std::vector<Sample>& samples, const Range& range, LengthUnit unit) {
  double peak = 0.0;
  for (const Sample& s : samples) peak = std::max(peak, s.resistance);
  return nec_error(NecErrorKind::NoMatch,
                   format_text("NEC-2's input resistance of the shunt feed does not reach %.4g "
                               "ohms for any strap from %s to %s (the highest seen is %.4g ohms): "
                               "no match by this gamma wire; try a wider --spacing or a thinner "
                               "wire",
                               range.line, length_in(range.low, unit).c_str(),
                               length_in(range.high, unit).c_str(), peak));
}

NecError too_high_at_once(const Sample& lowest, const Range& range, LengthUnit unit) {
  return nec_error(
      NecErrorKind::NoMatch,
      format_text("NEC-2's input resistance of the shunt feed is %.4g ohms, above "
                  "%.4g, already with the strap at %s: no match by this gamma "
                  "wire; try a closer --spacing or a thicker wire",
                  lowest.resistance, range.line, length_in(lowest.length, unit).c_str()));
}

NecOutcome<NextCrossing> crossing_of(const std::vector<Sample>& samples, const Range& range,
                                     LengthUnit unit) {
  const NextCrossing next = next_crossing(samples, Target::Raw, range);
  if (next.miss == CrossingMiss::NeverReached) return no_crossing(samples, range, unit);
  if (next.miss == CrossingMiss::AboveAtShortest)
    return too_high_at_once(samples.front(), range, unit);
  return next;
}

NecOutcome<Estimate> estimate_from(const std::vector<Sample>& samples, const Range& range,
                                   LengthUnit unit) {
  const NecOutcome<NextCrossing> next = crossing_of(samples, range, unit);
  if (!next.ok()) return next.error();
  return next.value().estimate;
}

// The estimate on the held segments: from their own samples once there are
// two; from one, a Newton step on the slopes of the bracket's samples.
NecOutcome<Estimate> held_estimate(const StrapSearch& search, const Range& range, LengthUnit unit) {
  const std::vector<Sample>& held = search.held();
  if (held.size() >= 2) return estimate_from(held, range, unit);
  NecOutcome<Estimate> e = estimate_from(search.natural(), range, unit);
  if (!e.ok() || held.empty()) return e;
  const Sample& h = held.front();
  Estimate& x = e.value();
  x.length = std::clamp(h.length - mismatch_of(h, Target::Raw, range.line) / x.slope, range.low,
                        range.high);
  x.reactance = h.reactance + x.reactance_slope * (x.length - h.length);
  return e;
}

std::string miss_of(const TowerRefinement& r, double line_impedance, LengthUnit unit) {
  const std::string line = shortest(line_impedance);
  if (!r.closed) {
    return format_text(
        "the NEC-2 refinement spent its %d runs before the strap settled on a match to %s ohms: "
        "no answer; try another --spacing or a thicker gamma wire",
        r.runs, line.c_str());
  }
  if (!(r.check.mismatch.swr <= MAX_VERIFIED_SWR)) {
    return format_text(
        "NEC-2's check of the refined strap (%s) and capacitor (%.2f pF) gives %.2f %+.2fj "
        "ohms, SWR %.2f on the %s ohm line, above %.1f: no answer; try another --spacing",
        length_in(r.strap_in, unit).c_str(), r.capacitance_pf, r.check.nec.input.real(),
        r.check.nec.input.imag(), r.check.mismatch.swr, line.c_str(), MAX_VERIFIED_SWR);
  }
  return {};
}

}  // namespace

namespace {

NecOutcome<Range> strap_range(const TowerModel& tower, const TowerRefineOptions& options) {
  const double wavelength = wavelength_in(tower.frequency_mhz);
  const double foot = tower.radials == 0 ? 0.0 : RADIAL_HEIGHT_IN;
  Range range;
  range.frequency_mhz = tower.frequency_mhz;
  range.line = options.line_impedance;
  range.low = foot + FEED_HEIGHT_IN + LOWEST_STRAP_WAVELENGTHS * wavelength;
  range.high = tower.height_in - wavelength / tower.segments_per_wavelength;
  range.tolerance = LENGTH_TOLERANCE_WAVELENGTHS * wavelength;
  if (!(range.low < range.high)) {
    return nec_error(NecErrorKind::DeckRefused,
                     "the tower is too short for the strap search: the strap would lie between " +
                         length_in(range.low, options.unit) + " and a segment below the top, " +
                         length_in(range.high, options.unit));
  }
  return range;
}

std::vector<StrapRun> bracket_of(const Range& range, const TowerRefineOptions& options) {
  std::vector<StrapRun> bracket;
  for (double l : first_lengths(range, options.start_strap_in)) bracket.push_back({l, {}, {}});
  return bracket;
}

}  // namespace

std::vector<std::string> tower_first_decks(const TowerModel& tower, const ShuntFeed& feed,
                                           const TowerRefineOptions& options) {
  const NecOutcome<Range> range = strap_range(tower, options);
  if (!range.ok()) return {};
  std::vector<std::string> decks;
  for (const StrapRun& r : bracket_of(range.value(), options)) {
    const NecOutcome<std::string> deck = strap_deck(tower, feed, r);
    if (!deck.ok()) return {};
    decks.push_back(deck.value());
  }
  return decks;
}

NecOutcome<TowerRefinement> refine_tower(const NecRunner& runner, const TowerModel& tower,
                                         const ShuntFeed& feed, const TowerRefineOptions& options) {
  const NecOutcome<Range> in = strap_range(tower, options);
  if (!in.ok()) return in.error();
  const Range& range = in.value();
  const double wavelength = wavelength_in(tower.frequency_mhz);

  // The answer is also run in a cage of twice the wires, whose departure
  // is the tower model's spread: one run of the budget.
  const int budget = MAX_TOWER_REFINE_RUNS - 1;
  TowerModel twice = tower;
  twice.cage_wires = 2 * tower.cage_wires;
  StrapSearch search(runner, tower, feed, options);
  const std::vector<StrapRun> bracket = bracket_of(range, options);
  if (auto b = search.run(bracket); !b.ok()) return b.error();
  // The model's strap can be far from NEC-2's: the bracket grows and
  // narrows, on the tower's own segments, by a run at each estimate until
  // it holds the crossing within a segment of a run; the segments there are
  // then held.
  const double segment = wavelength / tower.segments_per_wavelength;
  for (;;) {
    const NecOutcome<NextCrossing> next = crossing_of(search.natural(), range, options.unit);
    if (!next.ok()) return next.error();
    const double at = next.value().estimate.length;
    const bool near =
        std::any_of(search.natural().begin(), search.natural().end(),
                    [&](const Sample& s) { return std::abs(s.length - at) <= segment; });
    if ((next.value().bracketed && near) || search.runs() >= budget) break;
    if (auto b = search.run({{at, {}, {}}}); !b.ok()) return b.error();
  }

  // The capacitor phase: the segments held at the first estimate's strap.
  std::optional<StrapRun> last;
  NecPoint last_point;
  StrapSegments held{};
  bool closed = true;
  for (;;) {
    const NecOutcome<Estimate> next = last ? held_estimate(search, range, options.unit)
                                           : estimate_from(search.natural(), range, options.unit);
    if (!next.ok()) return next.error();
    const Estimate& e = next.value();
    const std::optional<double> pf =
        e.reactance > 0.0 ? std::optional(capacitor_for(range.frequency_mhz, e.reactance, 1))
                          : std::nullopt;
    if (last && std::abs(e.length - last->strap_in) <= range.tolerance && pf &&
        last->capacitance_pf && std::abs(*pf - *last->capacitance_pf) <= CAPACITOR_TOLERANCE_PF) {
      break;
    }
    if (last && search.runs() >= budget) {
      closed = false;
      break;
    }
    if (!last) {
      ShuntFeed at = feed;
      at.strap_in = e.length;
      held = strap_segments(tower, at);
    }
    const StrapRun run{e.length, pf, held};
    // The search may end at this run: the other cage's run there waits on
    // nothing else, and goes beside it on a core to spare.
    if (pf) search.speculate(run, twice);
    const NecOutcome<std::vector<NecPoint>> points = search.run({run});
    if (!points.ok()) return points.error();
    last = run;
    last_point = points.value().front();
  }

  const double reactance =
      last_point.input.imag() -
      (last->capacitance_pf ? capacitor_reactance(range.frequency_mhz, *last->capacitance_pf)
                            : 0.0);
  if (!(reactance > 0.0) || !last->capacitance_pf) {
    return nec_error(
        NecErrorKind::NoMatch,
        format_text("NEC-2's reactance of the shunt feed with the strap at %s is %.4g ohms, "
                    "capacitive: no series capacitor cancels it; a taller or top-loaded "
                    "tower would help",
                    length_in(last->strap_in, options.unit).c_str(), reactance));
  }
  TowerRefinement r;
  r.strap_in = last->strap_in;
  r.capacitance_pf = *last->capacitance_pf;
  {
    // The other cage's departure in resistance and reactance at the
    // answer, carried to its own strap on the slopes there.
    const NecOutcome<std::vector<NecPoint>> other = search.run({*last}, &twice);
    if (!other.ok()) return other.error();
    const NecPoint& far = other.value().front();
    // The slopes of the bracket's runs, a segment and more apart: those of
    // the last runs, a tolerance apart, would carry the solver's noise.
    const NecOutcome<Estimate> at = estimate_from(search.natural(), range, options.unit);
    if (!at.ok()) return at.error();
    const Estimate& e = at.value();
    // The raw mismatch is the log of the resistance over the line's.
    const double departure = std::log(far.input.real() / last_point.input.real());
    TowerSpread v;
    v.cage_wires = twice.cage_wires;
    const double step = e.slope != 0.0 ? -departure / e.slope : 0.0;
    v.strap_in = r.strap_in + step;
    const double x =
        reactance + (far.input.imag() - last_point.input.imag()) + e.reactance_slope * step;
    v.capacitance_pf = x > 0.0 ? capacitor_for(range.frequency_mhz, x, 1) : NAN;
    r.spread = v;
  }
  r.check = check_point(last_point, options.line_impedance, false);
  r.runs = search.runs();
  r.closed = closed;
  r.miss = miss_of(r, options.line_impedance, options.unit);
  return r;
}

}  // namespace gamma_match::tune::nec
