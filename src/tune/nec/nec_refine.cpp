#include "gamma_match/tune/nec/nec_refine.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_length_search.h"

namespace gamma_match::tune::nec {

namespace {

bool same(const FixedSegments& a, const FixedSegments& b) {
  return a.far_half == b.far_half && a.gamma_section == b.gamma_section &&
         a.beyond_strap == b.beyond_strap && a.tube == b.tube && a.past_tube == b.past_tube &&
         a.load == b.load;
}

// One nec2c run: the rod length, the modelling variant, the capacitor
// (none: shorted out, which leaves NEC's resistance as it is) and the
// element's segments where a target holds them.
struct Job {
  double length = 0.0;
  ModelVariant variant;
  std::optional<double> capacitance_pf;
  FixedSegments segments{};
};

// The solutions of the decks run so far in one refinement, by the deck's
// text: a search begun again with the plain kernel runs none twice. And
// what made the extended kernel's solutions none, once one was.
struct RunCache {
  std::vector<std::pair<std::string, std::vector<NecPoint>>> solved;
  std::string kernel_failure;
  int runs = 0;  // of every search

  const std::vector<NecPoint>* find(const std::string& deck) const {
    for (const auto& [text, points] : solved) {
      if (text == deck) return &points;
    }
    return nullptr;
  }
};

// Held segments are cut again where the rod has moved so far that the
// gamma section's would be this factor longer or shorter than its own.
constexpr double MAX_HELD_STRETCH = 1.5;

// The runs of one refinement, the baseline's samples sorted by length.
class Search {
 public:
  Search(const NecRunner& runner, const DeckRequest& request, const RefineOptions& options,
         RunCache& cache)
      : runner_(runner),
        request_(request),
        options_(options),
        cache_(cache),
        earlier_(cache.runs),
        feed_variant_(options.variants ? 1 : 0) {}

