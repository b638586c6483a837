#include "gamma_match/tune/nec/nec_refine.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune::nec {

namespace {

// NEC at one rod length, without the capacitor.
struct Sample {
  double length = 0.0;
  double resistance = 0.0;
  double reactance = 0.0;
  double average_gain = NAN;
};

enum class Target { Raw, Corrected };

double mismatch_of(const Sample& s, Target target, double line) {
  return (target == Target::Raw ? s.resistance : s.resistance * s.average_gain) - line;
}

struct Bracket {
  Sample low;   // below the line's resistance
  Sample high;  // at or above it
};

// The first crossing from below, counted from the shortest rod: past the
// resistance peak the curve comes down again through the same level.
std::optional<Bracket> bracket_of(const std::vector<Sample>& samples, Target target, double line) {
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    if (mismatch_of(samples[i], target, line) < 0.0 &&
        mismatch_of(samples[i + 1], target, line) >= 0.0) {
      return Bracket{samples[i], samples[i + 1]};
    }
  }
  return std::nullopt;
}

struct Crossing {
  double length = 0.0;
  double reactance = 0.0;  // without the capacitor
  double slope = 0.0;      // of the mismatch, ohms per unit length
  double reactance_slope = 0.0;
};

Crossing interpolate(const Bracket& b, Target target, double line) {
  const double g0 = mismatch_of(b.low, target, line);
  const double g1 = mismatch_of(b.high, target, line);
  const double width = b.high.length - b.low.length;
  const double t = g1 == g0 ? 0.5 : -g0 / (g1 - g0);
  Crossing c;
  c.length = b.low.length + t * width;
  c.reactance = b.low.reactance + t * (b.high.reactance - b.low.reactance);
  c.slope = (g1 - g0) / width;
  c.reactance_slope = (b.high.reactance - b.low.reactance) / width;
  return c;
}

// The series capacitor whose reactance cancels NEC's inductive reactance.
double capacitor_for(double frequency_mhz, double reactance) {
  return -capacitor_reactance(frequency_mhz, 1.0) / reactance;
}

// One nec2c run: the rod length, the modelling variant, and the capacitor
// (none: shorted out, which leaves NEC's resistance as it is).
struct Job {
  double length = 0.0;
  ModelVariant variant;
  std::optional<double> capacitance_pf;
};

class Search {
 public:
  Search(const NecRunner& runner, const DeckRequest& request, const RefineOptions& options)
      : runner_(runner), request_(request), options_(options) {}

  // Runs the jobs side by side and gives their first points.
  NecOutcome<std::vector<NecPoint>> run(const std::vector<Job>& jobs) {
    std::vector<std::string> decks;
    for (const Job& job : jobs) {
      DeckRequest r = request_;
      r.frequencies.count = 1;
      r.variant = job.variant;
      r.gamma.rod_length = job.length;
      r.gamma.capacitance_pf = job.capacitance_pf;
      const NecOutcome<NecDeck> deck = build_gamma_deck(r);
      if (!deck.ok()) return deck.error();
      decks.push_back(deck_text(deck.value()));
    }
    auto done = [this] {
      ++runs_;
      if (options_.progress) options_.progress(runs_, MAX_REFINE_RUNS);
    };
    std::vector<NecPoint> points;
    for (auto& outcome : run_decks(runner_, decks, done)) {
      if (!outcome.ok()) return outcome.error();
      points.push_back(outcome.value().front());
    }
    return points;
  }

  NecOutcome<int> sample(const std::vector<double>& lengths) {
    std::vector<Job> jobs;
    for (double l : lengths) jobs.push_back({l, request_.variant, std::nullopt});
    const auto points = run(jobs);
    if (!points.ok()) return points.error();
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const NecPoint& p = points.value()[i];
      samples_.push_back({lengths[i], p.input.real(), p.input.imag(), p.average_gain});
    }
    std::sort(samples_.begin(), samples_.end(),
              [](const Sample& a, const Sample& b) { return a.length < b.length; });
    return 0;
  }

  const std::vector<Sample>& samples() const { return samples_; }
  int runs() const { return runs_; }

 private:
  const NecRunner& runner_;
  const DeckRequest& request_;
  const RefineOptions& options_;
  std::vector<Sample> samples_;
  int runs_ = 0;
};

