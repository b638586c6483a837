#include "gamma_match/tune/nec/nec_limits.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gamma_match/tune/text/figures.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

// An FR card asks for no more frequencies than this (a bound on what a
// stray count may cost, far above any sweep of this tool).
constexpr long MAX_FREQUENCIES = 100001;

}  // namespace

long long deck_segments(std::string_view deck) {
  long long total = 0;
  while (!deck.empty()) {
    const std::size_t end = deck.find('\n');
    const std::string_view card = deck.substr(0, end);
    deck = end == std::string_view::npos ? std::string_view{} : deck.substr(end + 1);
    if (!card.starts_with("GW ")) continue;
    const std::string fields(card.substr(3));
    char* after_tag = nullptr;
    (void)std::strtol(fields.c_str(), &after_tag, 10);
    total += std::max(0L, std::strtol(after_tag, nullptr, 10));
  }
  return total;
}

std::optional<NecError> segment_limit_fault(const std::vector<std::string>& decks) {
  for (const std::string& deck : decks) {
    const long long segments = deck_segments(deck);
    if (segments > MAX_SEGMENTS) {
      return nec_error(NecErrorKind::DeckRefused,
                       "a NEC-2 deck of this run would hold up to " + std::to_string(segments) +
                           " segments, more than the " + std::to_string(MAX_SEGMENTS) +
                           " that NEC-2 is given here: use a wider spacing, a thicker element or a "
                           "base deck of fewer segments");
    }
  }
  return std::nullopt;
}

std::optional<NecError> segment_limit_fault(const DeckRequest& element, double frequency_mhz,
                                            bool every_variant) {
  const std::vector<ModelVariant> variants =
      every_variant ? model_variants() : std::vector<ModelVariant>{element.variant};
  for (const ModelVariant& variant : variants) {
    DeckRequest r = element;
    r.variant = variant;
    r.frequencies = {frequency_mhz, 0.0, 1};
    r.gamma.rod_length = rod_room(r) - gamma_segment_length(r);
    const NecOutcome<NecDeck> deck = build_match_deck(r);
    // A deck that cannot be built is refused for its own reason later.
    if (!deck.ok()) continue;
    if (auto error = segment_limit_fault(std::vector<std::string>{deck_text(deck.value())})) {
      return error;
    }
  }
  return std::nullopt;
}

std::vector<double> deck_frequencies(std::string_view deck) {
  std::vector<double> frequencies;
  while (!deck.empty()) {
    const std::size_t end = deck.find('\n');
    const std::string_view card = deck.substr(0, end);
    deck = end == std::string_view::npos ? std::string_view{} : deck.substr(end + 1);
    if (!card.starts_with("FR ")) continue;
    const std::string fields(card.substr(3));
    const char* at = fields.c_str();
    char* next = nullptr;
    long numbers[4] = {};
    for (long& n : numbers) {
      n = std::strtol(at, &next, 10);
      at = next;
    }
    const double start = std::strtod(at, &next);
    at = next;
    const double step = std::strtod(at, &next);
    const long count = std::clamp(numbers[1], 1L, static_cast<long>(MAX_FREQUENCIES));
    for (long k = 0; k < count; ++k) {
      frequencies.push_back(numbers[0] == 1 ? start * std::pow(step, static_cast<double>(k))
                                            : start + static_cast<double>(k) * step);
    }
  }
  return frequencies;
}

std::optional<NecError> frequency_fault(std::string_view deck,
                                        const std::vector<NecPoint>& points) {
  const std::vector<double> asked = deck_frequencies(deck);
  if (asked.empty()) return std::nullopt;
  const auto same = [](double printed, double wanted) {
    return std::fabs(printed - wanted) <= 1e-4 * std::fabs(wanted);
  };
  const auto fault = [](double given, double wanted) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "nec2c's output gives " + shortest(given) + " MHz where the deck asks for " +
                         shortest(wanted) +
                         " MHz, which NEC-2 never does; check the program named with --nec2c");
  };
  for (const NecPoint& p : points) {
    if (std::none_of(asked.begin(), asked.end(),
                     [&](double f) { return same(p.frequency_mhz, f); })) {
      // The deck's frequency nearest to the one given.
      double nearest = asked.front();
      for (const double f : asked) {
        if (std::fabs(f - p.frequency_mhz) < std::fabs(nearest - p.frequency_mhz)) nearest = f;
      }
      return fault(p.frequency_mhz, nearest);
    }
  }
  for (const double f : asked) {
    if (std::none_of(points.begin(), points.end(),
                     [&](const NecPoint& p) { return same(p.frequency_mhz, f); })) {
      return nec_error(NecErrorKind::ProgramFailed,
                       "nec2c's output holds no answer at " + shortest(f) +
                           " MHz, which the deck asks for; check the program named with --nec2c");
    }
  }
  return std::nullopt;
}

std::optional<NecError> impedance_fault(const std::vector<NecPoint>& points) {
  for (const NecPoint& p : points) {
    // Written so that NaN fails it.
    if (std::fabs(p.input.real()) <= MAX_NEC_IMPEDANCE &&
        std::fabs(p.input.imag()) <= MAX_NEC_IMPEDANCE) {
      continue;
    }
    const std::string x = significant(p.input.imag(), 6);
    return nec_error(
        NecErrorKind::ProgramFailed,
        format_text("nec2c's output gives the input impedance %s %s%sj ohms at %s MHz, "
                    "beyond what NEC-2 solves with meaning (at most %s ohms): check "
                    "the deck (write it with --nec-deck FILE) and the program named "
                    "with --nec2c",
                    significant(p.input.real(), 6).c_str(), x.starts_with('-') ? "" : "+",
                    x.c_str(), shortest(p.frequency_mhz).c_str(),
                    shortest(MAX_NEC_IMPEDANCE).c_str()));
  }
  return std::nullopt;
}

unsigned jobs_within_memory(unsigned jobs, const std::vector<std::string>& decks) {
  long long most = 1;
  for (const std::string& deck : decks) most = std::max(most, deck_segments(deck));
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return std::max(jobs, 1U);
  const double half = static_cast<double>(pages) * static_cast<double>(page) / 2.0;
  const double each = 16.0 * static_cast<double>(most) * static_cast<double>(most);
  const double fit = std::max(1.0, std::floor(half / each));
  return std::max(1U, fit < jobs ? static_cast<unsigned>(fit) : jobs);
}

}  // namespace gamma_match::tune::nec