  // Runs the jobs side by side and gives their points; the baseline's runs
  // also become samples. An unsound solution of a deck of the extended
  // kernel stops the search, its fault in the cache.
  NecOutcome<std::vector<std::vector<NecPoint>>> run(const std::vector<Job>& jobs) {
    std::vector<std::string> decks;
    bool extended = false;
    bool agt_asked = false;
    for (const Job& job : jobs) {
      const NecOutcome<NecDeck> deck = build_match_deck(request_for(job));
      if (!deck.ok()) return deck.error();
      decks.push_back(deck_text(deck.value()));
      extended = extended || deck.value().extended_kernel;
      agt_asked = deck.value().average_gain && !deck.value().over_ground;
    }
    NecOutcome<std::vector<std::vector<NecPoint>>> solved = solve(decks);
    if (!solved.ok()) return solved.error();
    std::vector<std::vector<NecPoint>>& points = solved.value();
    for (const std::vector<NecPoint>& p : points) {
      if (auto error = solution_count_fault(p)) return *error;
    }
    if (extended) {
      // The baseline's runs: the two-port's further solutions are of
      // sources elsewhere, and the feed's own is the one that must be
      // sound. A variant's stands as it is.
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].variant.name != request_.variant.name) continue;
        const NecPoint& p = points[i].front();
        if (std::string fault = unsound_solution(p, agt_asked, lowest_plausible_agt(request_));
            !fault.empty()) {
          cache_.kernel_failure = fault;
          return nec_error(NecErrorKind::DeckRefused, "NEC-2's extended kernel gives " + fault);
        }
      }
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (jobs[i].variant.name == request_.variant.name) add(sample_of(jobs[i], points[i]));
    }
    return points;
  }

  // Jobs whose answers no round waits for (the variants'): their runs
  // start now, beside the rounds, and count in the budget now, beside the
  // round of `with` (whose decks they are not counted twice with);
  // take_ahead gives their points.
  NecOutcome<int> run_ahead(const std::vector<Job>& jobs, const std::vector<Job>& with) {
    std::vector<std::string> own;
    for (const Job& job : with) {
      const NecOutcome<NecDeck> deck = build_match_deck(request_for(job));
      if (!deck.ok()) return deck.error();
      own.push_back(deck_text(deck.value()));
    }
    std::vector<std::string> decks;
    for (const Job& job : jobs) {
      const NecOutcome<NecDeck> deck = build_match_deck(request_for(job));
      if (!deck.ok()) return deck.error();
      const std::string text = deck_text(deck.value());
      if (!cache_.find(text) && std::find(own.begin(), own.end(), text) == own.end() &&
          std::find(decks.begin(), decks.end(), text) == decks.end()) {
        decks.push_back(text);
      }
    }
    runs_ += static_cast<int>(decks.size());
    nec::run_ahead(runner_, decks);
    return 0;
  }

  NecOutcome<std::vector<std::vector<NecPoint>>> take_ahead(const std::vector<Job>& jobs) {
    std::vector<std::string> decks;
    for (const Job& job : jobs) {
      const NecOutcome<NecDeck> deck = build_match_deck(request_for(job));
      if (!deck.ok()) return deck.error();
      decks.push_back(deck_text(deck.value()));
    }
    NecOutcome<std::vector<std::vector<NecPoint>>> solved = solve(decks, 0, false);
    if (!solved.ok()) return solved.error();
    for (const std::vector<NecPoint>& p : solved.value()) {
      if (auto error = solution_count_fault(p)) return *error;
    }
    return solved;
  }

  // With the capacitor inside the rod, each run solves four excitations.
  std::optional<NecError> solution_count_fault(const std::vector<NecPoint>& p) const {
    if (!request_.gamma.capacitor_inside || p.size() == 4) return std::nullopt;
    return nec_error(NecErrorKind::ProgramFailed,
                     "nec2c's output holds " + std::to_string(p.size()) +
                         " solutions where the deck asks for 4; check the program named "
                         "with --nec2c");
  }

  // The decks' solutions, the cache's where it has them, the others run
  // side by side; `beyond` of them (the last) not the budget's, nor any
  // when they are not `counted` (asked ahead, they were counted then).
  NecOutcome<std::vector<std::vector<NecPoint>>> solve(const std::vector<std::string>& decks,
                                                       int beyond = 0, bool counted = true) {
    std::vector<std::string> unsolved;
    for (const std::string& d : decks) {
      if (!cache_.find(d) && std::find(unsolved.begin(), unsolved.end(), d) == unsolved.end()) {
        unsolved.push_back(d);
      }
    }
    if (counted) runs_ += static_cast<int>(unsolved.size()) - beyond;
    auto done = [this] {
      ++cache_.runs;
      if (options_.progress) options_.progress(cache_.runs, std::max(cache_.runs, most()));
    };
    std::vector<NecOutcome<std::vector<NecPoint>>> outcomes = run_decks(runner_, unsolved, done);
    for (std::size_t i = 0; i < unsolved.size(); ++i) {
      if (!outcomes[i].ok()) return outcomes[i].error();
      cache_.solved.emplace_back(unsolved[i], std::move(outcomes[i].value()));
    }
    std::vector<std::vector<NecPoint>> points;
    for (const std::string& d : decks) points.push_back(*cache_.find(d));
    return points;
  }

  // Where the baseline's deck at `length` takes the extended kernel and
  // holds wires of more than one radius, it runs beside the same deck of
  // the plain kernel: solutions far apart, or the extended kernel's
  // unsound, stop the search with the fault in the cache.
  // The probe's two decks at `length`, the extended kernel's and the
  // plain one's; none where the deck takes no probe.
  std::vector<std::string> probe_decks(double length, bool* agt_asked = nullptr) const {
    DeckRequest r = request_for({length, request_.variant, std::nullopt, {}});
    const NecOutcome<NecDeck> extended = build_match_deck(r);
    if (!extended.ok() || !extended.value().extended_kernel || !extended.value().mixed_radii ||
        !(extended.value().smallest_segment_ratio < NEAR_LIMIT_SEGMENT_RATIO)) {
      return {};
    }
    r.plain_kernel = true;
    const NecOutcome<NecDeck> plain = build_match_deck(r);
    if (!plain.ok()) return {};
    if (agt_asked) *agt_asked = extended.value().average_gain && !extended.value().over_ground;
    return {deck_text(extended.value()), deck_text(plain.value())};
  }

  NecOutcome<int> probe_kernel(double length) {
    bool agt_asked = false;
    const std::vector<std::string> decks = probe_decks(length, &agt_asked);
    if (decks.empty()) return 0;
    // The probe's run of the search's own deck is the budget's; the plain
    // kernel's is beyond it.
    if (!cache_.find(decks[1])) ++beyond_budget_;
    const NecOutcome<std::vector<std::vector<NecPoint>>> solved =
        solve(decks, !cache_.find(decks[1]));
    if (!solved.ok()) return solved.error();
    const NecPoint& e = solved.value()[0].front();
    const NecPoint& p = solved.value()[1].front();
    const double lowest = lowest_plausible_agt(request_);
    std::string fault = unsound_solution(e, agt_asked, lowest);
    if (fault.empty() && unsound_solution(p, agt_asked, lowest).empty() && kernels_disagree(e, p)) {
      fault = "an input impedance far from its plain kernel's";
    }
    if (fault.empty()) return 0;
    cache_.kernel_failure = fault;
    return nec_error(NecErrorKind::DeckRefused, "NEC-2's extended kernel gives " + fault);
  }

  // The bracket's runs, all of the segments given (zero: each from its
  // own length).
  NecOutcome<int> sample(const std::vector<double>& lengths, const FixedSegments& segments) {
    bracket_segments_ = segments;
    std::vector<Job> jobs;
    for (double l : lengths) jobs.push_back({l, request_.variant, std::nullopt, segments});
    const auto points = run(jobs);
    if (!points.ok()) return points.error();
    return 0;
  }
  const FixedSegments& bracket_segments() const { return bracket_segments_; }

  DeckRequest request_for(const Job& job) const {
    DeckRequest r = request_;
    r.frequencies.count = 1;
    r.variant = job.variant;
    r.gamma.rod_length = job.length;
    r.gamma.capacitance_pf = job.capacitance_pf;
    r.gamma.segments = job.segments;
    r.load_port = request_.gamma.capacitor_inside.has_value();
    return r;
  }

  Sample sample_of(const Job& job, const std::vector<NecPoint>& run) const {
    const NecPoint& p = run.front();
    const double capacitor =
        job.capacitance_pf
            ? series_capacitors(request_) *
                  capacitor_reactance(request_.frequencies.start_mhz, *job.capacitance_pf)
            : 0.0;
    Sample s{job.length,     p.input.real(), p.input.imag() - capacitor,
             p.average_gain, job.segments,   {}};
    if (request_.gamma.capacitor_inside) {
      // The feed alone, the load's segment alone, both with the feed's
      // current first, both with the load's first.
      TwoPort port;
      port.y11 = 1.0 / run[0].input;
      port.y22 = 1.0 / run[1].input;
      port.y12 = 1.0 / run[2].input - port.y11;
      port.y21 = 1.0 / run[3].input - port.y22;
      port.load = {0.0, capacitor};
      s.port = port;
    }
    return s;
  }

  // The segments the baseline's deck has at `length`, for a target to hold.
  NecOutcome<FixedSegments> segments_at(double length) const {
    const NecOutcome<NecDeck> deck =
        build_match_deck(request_for({length, request_.variant, std::nullopt, {}}));
    if (!deck.ok()) return deck.error();
    return element_segments(deck.value());
  }

  bool builds(double length, const FixedSegments& segments) const {
    return build_match_deck(request_for({length, request_.variant, std::nullopt, segments})).ok();
  }

  // Whether segments held from another rod still cut the element's wires
  // at `length` as NEC-2's rules and the element alone would have them:
  // the deck builds, and the gamma section's segments are within
  // MAX_HELD_STRETCH of the length they would have unheld.
  bool holds_at(double length, const FixedSegments& segments) const {
    const NecOutcome<NecDeck> held =
        build_match_deck(request_for({length, request_.variant, std::nullopt, segments}));
    if (!held.ok()) return false;
    const NecOutcome<NecDeck> own =
        build_match_deck(request_for({length, request_.variant, std::nullopt, {}}));
    if (!own.ok() || segments.gamma_section == 0) return true;
    const double stretch = static_cast<double>(own.value().segments.gamma_section) /
                           static_cast<double>(segments.gamma_section);
    return stretch <= MAX_HELD_STRETCH && stretch >= 1.0 / MAX_HELD_STRETCH;
  }

  // The segments a target holds from its first estimate on: those of the
  // estimate's rod; with the capacitor inside the rod, those of the first
  // target's for every target, so that the targets' runs lie on one
  // smooth curve and each target's estimates draw on the others' runs.
  NecOutcome<FixedSegments> segments_to_hold(double length) {
    if (shared_hold_) return *shared_hold_;
    const NecOutcome<FixedSegments> at = segments_at(length);
    if (at.ok() && request_.gamma.capacitor_inside) shared_hold_ = at.value();
    return at;
  }

  // The baseline's sample at a length it was run at.
  Sample sample_at(double length) const {
    for (const Sample& s : samples_) {
      if (s.length == length) return s;
    }
    return {length, NAN, NAN, NAN, {}, {}};
  }

  const std::vector<Sample>& samples() const { return samples_; }

  // The samples of one held segmentation.
  std::vector<Sample> held(const FixedSegments& segments) const {
    std::vector<Sample> held;
    for (const Sample& s : samples_) {
      if (same(s.segments, segments)) held.push_back(s);
    }
    return held;
  }
  const ModelVariant& baseline() const { return request_.variant; }
  int budget() const { return far_ ? MAX_T_MATCH_REFINE_RUNS : refine_run_budget(request_); }
  void start_far() { far_ = true; }
  // The next run is beyond the budget, as the probe's plain kernel's is.
  void beyond_budget() {
    --runs_;
    ++beyond_budget_;
  }
  // The next run is the feed wire's segments' variant: beyond the budget,
  // and in the most from the start, so that the most does not move when
  // the variants start (where the variant is not cut, one run short of it).
  void feed_variant_run() { --runs_; }
  bool far() const { return far_; }
  // The most runs there can be: the searches' budgets, the probe's, and
  // the feed wire's segments' variant.
  int most() const { return earlier_ + budget() + beyond_budget_ + feed_variant_; }
  int runs() const { return runs_; }

 private:
  void add(const Sample& s) {
    const auto at =
        std::lower_bound(samples_.begin(), samples_.end(), s.length,
                         [](const Sample& a, double length) { return a.length < length; });
    samples_.insert(at, s);
  }

  const NecRunner& runner_;
  const DeckRequest& request_;
  const RefineOptions& options_;
  RunCache& cache_;
  int earlier_ = 0;        // runs of the searches before this one
  int beyond_budget_ = 0;  // the probe's plain kernel's
  int feed_variant_ = 0;   // the feed wire's segments' variant's run
  bool far_ = false;       // the first round does not bracket the answer
  std::vector<Sample> samples_;
  FixedSegments bracket_segments_{};
  std::optional<FixedSegments> shared_hold_;
  int runs_ = 0;
};