std::vector<double> first_lengths(double low, double high, std::optional<double> start) {
  std::vector<double> lengths{low, high};
  if (start && *start > low && *start < high) {
    // Around the model's answer, which NEC's is usually within a fifth of.
    for (double f : {0.8, 0.9, 1.0, 1.1, 1.2}) lengths.push_back(std::clamp(*start * f, low, high));
  } else {
    for (int i = 1; i <= 5; ++i) lengths.push_back(low + (high - low) * i / 6.0);
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

NecError no_crossing(const DeckRequest& request, const std::vector<Sample>& samples, double line,
                     double low, double high) {
  double peak = 0.0;
  for (const Sample& s : samples) peak = std::max(peak, s.resistance);
  char text[320];
  std::snprintf(text, sizeof text,
                "NEC's input resistance does not reach %.4g ohms for any rod from %s to %s "
                "(0.01 to 0.12 wavelength; the highest seen is %.4g ohms): no gamma match of "
                "this rod and spacing; try a wider spacing or a thinner rod",
                line, message_length(request, low).c_str(), message_length(request, high).c_str(),
                peak);
  return nec_error(NecErrorKind::NoMatch, text);
}

}  // namespace

NecOutcome<Refinement> refine_match(const NecRunner& runner, const DeckRequest& request,
                                    const RefineOptions& options) {
  const double f = request.frequencies.start_mhz;
  const double line = options.line_impedance;
  const double wavelength = wavelength_in(f) * METRES_PER_INCH / request.metres_per_unit;
  const double half = std::hypot(request.element.to[0] - request.element.from[0],
                                 request.element.to[1] - request.element.from[1],
                                 request.element.to[2] - request.element.from[2]) /
                      2.0;
  const double segment = request.gamma.spacing / request.variant.segments_per_spacing;
  const double low = SHORTEST_ROD_WAVELENGTHS * wavelength;
  const double high = std::min(LONGEST_ROD_WAVELENGTHS * wavelength, half - segment);
  const double tolerance = LENGTH_TOLERANCE_WAVELENGTHS * wavelength;
  if (!(low < high)) {
    return nec_error(NecErrorKind::DeckRefused,
                     "the element is too short for a gamma rod of 0.01 wavelength (" +
                         message_length(request, low) +
                         "): the rod must end a segment short "
                         "of the element's end, at most " +
                         message_length(request, half - segment));
  }

  const bool free_space = !(request.over_average_ground || request.base_has_ground);
  std::vector<Target> targets{Target::Raw};
  if (free_space && request.average_gain) targets.push_back(Target::Corrected);
  std::vector<ModelVariant> others;
  if (options.variants) {
    others = model_variants();
    others.erase(others.begin());
  }
  const int final_runs = static_cast<int>(targets.size() * (1 + others.size()));

  Search search(runner, request, options);
  if (auto s = search.sample(first_lengths(low, high, options.start_length)); !s.ok()) {
    return s.error();
  }
  bool closed = true;
  for (;;) {
    std::vector<double> next;
    for (Target t : targets) {
      const std::optional<Bracket> b = bracket_of(search.samples(), t, line);
      if (!b) return no_crossing(request, search.samples(), line, low, high);
      const double width = b->high.length - b->low.length;
      if (width <= tolerance) continue;
      // Two lengths a twentieth of the bracket either side of the secant's
      // estimate: the crossing is then bracketed ten times closer, or lies
      // in the small remainder beside them.
      const double e = interpolate(*b, t, line).length;
      const double d = std::max(width / 20.0, tolerance / 2.0);
      for (double x : {e - d, e + d}) {
        if (x - b->low.length > tolerance / 4.0 && b->high.length - x > tolerance / 4.0) {
          next.push_back(x);
        }
      }
    }
    if (next.empty()) break;
    if (search.runs() + static_cast<int>(next.size()) + final_runs > MAX_REFINE_RUNS) {
      closed = false;  // the budget is spent, the bracket still open
      break;
    }
    if (auto s = search.sample(next); !s.ok()) return s.error();
  }

  std::vector<Crossing> crossings;
  std::vector<double> lengths, capacitors;
  for (Target t : targets) {
    const Crossing c = interpolate(*bracket_of(search.samples(), t, line), t, line);
    if (!(c.reactance > 0.0)) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "NEC's reactance at the matching rod (%s) is %.4g ohms, capacitive: no "
                    "series capacitor cancels it; try a longer element or another spacing",
                    message_length(request, c.length).c_str(), c.reactance);
      return nec_error(NecErrorKind::NoMatch, text);
    }
    crossings.push_back(c);
    lengths.push_back(c.length);
    capacitors.push_back(capacitor_for(f, c.reactance));
  }
  // The verification runs and the variants' runs are independent: one round.
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    jobs.push_back({lengths[i], request.variant, capacitors[i]});
  }
  // A variant that cannot be cut (its segments too short for its wires, say)
  // cannot speak to the answer's uncertainty: it is named with the reason
  // and left out of the spread.
  Refinement refinement;
  std::erase_if(others, [&](const ModelVariant& v) {
    for (double l : lengths) {
      DeckRequest r = request;
      r.variant = v;
      r.gamma.rod_length = l;
      if (const NecOutcome<NecDeck> deck = build_gamma_deck(r); !deck.ok()) {
        refinement.not_cut.push_back({v.name, deck.error().message});
        return true;
      }
    }
    return false;
  });
  for (const ModelVariant& v : others) {
    for (double l : lengths) jobs.push_back({l, v, std::nullopt});
  }
  const auto points = search.run(jobs);
  if (!points.ok()) return points.error();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    RefinedMatch m{lengths[i], capacitors[i], check_point(points.value()[i], line, free_space)};
    if (targets[i] == Target::Raw) {
      refinement.raw = m;
    } else {
      refinement.corrected = m;
    }
  }
  for (std::size_t k = 0; k < others.size(); ++k) {
    VariantAnswer answer;
    answer.name = others[k].name;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const NecPoint& p = points.value()[targets.size() * (k + 1) + i];
      const Sample s{lengths[i], p.input.real(), p.input.imag(), p.average_gain};
      // One Newton step on the baseline's slopes.
      const double step = -mismatch_of(s, targets[i], line) / crossings[i].slope;
      const double length = lengths[i] + step;
      const double pf = capacitor_for(f, s.reactance + crossings[i].reactance_slope * step);
      Spread& spread =
          targets[i] == Target::Raw ? refinement.raw_spread : refinement.corrected_spread;
      spread.rod_length = std::max(spread.rod_length, std::abs(length - lengths[i]));
      spread.capacitance_pf = std::max(spread.capacitance_pf, std::abs(pf - capacitors[i]));
      if (targets[i] == Target::Raw) {
        answer.rod_length = length;
        answer.capacitance_pf = pf;
      } else {
        answer.corrected_rod_length = length;
        answer.corrected_capacitance_pf = pf;
      }
    }
    refinement.variants.push_back(answer);
  }
  refinement.runs = search.runs();
  refinement.closed = closed;
  return refinement;
}

}  // namespace gamma_match::tune::nec
