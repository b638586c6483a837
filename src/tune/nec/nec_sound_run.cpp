#include "gamma_match/tune/nec/nec_sound_run.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/nec/nec_verify.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

std::string kernel_text(const KernelNote& note) {
  if (note.changed) {
    return format_text(
        "solved with NEC-2's plain thin-wire kernel at segments of %.2f radii (it holds from %g): "
        "its extended kernel gave %s",
        note.segment_ratio, EXTENDED_KERNEL_RATIO, note.failure.c_str());
  }
  if (note.extended) {
    return format_text("solved with NEC-2's extended thin-wire kernel at segments of %.2f radii%s",
                       note.segment_ratio, note.near_limit ? ", near its limit of 2" : "");
  }
  return format_text("solved with NEC-2's thin-wire kernel at segments of %.2f radii",
                     note.segment_ratio);
}

bool kernel_worth_telling(const KernelNote& note) {
  return note.changed || note.near_limit;
}

KernelNote kernel_note(bool extended, double segment_ratio) {
  KernelNote note;
  note.extended = extended;
  note.segment_ratio = segment_ratio;
  note.near_limit = segment_ratio < NEAR_LIMIT_SEGMENT_RATIO;
  return note;
}

std::string unsound_points(const std::vector<std::vector<NecPoint>>& points, bool agt_asked,
                           double lowest_agt) {
  for (const std::vector<NecPoint>& run : points) {
    for (const NecPoint& p : run) {
      if (std::string fault = unsound_solution(p, agt_asked, lowest_agt); !fault.empty()) {
        return fault;
      }
    }
  }
  return {};
}

namespace {

struct Decks {
  std::vector<std::string> texts;
  bool extended = false;
  bool mixed = false;
  bool agt_asked = false;
  double lowest_agt = LOWEST_PLAUSIBLE_AGT;
  double ratio = INFINITY;
};

NecOutcome<Decks> decks_of(const std::vector<DeckRequest>& requests, const DeckBuilder& build,
                           bool plain) {
  Decks d;
  for (DeckRequest r : requests) {
    r.plain_kernel = plain;
    const NecOutcome<NecDeck> deck = build(r);
    if (!deck.ok()) return deck.error();
    d.texts.push_back(deck_text(deck.value()));
    d.extended = d.extended || deck.value().extended_kernel;
    d.mixed = d.mixed || deck.value().mixed_radii;
    d.agt_asked = deck.value().average_gain && !deck.value().over_ground;
    d.lowest_agt = std::min(d.lowest_agt, deck.value().lowest_plausible_agt);
    d.ratio = std::min(d.ratio, deck.value().smallest_segment_ratio);
  }
  return d;
}

NecOutcome<std::vector<std::vector<NecPoint>>> points_of(
    std::vector<NecOutcome<std::vector<NecPoint>>>& runs) {
  std::vector<std::vector<NecPoint>> points;
  for (auto& run : runs) {
    if (!run.ok()) return run.error();
    points.push_back(std::move(run.value()));
  }
  return points;
}

// Whether the first set of runs also holds the plain kernel's twin of the
// first deck.
bool with_twin(const Decks& extended, const std::vector<DeckRequest>& requests) {
  return extended.extended && extended.mixed && extended.ratio < NEAR_LIMIT_SEGMENT_RATIO &&
         !requests.empty();
}

}  // namespace

std::vector<std::string> sound_decks(const std::vector<DeckRequest>& requests,
                                     const DeckBuilder& build) {
  const NecOutcome<Decks> extended = decks_of(requests, build, false);
  if (!extended.ok()) return {};
  std::vector<std::string> texts = extended.value().texts;
  if (with_twin(extended.value(), requests)) {
    const NecOutcome<Decks> p = decks_of({requests.front()}, build, true);
    if (!p.ok()) return {};
    texts.push_back(p.value().texts.front());
  }
  return texts;
}

NecOutcome<SoundRuns> run_sound(const NecRunner& runner, const std::vector<DeckRequest>& requests,
                                const DeckBuilder& build, const std::function<void()>& on_done) {
  const NecOutcome<Decks> extended = decks_of(requests, build, false);
  if (!extended.ok()) return extended.error();
  SoundRuns sound;
  sound.kernel = kernel_note(extended.value().extended, extended.value().ratio);
  std::vector<std::string> texts = extended.value().texts;
  std::optional<Decks> plain;
  if (with_twin(extended.value(), requests)) {
    const NecOutcome<Decks> p = decks_of({requests.front()}, build, true);
    if (!p.ok()) return p.error();
    plain = p.value();
    texts.push_back(plain->texts.front());
  }
  std::vector<NecOutcome<std::vector<NecPoint>>> runs = run_decks(runner, texts, on_done);
  NecOutcome<std::vector<std::vector<NecPoint>>> points = points_of(runs);
  if (!points.ok()) return points.error();
  std::vector<std::vector<NecPoint>>& all = points.value();
  std::optional<std::vector<NecPoint>> twin;
  if (plain) {
    twin = all.back();
    all.pop_back();
  }
  const bool agt = extended.value().agt_asked;
  const double lowest = extended.value().lowest_agt;
  std::string failure =
      extended.value().extended ? unsound_points(all, agt, lowest) : std::string();
  if (failure.empty() && twin && !twin->empty() && !all.front().empty() &&
      unsound_solution(twin->front(), agt, lowest).empty() &&
      kernels_disagree(all.front().front(), twin->front())) {
    failure = "an input impedance far from its plain kernel's";
  }
  if (failure.empty()) {
    if (!extended.value().extended) {
      // The plain kernel's own solutions are the only ones there are.
      if (std::string fault = unsound_points(all, agt, lowest); !fault.empty()) {
        return nec_error(NecErrorKind::DeckRefused,
                         "NEC-2 gives no sound solution of this deck (" + fault +
                             "): try another spacing, a thinner rod or fewer segments in the "
                             "base deck");
      }
    }
    sound.points = std::move(all);
    return sound;
  }
  // The plain kernel, every deck again: its twin of the first stands.
  const NecOutcome<Decks> p = decks_of(requests, build, true);
  if (!p.ok()) return p.error();
  std::vector<std::string> again(p.value().texts.begin() + (twin ? 1 : 0), p.value().texts.end());
  std::vector<NecOutcome<std::vector<NecPoint>>> reruns = run_decks(runner, again, on_done);
  NecOutcome<std::vector<std::vector<NecPoint>>> replain = points_of(reruns);
  if (!replain.ok()) return replain.error();
  if (twin) replain.value().insert(replain.value().begin(), *twin);
  if (std::string fault = unsound_points(replain.value(), agt, lowest); !fault.empty()) {
    return nec_error(NecErrorKind::DeckRefused,
                     "NEC-2 gives no sound solution of this deck: its extended kernel gives " +
                         failure + ", its plain kernel " + fault +
                         "; try another spacing, a thinner rod or fewer segments in the base "
                         "deck");
  }
  sound.points = std::move(replain.value());
  sound.kernel.extended = false;
  sound.kernel.changed = true;
  sound.kernel.failure = failure;
  return sound;
}

}  // namespace gamma_match::tune::nec