// With the capacitor inside the rod: no rod in the range is matched by a
// series capacitor there alone.
NecError no_inside_match(const DeckRequest& request, const Range& range, bool too_long) {
  const double tube = *request.gamma.capacitor_inside;
  char text[480];
  if (too_long) {
    std::snprintf(text, sizeof text,
                  "with the capacitor inside the rod, its tube %s long, no rod from %s to %s "
                  "brings NEC's input resistance up to %.4g ohms: no gamma match of this rod and "
                  "spacing; try a wider spacing or a thinner rod",
                  message_length(request, tube).c_str(), message_length(request, range.low).c_str(),
                  message_length(request, range.high).c_str(), range.line);
  } else if (range.tube_floor) {
    std::snprintf(text, sizeof text,
                  "with the capacitor inside the rod, NEC's match needs a rod shorter than the "
                  "capacitor's tube, %s: NEC's input resistance is above %.4g ohms already for "
                  "a rod of %s, %s; make the tube shorter (a narrower bore or a stronger "
                  "dielectric) or put the capacitor on the feed wire",
                  message_length(request, tube).c_str(), range.line,
                  message_length(request, range.low).c_str(),
                  capacitor_load_gap(request) > 0.0
                      ? "the shortest that reaches two segments past the capacitor's load"
                      : "a segment longer than the tube");
  } else {
    std::snprintf(text, sizeof text,
                  "with the capacitor inside the rod, NEC's input resistance is above %.4g ohms "
                  "already for the shortest rod of %s (0.01 wavelength): no gamma match of this "
                  "rod and spacing; try a closer spacing or a thicker rod",
                  range.line, message_length(request, range.low).c_str());
  }
  return nec_error(NecErrorKind::NoMatch, text);
}

