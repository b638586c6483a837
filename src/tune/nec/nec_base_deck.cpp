#include "gamma_match/tune/nec/nec_base_deck.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace gamma_match::tune::nec {

namespace {

struct Card {
  std::string name;
  std::vector<std::string> fields;
  std::string text;
  int line = 0;
};

std::vector<Card> cards_of(std::string_view text) {
  std::vector<Card> cards;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Card card;
    card.text = line;
    card.line = line_number;
    std::string field;
    for (char c : line) {
      if (c == ' ' || c == '\t' || c == ',') {
        if (!field.empty()) card.fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    if (!field.empty()) card.fields.push_back(field);
    if (card.fields.empty()) continue;
    card.name = card.fields.front().substr(0, 2);
    for (char& c : card.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Columns of a card may run into its name (GW1 ...) in fixed-format decks.
    if (card.fields.front().size() > 2) {
      card.fields.front() = card.fields.front().substr(2);
    } else {
      card.fields.erase(card.fields.begin());
    }
    cards.push_back(std::move(card));
    if (cards.back().name == "EN") break;
  }
  return cards;
}

std::optional<double> number_at(const Card& card, std::size_t i) {
  if (i >= card.fields.size()) return 0.0;  // NEC reads a missing field as zero
  const std::string& f = card.fields[i];
  char* end = nullptr;
  const double value = std::strtod(f.c_str(), &end);
  if (end == f.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

NecError refused_at(const Card& card, const std::string& what) {
  return nec_error(NecErrorKind::DeckRefused, "base deck, line " + std::to_string(card.line) +
                                                  " (" + card.name + "): " + what);
}

Point cross_vertical(const Point& a) {
  return {a[1], -a[0], 0.0};
}

}  // namespace

NecOutcome<BaseDeck> parse_base_deck(std::string_view text, int driven_tag,
                                     double metres_per_unit) {
  BaseDeck base;
  base.driven_tag = driven_tag;
  std::vector<NecWire> wires;
  std::optional<Card> feed;
  double scale = 1.0;
  std::optional<std::string> ground;
  for (const Card& card : cards_of(text)) {
    const std::string& n = card.name;
    if (n == "CM" || n == "CE" || n == "FR" || n == "RP" || n == "PT" || n == "XQ" || n == "NE" ||
        n == "NH" || n == "EN" || n == "EK") {
      continue;  // comments and run cards: the gamma's deck brings its own
    }
    if (n == "GW") {
      NecWire w;
      std::optional<double> v[9];
      for (std::size_t i = 0; i < 9; ++i) v[i] = number_at(card, i);
      for (const auto& x : v) {
        if (!x) return refused_at(card, "a field is not a number");
      }
      if (*v[8] <= 0.0)
        return refused_at(card, "tapered wires (radius 0 and a GC card) are not read");
      if (*v[1] < 1.0) return refused_at(card, "a wire needs at least one segment");
      w.tag = static_cast<int>(*v[0]);
      w.segments = static_cast<int>(*v[1]);
      w.from = {*v[2], *v[3], *v[4]};
      w.to = {*v[5], *v[6], *v[7]};
      w.radius = *v[8];
      w.name = "from the base deck";
      wires.push_back(w);
    } else if (n == "GS") {
      const auto s = number_at(card, 2);
      if (!s || !(*s > 0.0)) return refused_at(card, "the scale must be a positive number");
      scale = *s;
    } else if (n == "GE") {
      continue;  // nec2c takes its ground from the GN cards, whatever GE says
    } else if (n == "GN") {
      // The last GN card is the ground nec2c solves over; type -1 takes
      // the ground away again.
      const auto type = number_at(card, 0);
      if (!type) return refused_at(card, "a field is not a number");
      ground = *type == -1.0 ? std::nullopt : std::optional<std::string>(card.text);
    } else if (n == "LD") {
      const auto tag = number_at(card, 1);
      if (!tag) return refused_at(card, "a field is not a number");
      if (static_cast<int>(*tag) == driven_tag) {
        return refused_at(card,
                          "a load on the driven wire cannot be kept once it carries the gamma");
      }
      base.cards.push_back(card.text);
    } else if (n == "EX") {
      if (feed)
        return refused_at(card, "the deck has more than one source; keep only the driven wire's");
      feed = card;
    } else {
      return refused_at(card, "this card is not read here (GW, GS, GE, GN, LD and EX are)");
    }
  }
  if (ground) base.cards.insert(base.cards.begin(), *ground);
  base.has_ground = ground.has_value();
  const double to_unit = scale / metres_per_unit;
  std::optional<NecWire> driven;
  for (NecWire& w : wires) {
    for (double& x : w.from) x *= to_unit;
    for (double& x : w.to) x *= to_unit;
    w.radius *= to_unit;
    if (w.tag != driven_tag) {
      base.wires.push_back(w);
    } else if (driven) {
      return nec_error(NecErrorKind::DeckRefused,
                       "the driven tag " + std::to_string(driven_tag) +
                           " names more than one wire: it must be one straight wire");
    } else {
      driven = w;
    }
  }
  if (!driven) {
    return nec_error(NecErrorKind::DeckRefused,
                     "no wire of the base deck has the driven tag " + std::to_string(driven_tag));
  }
  const int centre = driven->segments / 2 + 1;
  const auto type = feed ? number_at(*feed, 0) : std::nullopt;
  const auto tag = feed ? number_at(*feed, 1) : std::nullopt;
  const auto segment = feed ? number_at(*feed, 2) : std::nullopt;
  if (!feed || !type || *type != 0.0 || !tag || static_cast<int>(*tag) != driven_tag || !segment ||
      static_cast<int>(*segment) != centre || driven->segments % 2 == 0) {
    return nec_error(NecErrorKind::DeckRefused,
                     "the base deck must feed the driven wire (tag " + std::to_string(driven_tag) +
                         ") at its centre: a voltage source (EX 0) on the middle one of an odd "
                         "number of segments");
  }
  base.driven.from = driven->from;
  base.driven.to = driven->to;
  base.driven.diameter = driven->radius * 2.0;
  // The rod lies beside the element and level with it when the element is
  // not vertical, square to the element in the horizontal plane.
  const double l = driven->length();
  const Point axis{(driven->to[0] - driven->from[0]) / l, (driven->to[1] - driven->from[1]) / l,
                   (driven->to[2] - driven->from[2]) / l};
  Point offset = cross_vertical(axis);
  const double o = std::hypot(offset[0], offset[1]);
  offset = o > 1e-9 ? Point{offset[0] / o, offset[1] / o, 0.0} : Point{1.0, 0.0, 0.0};
  base.driven.offset = offset;
  return base;
}

DeckRequest base_deck_request(const BaseDeck& base) {
  DeckRequest request;
  request.element = base.driven;
  request.driven_tag = base.driven_tag;
  request.base_wires = base.wires;
  request.base_cards = base.cards;
  request.base_has_ground = base.has_ground;
  return request;
}

}  // namespace gamma_match::tune::nec