NecError no_crossing(const DeckRequest& request, const std::vector<Sample>& samples,
                     const Range& range) {
  if (request.gamma.capacitor_inside) return no_inside_match(request, range, true);
  double peak = 0.0;
  for (const Sample& s : samples) peak = std::max(peak, s.resistance);
  char text[320];
  std::snprintf(text, sizeof text,
                "NEC's input resistance does not reach %.4g ohms for any rod from %s to %s "
                "(0.01 to 0.12 wavelength; the highest seen is %.4g ohms): no %s of "
                "this rod and spacing; try a wider spacing or a thinner rod",
                range.line, message_length(request, range.low).c_str(),
                message_length(request, range.high).c_str(), peak, match_name(request).c_str());
  return nec_error(NecErrorKind::NoMatch, text);
}

NecError too_high_at_once(const DeckRequest& request, const Sample& shortest, const Range& range) {
  if (request.gamma.capacitor_inside) return no_inside_match(request, range, false);
  char text[320];
  std::snprintf(text, sizeof text,
                "NEC's input resistance is %.4g ohms, above %.4g, already for the shortest rod of "
                "%s (0.01 wavelength): no %s of this rod and spacing; try a closer "
                "spacing or a thicker rod",
                shortest.resistance, range.line, message_length(request, range.low).c_str(),
                match_name(request).c_str());
  return nec_error(NecErrorKind::NoMatch, text);
}

NecError capacitive(const DeckRequest& request, double length, double reactance) {
  char text[256];
  std::snprintf(text, sizeof text,
                "NEC's reactance at the matching rod (%s) is %.4g ohms, capacitive: no "
                "series capacitor cancels it; try a longer element or another spacing",
                message_length(request, length).c_str(), reactance);
  return nec_error(NecErrorKind::NoMatch, text);
}

// The next estimate, or the error that says there is no crossing.
NecOutcome<Estimate> next_estimate(const DeckRequest& request, const std::vector<Sample>& s,
                                   Target target, const Range& range) {
  const NextCrossing next = next_crossing(s, target, range);
  if (next.miss == CrossingMiss::NeverReached) return no_crossing(request, s, range);
  if (next.miss == CrossingMiss::AboveAtShortest)
    return too_high_at_once(request, s.front(), range);
  // The shortest sample right on the line (nec2c prints the resistance to
  // a few digits, so a run can hit it exactly) is the crossing itself, not
  // a secant's least step short of it.
  Estimate e = next.estimate;
  if (!next.bracketed && mismatch_of(s.front(), target, range.line) == 0.0) {
    e.length = s.front().length;
    e.reactance = reactance_of(s.front(), target, range.line);
  }
  return e;
}

// The estimate on a held segmentation: from its own samples once there
// are two; from one, a Newton step on the slopes of the first round's
// samples (which the step of a segment more or less leaves nearly as they
// are).
NecOutcome<Estimate> held_estimate(const DeckRequest& request, const Search& search,
                                   const FixedSegments& segments, Target target,
                                   const Range& range) {
  const std::vector<Sample> held = search.held(segments);
  if (held.size() >= 2) return next_estimate(request, held, target, range);
  // The first round's slopes; where it does not bracket the answer (the
  // model's rod far from NEC-2's, where the resistance can flatten out)
  // and the held run lies beyond its rods, those of every run so far,
  // which close in on the crossing.
  const std::vector<Sample> first = search.held(search.bracket_segments());
  const bool within = !search.far() || (!held.empty() && !first.empty() &&
                                        held.front().length >= first.front().length &&
                                        held.front().length <= first.back().length);
  NecOutcome<Estimate> e =
      next_estimate(request, held.empty() || within ? first : search.samples(), target, range);
  if (!e.ok() || held.empty()) return e;
  const Sample& h = held.front();
  Estimate& x = e.value();
  x.length =
      std::clamp(h.length - mismatch_of(h, target, range.line) / x.slope, range.low, range.high);
  x.reactance = reactance_of(h, target, range.line) + x.reactance_slope * (x.length - h.length);
  return e;
}

// A target's run at its estimate, with the capacitor that estimate asked
// for, and what NEC gave.
struct TargetRun {
  Job job;
  NecPoint point;
};

// One target's answer: the run its estimate stays at, with the capacitor
// that estimate asked for.
struct TargetState {
  Target target = Target::Raw;
  FixedSegments segments{};  // held from the first estimate on
  std::optional<Job> job;
  NecPoint point;
  std::vector<TargetRun> tried;  // its runs, the latest last
  bool done = false;
  bool out_of_runs = false;  // done because the runs were spent, not converged
  Estimate at_answer;        // the slopes there, for the variants
};

// The bracket phase: the first round of plain samples, which the
// estimates interpolate (or, failing a bracket, extrapolate) from.
// With the capacitor inside the rod, the bracket's runs all hold the
// segments of its middle one, and the targets hold them too: every run is
// then on one smooth curve, not on several cut apart by a segment more or
// less, whose slopes differ enough to need a round more.
// The bracket's segments held (zero: each rod's own).
NecOutcome<FixedSegments> bracket_segments(const Search& search, const DeckRequest& request,
                                           const std::vector<double>& lengths) {
  FixedSegments held{};
  if (request.gamma.capacitor_inside) {
    // The middle one's; where the segments are fitted to the wires' radii
    // and the shortest rod or the longest cannot take them, the rod's and
    // the gamma section's of the shortest with the remainder's of the
    // longest; failing that, none held.
    const NecOutcome<FixedSegments> middle = search.segments_at(lengths[lengths.size() / 2]);
    const NecOutcome<FixedSegments> shortest = search.segments_at(lengths.front());
    const NecOutcome<FixedSegments> longest = search.segments_at(lengths.back());
    if (!middle.ok()) return middle.error();
    if (!shortest.ok()) return shortest.error();
    if (!longest.ok()) return longest.error();
    FixedSegments fitted = shortest.value();
    fitted.far_half = middle.value().far_half;
    fitted.beyond_strap = longest.value().beyond_strap;
    for (const FixedSegments& candidate : {middle.value(), fitted}) {
      if (search.builds(lengths.front(), candidate) && search.builds(lengths.back(), candidate)) {
        held = candidate;
        break;
      }
    }
  }
  return held;
}

NecOutcome<int> bracket(Search& search, const DeckRequest& request, const Range& range,
                        std::optional<double> start) {
  const std::vector<double> lengths = first_lengths(range, start);
  const NecOutcome<FixedSegments> held = bracket_segments(search, request, lengths);
  if (!held.ok()) return held.error();
  NecOutcome<int> sampled = search.sample(lengths, held.value());
  if (!sampled.ok()) return sampled;
  // Every rod of the first round on one side of the line: the model's rod
  // lies far from NEC-2's answer, as a T's does.
  const std::vector<Sample>& s = search.samples();
  const bool bracketed = std::any_of(s.begin(), s.end(), [&](const Sample& a) {
    return mismatch_of(a, Target::Raw, range.line) *
               mismatch_of(s.front(), Target::Raw, range.line) <=
           0.0;
  });
  if (!bracketed) search.start_far();
  return sampled;
}

// The capacitor phase: rounds of runs at each target's estimate, each with
// the capacitor for NEC's reactance there, until the estimate stays within
// the tolerance of the run made at it (which is then the answer and its
// verification) or the runs run out. Each target holds the segments its
// first estimate has, so that NEC's figures move smoothly as its rod
// does. The first round also starts `extra` (the variants) at the raw
// rod's first estimate, beside the rounds; their points are given at the
// end.
NecOutcome<std::vector<std::vector<NecPoint>>> converge(
    Search& search, const DeckRequest& request, const Range& range,
    std::vector<TargetState>& targets,
    const std::function<std::vector<Job>(double raw_length)>& extra) {
  std::vector<Job> extra_jobs;
  bool first = true;
  for (;;) {
    std::vector<Job> jobs;
    std::vector<TargetState*> owners;
    for (TargetState& t : targets) {
      if (t.done) continue;
      const NecOutcome<Estimate> next =
          t.job ? held_estimate(request, search, t.segments, t.target, range)
                : next_estimate(request, search.samples(), t.target, range);
      if (!next.ok()) return next.error();
      const Estimate& e = next.value();
      const std::optional<double> pf =
          e.reactance > 0.0 ? std::optional(capacitor_for(range.frequency_mhz, e.reactance,
                                                          series_capacitors(request)))
                            : std::nullopt;
      // The latest run the estimate stays at, else an earlier one: a
      // secant's least step can carry the latest past the crossing by
      // more than the capacitor's tolerance, and the bracket it closes
      // then puts the estimate back at the run before.
      const auto stays = [&](const TargetRun& r) {
        return std::abs(e.length - r.job.length) <= range.tolerance && pf && r.job.capacitance_pf &&
               std::abs(*pf - *r.job.capacitance_pf) <= CAPACITOR_TOLERANCE_PF;
      };
      const auto at = std::find_if(t.tried.rbegin(), t.tried.rend(), stays);
      if (at != t.tried.rend()) {
        t.job = at->job;
        t.point = at->point;
        t.done = true;
        continue;
      }
      if (!t.job) {
        const NecOutcome<FixedSegments> held = search.segments_to_hold(e.length);
        if (!held.ok()) return held.error();
        t.segments = held.value();
      } else if (!search.holds_at(e.length, t.segments)) {
        // The held segments, stretched or squeezed to a rod this far
        // away, break NEC-2's rules or are far from the element's own: the
        // element's wires are cut again as the element alone would be, and
        // held from here.
        const NecOutcome<FixedSegments> held = search.segments_at(e.length);
        if (!held.ok()) return held.error();
        t.segments = held.value();
      }
      const Job job{e.length, search.baseline(), pf, t.segments};
      jobs.push_back(job);
      owners.push_back(&t);
    }
    // Out of runs, the raw answer goes first; a target that has had its
    // run keeps its last one.
    while (!jobs.empty() && owners.back()->job &&
           search.runs() + static_cast<int>(jobs.size()) > search.budget()) {
      owners.back()->done = true;
      owners.back()->out_of_runs = true;
      owners.pop_back();
      jobs.pop_back();
    }
    if (jobs.empty()) return search.take_ahead(extra_jobs);
    if (first) {
      // The variants wait on no round's answer, nor does any round on
      // theirs: they run beside the rounds and are taken at the end.
      extra_jobs = extra(jobs.front().length);
      if (auto ahead = search.run_ahead(extra_jobs, jobs); !ahead.ok()) return ahead.error();
      first = false;
    }
    const auto points = search.run(jobs);
    if (!points.ok()) return points.error();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      owners[i]->job = jobs[i];
      owners[i]->point = points.value()[i].front();
      owners[i]->tried.push_back({jobs[i], owners[i]->point});
    }
  }
}

// The variants and spread phase: each variant's departure from the
// baseline at one rod length, both run there, carried to each target's
// answer on the baseline's slopes there. A variant whose own solution is
// unsound (its kernel failed on it) says nothing of the answer's
// uncertainty: it is named with the fault and left out, as one that
// cannot be cut is.
void spread_of(Refinement& refinement, const Search& search, const Range& range,
               const std::vector<TargetState>& targets, const std::vector<ModelVariant>& variants,
               const std::vector<Job>& jobs, const std::vector<std::vector<NecPoint>>& points,
               std::size_t in_spread, bool agt_asked) {
  for (std::size_t k = 0; k < variants.size(); ++k) {
    const double lowest = lowest_plausible_agt(search.request_for(jobs[k]));
    if (const std::string fault = unsound_solution(points[k].front(), agt_asked, lowest);
        !fault.empty()) {
      if (k < in_spread) {
        refinement.not_cut.push_back({variants[k].name, "NEC-2 gives it " + fault});
      }
      continue;
    }
    const Sample v = search.sample_of(jobs[k], points[k]);
    const Sample b = search.sample_at(jobs[k].length);
    VariantAnswer answer;
    answer.name = variants[k].name;
    for (const TargetState& t : targets) {
      const RefinedMatch& m = t.target == Target::Raw ? refinement.raw : *refinement.corrected;
      const Estimate& e = t.at_answer;
      const Sample at = search.sample_at(m.rod_length);
      const double offset =
          mismatch_of(v, t.target, range.line) - mismatch_of(b, t.target, range.line);
      const double step = -offset / e.slope;
      const double length = m.rod_length + step;
      const double reactance =
          reactance_of(at, t.target, range.line) +
          (reactance_of(v, t.target, range.line) - reactance_of(b, t.target, range.line)) +
          e.reactance_slope * step;
      const double pf = capacitor_for(range.frequency_mhz, reactance, range.capacitors);
      Spread& spread =
          t.target == Target::Raw ? refinement.raw_spread : refinement.corrected_spread;
      if (k < in_spread) {
        spread.rod_length = std::max(spread.rod_length, std::abs(length - m.rod_length));
        spread.capacitance_pf = std::max(spread.capacitance_pf, std::abs(pf - m.capacitance_pf));
      }
      if (t.target == Target::Raw) {
        answer.rod_length = length;
        answer.capacitance_pf = pf;
      } else {
        answer.corrected_rod_length = length;
        answer.corrected_capacitance_pf = pf;
      }
    }
    if (k < in_spread) {
      refinement.variants.push_back(answer);
    } else {
      refinement.convergence = answer;
    }
  }
}

}  // namespace

namespace {

// With the capacitor inside the rod its tube keeps its length from the
// rod's feed end while the rod moves, so the rod is at least a segment
// longer than the tube; where the load sits past the tube's mouth, two
// segments longer than the tube and that gap.
std::optional<NecError> inside_range(const DeckRequest& request, double segment, Range& range) {
  if (!request.gamma.capacitor_inside) return std::nullopt;
  const double tube = *request.gamma.capacitor_inside;
  const double gap = capacitor_load_gap(request);
  const double shortest = gap > 0.0 ? tube + gap + 2.0 * segment : tube + segment;
  if (shortest > range.low) {
    range.low = shortest;
    range.tube_floor = true;
  }
  if (range.low < range.high) return std::nullopt;
  return nec_error(NecErrorKind::DeckRefused,
                   "the capacitor's tube, " + message_length(request, tube) +
                       ", leaves no rod to refine: the rod must be " +
                       (gap > 0.0 ? "two segments longer than the tube and its load's " +
                                        message_length(request, gap) + " past its mouth"
                                  : std::string("a segment longer than the tube")) +
                       ", at least " + message_length(request, range.low) +
                       ", and end a segment short of the element's end, at most " +
                       message_length(request, range.high) +
                       "; make the tube shorter (a narrower bore or a stronger dielectric)");
}

}  // namespace

ModelVariant convergence_variant() {
  return {2.0, false, "S/2 segments"};
}

int refine_run_budget(const DeckRequest& request) {
  return request.shape->refine_runs;
}

namespace {

// Whether the variant's wires are cut as the baseline's are: a variant of
// more feed segments whose segments would be too short keeps the baseline's.
bool same_segment_counts(const DeckRequest& variant, const DeckRequest& baseline) {
  if (variant.variant.feed_segments == baseline.variant.feed_segments) return true;
  const NecOutcome<NecDeck> a = build_match_deck(variant);
  const NecOutcome<NecDeck> b = build_match_deck(baseline);
  if (!a.ok() || !b.ok() || a.value().wires.size() != b.value().wires.size()) return false;
  for (std::size_t i = 0; i < a.value().wires.size(); ++i) {
    if (a.value().wires[i].segments != b.value().wires[i].segments) return false;
  }
  return true;
}

}  // namespace

CutVariants cut_variants(const DeckRequest& baseline) {
  CutVariants cut;
  for (const ModelVariant& v : model_variants()) {
    if (v.name == baseline.variant.name) continue;
    DeckRequest r = baseline;
    r.variant = v;
    if (baseline.shape == &T_MATCH_SHAPE && v.feed_of_rod_diameter) {
      cut.not_cut.push_back({v.name, "the T's balanced feed is of the rods' diameter already"});
      continue;
    }
    if (v.feed_of_rod_diameter == baseline.variant.feed_of_rod_diameter &&
        gamma_segment_length(r) == gamma_segment_length(baseline) &&
        same_segment_counts(r, baseline)) {
      cut.not_cut.push_back(
          {v.name, "its segments, fitted to the wires' radii, would be the baseline's"});
      continue;
    }
    if (const auto deck = build_match_deck(r); !deck.ok()) {
      cut.not_cut.push_back({v.name, "its deck cannot be cut: " + deck.error().message});
      continue;
    }
    cut.cut.push_back(v);
  }
  return cut;
}

namespace {

NecOutcome<Range> range_of(const DeckRequest& request, const RefineOptions& options) {
  Range range;
  range.frequency_mhz = request.frequencies.start_mhz;
  range.line = options.line_impedance;
  const double wavelength =
      wavelength_in(range.frequency_mhz) * METRES_PER_INCH / request.metres_per_unit;
  // The element's half, or a tapered element's centre tube.
  const double half = rod_room(request);
  const double segment = gamma_segment_length(request);
  range.low = std::max(SHORTEST_ROD_WAVELENGTHS * wavelength, shortest_rod(request));
  range.high = std::min(LONGEST_ROD_WAVELENGTHS * wavelength, half - segment);
  range.tolerance = LENGTH_TOLERANCE_WAVELENGTHS * wavelength;
  range.capacitors = series_capacitors(request);
  if (auto error = inside_range(request, segment, range)) return *error;
  if (!(range.low < range.high)) {
    const bool tapered = !request.element.taper.empty();
    return nec_error(NecErrorKind::DeckRefused,
                     std::string(tapered ? "the element's centre tube" : "the element") +
                         " is too short for a gamma rod of 0.01 wavelength (" +
                         message_length(request, range.low) +
                         "): the rod must end a segment short of " +
                         (tapered ? "the centre tube's end" : "the element's end") + ", at most " +
                         message_length(request, half - segment));
  }
  return range;
}

NecOutcome<Refinement> refine_once(const NecRunner& runner, const DeckRequest& request,
                                   const RefineOptions& options, RunCache& cache) {
  const NecOutcome<Range> in = range_of(request, options);
  if (!in.ok()) return in.error();
  const Range& range = in.value();

  const bool free_space = !over_ground(request);
  std::vector<TargetState> targets(free_space && request.average_gain ? 2 : 1);
  if (targets.size() == 2) targets[1].target = Target::Corrected;

  Search search(runner, request, options, cache);
  if (!request.plain_kernel) {
    const std::vector<double> first = first_lengths(range, options.start_length);
    if (auto p = search.probe_kernel(first[first.size() / 2]); !p.ok()) return p.error();
  }
  if (auto b = bracket(search, request, range, options.start_length); !b.ok()) {
    return b.error();
  }

  // A variant that cannot be cut (its segments too short for its wires, say)
  // cannot speak to the answer's uncertainty: it is named with the reason
  // and left out of the spread.
  Refinement refinement;
  std::vector<ModelVariant> variants;
  std::vector<Job> variant_jobs;
  std::size_t in_spread = 0;
  const auto extra = [&](double raw_length) {
    if (!options.variants) return variant_jobs;
    CutVariants cut = cut_variants(search.request_for({raw_length, request.variant, std::nullopt}));
    refinement.not_cut = std::move(cut.not_cut);
    // The budget holds the search and the spread's segment-length and
    // feed-diameter variants; the feed wire's segments' run is beyond it.
    for (const ModelVariant& v : cut.cut) {
      variants.push_back(v);
      variant_jobs.push_back({raw_length, v, std::nullopt});
      if (v.feed_segments != FEED_SEGMENTS) search.feed_variant_run();
    }
    in_spread = variants.size();
    // Near the thin-wire model's limits, the convergence check's coarser
    // segmentation beside them, out of the spread.
    DeckRequest at = search.request_for({raw_length, request.variant, std::nullopt});
    const NecOutcome<NecDeck> deck = build_match_deck(at);
    at.variant = convergence_variant();
    if (deck.ok() && deck.value().smallest_segment_ratio < NEAR_LIMIT_SEGMENT_RATIO &&
        build_match_deck(at).ok()) {
      variants.push_back(at.variant);
      variant_jobs.push_back({raw_length, at.variant, std::nullopt});
      search.beyond_budget();
    }
    return variant_jobs;
  };
  const auto variant_points = converge(search, request, range, targets, extra);
  if (!variant_points.ok()) return variant_points.error();

  for (TargetState& t : targets) {
    const NecOutcome<Estimate> e = held_estimate(request, search, t.segments, t.target, range);
    if (!e.ok()) return e.error();
    t.at_answer = e.value();
    const Sample s = search.sample_at(t.job->length);
    if (!(reactance_of(s, t.target, range.line) > 0.0) || !t.job->capacitance_pf) {
      return capacitive(request, t.job->length, reactance_of(s, t.target, range.line));
    }
    RefinedMatch m{t.job->length, *t.job->capacitance_pf,
                   check_point(t.point, range.line, free_space)};
    if (t.target == Target::Raw) {
      refinement.raw = m;
    } else {
      refinement.corrected = m;
    }
  }
  spread_of(refinement, search, range, targets, variants, variant_jobs, variant_points.value(),
            in_spread, free_space);
  refinement.runs = cache.runs;
  refinement.closed = std::none_of(targets.begin(), targets.end(),
                                   [](const TargetState& t) { return t.out_of_runs; });
  const NecOutcome<NecDeck> answer = build_match_deck(search.request_for(*targets.front().job));
  if (answer.ok()) {
    refinement.kernel =
        kernel_note(answer.value().extended_kernel, answer.value().smallest_segment_ratio);
  }
  return refinement;
}

}  // namespace

std::vector<std::string> refine_first_decks(const DeckRequest& request,
                                            const RefineOptions& options) {
  const NecOutcome<Range> range = range_of(request, options);
  if (!range.ok()) return {};
  RunCache cache;
  const NecRunner none;
  const Search search(none, request, options, cache);
  const std::vector<double> lengths = first_lengths(range.value(), options.start_length);
  if (!request.plain_kernel) {
    std::vector<std::string> probe = search.probe_decks(lengths[lengths.size() / 2]);
    if (!probe.empty()) return probe;
  }
  const NecOutcome<FixedSegments> held = bracket_segments(search, request, lengths);
  if (!held.ok()) return {};
  std::vector<std::string> decks;
  for (double l : lengths) {
    const NecOutcome<NecDeck> deck =
        build_match_deck(search.request_for({l, request.variant, std::nullopt, held.value()}));
    if (!deck.ok()) return {};
    decks.push_back(deck_text(deck.value()));
  }
  return decks;
}

NecOutcome<Refinement> refine_match(const NecRunner& runner, const DeckRequest& request,
                                    const RefineOptions& options) {
  RunCache cache;
  NecOutcome<Refinement> first = refine_once(runner, request, options, cache);
  if (cache.kernel_failure.empty() || request.plain_kernel) return first;
  // The extended kernel failed: the whole search again with the plain one.
  DeckRequest plain = request;
  plain.plain_kernel = true;
  const std::string failure = cache.kernel_failure;
  NecOutcome<Refinement> again = refine_once(runner, plain, options, cache);
  if (!again.ok()) return again.error();
  again.value().kernel.changed = true;
  again.value().kernel.failure = failure;
  return again;
}

}  // namespace gamma_match::tune::nec
