#include "gamma_match/tune/nec/nec_base_deck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "gamma_match/tune/nec/nec_limits.h"
#include "gamma_match/tune/text/line_reader.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune::nec {

namespace {

struct Card {
  std::string name;
  std::vector<std::string> fields;
  std::string text;
  std::uint64_t line = 0;
};

// The card on a line, or none for a blank line.
std::optional<Card> card_of(std::string_view line, std::uint64_t line_number) {
  Card card;
  card.text = std::string(line);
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
  if (card.fields.empty()) return std::nullopt;
  card.name = card.fields.front().substr(0, 2);
  for (char& c : card.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Columns of a card may run into its name (GW1 ...) in fixed-format decks.
  if (card.fields.front().size() > 2) {
    card.fields.front() = card.fields.front().substr(2);
  } else {
    card.fields.erase(card.fields.begin());
  }
  return card;
}

NecError refused_at(const Card& card, const std::string& what) {
  return nec_error(NecErrorKind::DeckRefused, "base deck, line " + std::to_string(card.line) +
                                                  " (" + visible_bytes(card.name) + "): " + what);
}

// A field as NEC-2 reads it: a missing field is zero.
NecOutcome<double> number_at(const Card& card, std::size_t i) {
  if (i >= card.fields.size()) return 0.0;
  const std::string& f = card.fields[i];
  char* end = nullptr;
  const double value = std::strtod(f.c_str(), &end);
  if (end == f.c_str() || *end != '\0' || !std::isfinite(value)) {
    return refused_at(card, "field " + std::to_string(i + 1) + ", \"" +
                                quoted_excerpt(f, MAX_QUOTED_BYTES) + "\", is not a number");
  }
  return value;
}

// A whole-number field (a tag, a count, a segment, a type) within its range.
NecOutcome<int> integer_at(const Card& card, std::size_t i, const char* what, int lowest,
                           int highest) {
  const NecOutcome<double> value = number_at(card, i);
  if (!value.ok()) return value.error();
  const double v = value.value();
  if (!(v >= lowest && v <= highest) || v != std::floor(v)) {
    return refused_at(card, std::string(what) + " " +
                                quoted_excerpt(card.fields[i], MAX_QUOTED_BYTES) +
                                " is not a whole number from " + std::to_string(lowest) + " to " +
                                std::to_string(highest));
  }
  return static_cast<int>(v);
}

Point cross_vertical(const Point& a) {
  return {a[1], -a[0], 0.0};
}

// A wire as the deck numbers its segments: absolutely, counted over every
// wire in the deck's order, and within the wires of its tag.
struct ReadWire {
  std::uint64_t line = 0;  // its GW card's, for a refusal
  NecWire wire;
  int first_segment = 0;  // absolute number of its first segment
  int first_in_tag = 0;   // number of its first segment among its tag's
};

// The cards of a deck in order, taken as NEC-2 takes them.
class BaseDeckReader {
 public:
  BaseDeckReader(int driven_tag, double metres_per_unit)
      : driven_tag_(driven_tag), metres_per_unit_(metres_per_unit) {
    base_.driven_tag = driven_tag;
  }

  bool ended() const { return ended_; }

  std::optional<NecError> take(const Card& card) {
    const std::string& n = card.name;
    if (n == "EN") {
      ended_ = true;
      return std::nullopt;
    }
    if (n == "CM" || n == "CE" || n == "FR" || n == "RP" || n == "PT" || n == "XQ" || n == "NE" ||
        n == "NH" || n == "EK") {
      return std::nullopt;  // comments and run cards: the gamma's deck brings its own
    }
    if (n == "GW" || n == "GS") {
      if (geometry_ended_) return refused_at(card, "a geometry card after GE, which NEC-2 refuses");
      return n == "GW" ? wire(card) : scale(card);
    }
    if (n == "GE") {
      // nec2c takes its ground from the GN cards, whatever GE says.
      const auto flag = integer_at(card, 0, "the ground flag", -1, 1);
      if (!flag.ok()) return flag.error();
      geometry_ended_ = true;
      return std::nullopt;
    }
    if (n == "GN") {
      // The last GN card is the ground nec2c solves over; type -1 takes
      // the ground away again.
      const auto type = integer_at(card, 0, "the ground type", -1, 2);
      if (!type.ok()) return type.error();
      ground_ = type.value() == -1 ? std::nullopt : std::optional<std::string>(card.text);
      return std::nullopt;
    }
    if (n == "LD") {
      // Loads by segment number wait for every wire to be known.
      pending_loads_.push_back(card);
      return std::nullopt;
    }
    if (n == "EX") {
      if (feed_)
        return refused_at(card, "the deck has more than one source; keep only the driven wire's");
      feed_ = card;
      return std::nullopt;
    }
    return refused_at(card, "this card is not read here (GW, GS, GE, GN, LD and EX are)");
  }

  NecOutcome<BaseDeck> finish() {
    for (const ReadWire& w : wires_) {
      if (!within_reach(w.wire)) {
        return nec_error(
            NecErrorKind::DeckRefused,
            format_text("base deck, line %llu (GW): the wire reaches beyond %g km of "
                        "the origin, farther than NEC-2 is given here",
                        static_cast<unsigned long long>(w.line), MAX_DECK_EXTENT_M / 1000.0));
      }
    }
    std::optional<ReadWire> driven;
    for (const ReadWire& w : wires_) {
      if (w.wire.tag != driven_tag_) {
        base_.wires.push_back(w.wire);
      } else if (driven) {
        return nec_error(NecErrorKind::DeckRefused,
                         "the driven tag " + std::to_string(driven_tag_) +
                             " names more than one wire: it must be one straight wire");
      } else {
        driven = w;
      }
    }
    if (!driven) {
      return nec_error(NecErrorKind::DeckRefused, "no wire of the base deck has the driven tag " +
                                                      std::to_string(driven_tag_));
    }
    if (auto error = check_feed(driven->wire)) return *error;
    if (auto error = take_loads(*driven)) return *error;
    for (NecWire& w : base_.wires) to_unit(w);
    NecWire d = driven->wire;
    to_unit(d);
    base_.driven.from = d.from;
    base_.driven.to = d.to;
    base_.driven.diameter = d.radius * 2.0;
    // The rod lies beside the element and level with it when the element is
    // not vertical, square to the element in the horizontal plane.
    const double l = d.length();
    const Point axis{(d.to[0] - d.from[0]) / l, (d.to[1] - d.from[1]) / l,
                     (d.to[2] - d.from[2]) / l};
    Point offset = cross_vertical(axis);
    const double o = std::hypot(offset[0], offset[1]);
    offset = o > 1e-9 ? Point{offset[0] / o, offset[1] / o, 0.0} : Point{1.0, 0.0, 0.0};
    base_.driven.offset = offset;
    return base_;
  }

 private:
  std::optional<NecError> wire(const Card& card) {
    const auto tag = integer_at(card, 0, "the tag", 0, MAX_TAG);
    if (!tag.ok()) return tag.error();
    const auto segments = integer_at(card, 1, "the segment count", 1, MAX_SEGMENTS);
    if (!segments.ok()) return segments.error();
    double v[7];
    for (std::size_t i = 0; i < 7; ++i) {
      const auto x = number_at(card, i + 2);
      if (!x.ok()) return x.error();
      v[i] = x.value();
    }
    if (v[6] <= 0.0) return refused_at(card, "tapered wires (radius 0 and a GC card) are not read");
    if (segment_count_ + segments.value() > MAX_SEGMENTS) {
      return refused_at(card, "the deck's wires reach " +
                                  std::to_string(segment_count_ + segments.value()) +
                                  " segments, more than the " + std::to_string(MAX_SEGMENTS) +
                                  " that NEC-2 is given here: use fewer segments");
    }
    if (v[0] == v[3] && v[1] == v[4] && v[2] == v[5]) {
      return refused_at(card, "the wire has no length: its two ends are one point");
    }
    const double dx = v[3] - v[0];
    const double dy = v[4] - v[1];
    const double dz = v[5] - v[2];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written so that NaN fails it.
    if (!(v[6] < length)) {
      return refused_at(card, format_text("the radius %g is not below the wire's length, %g in "
                                          "the deck's units: NEC-2's thin-wire model takes wires "
                                          "far thinner than long",
                                          v[6], length));
    }
    ReadWire w;
    w.line = card.line;
    w.wire.tag = tag.value();
    w.wire.segments = segments.value();
    w.wire.from = {v[0], v[1], v[2]};
    w.wire.to = {v[3], v[4], v[5]};
    w.wire.radius = v[6];
    w.wire.name = "from the base deck";
    w.first_segment = segment_count_ + 1;
    w.first_in_tag = 1;
    for (const ReadWire& earlier : wires_) {
      if (earlier.wire.tag == w.wire.tag) w.first_in_tag += earlier.wire.segments;
    }
    segment_count_ += w.wire.segments;
    wires_.push_back(w);
    return std::nullopt;
  }

  // GS scales the geometry read so far; a later GS scales it again.
  std::optional<NecError> scale(const Card& card) {
    const auto s = number_at(card, 2);
    if (!s.ok()) return s.error();
    if (!(s.value() > 0.0)) return refused_at(card, "the scale must be a positive number");
    for (ReadWire& w : wires_) {
      for (double& x : w.wire.from) x *= s.value();
      for (double& x : w.wire.to) x *= s.value();
      w.wire.radius *= s.value();
    }
    for (const ReadWire& w : wires_) {
      if (!within_reach(w.wire)) {
        return refused_at(card, format_text("the scale %g puts the wire of line %llu beyond %g km "
                                            "of the origin, farther than NEC-2 is given here",
                                            s.value(), static_cast<unsigned long long>(w.line),
                                            MAX_DECK_EXTENT_M / 1000.0));
      }
    }
    return std::nullopt;
  }

  // Every coordinate within MAX_DECK_EXTENT_M of the origin and the radius
  // above 0 once scaled (an underflow leaves none).
  static bool within_reach(const NecWire& w) {
    for (const Point& p : {w.from, w.to}) {
      for (const double x : p) {
        if (!(std::fabs(x) <= MAX_DECK_EXTENT_M)) return false;
      }
    }
    return w.radius > 0.0 && w.radius <= MAX_DECK_EXTENT_M;
  }

  void to_unit(NecWire& w) const {
    const double to_unit = 1.0 / metres_per_unit_;
    for (double& x : w.from) x *= to_unit;
    for (double& x : w.to) x *= to_unit;
    w.radius *= to_unit;
  }

  std::optional<NecError> check_feed(const NecWire& driven) const {
    const auto refused = [&] {
      return nec_error(NecErrorKind::DeckRefused,
                       "the base deck must feed the driven wire (tag " +
                           std::to_string(driven_tag_) +
                           ") at its centre: a voltage source (EX 0) on the middle one of an odd "
                           "number of segments");
    };
    if (!feed_) return refused();
    const auto type = integer_at(*feed_, 0, "the source type", 0, 6);
    if (!type.ok()) return type.error();
    const auto tag = integer_at(*feed_, 1, "the tag", 0, MAX_TAG);
    if (!tag.ok()) return tag.error();
    const auto segment = integer_at(*feed_, 2, "the segment", 0, MAX_SEGMENTS);
    if (!segment.ok()) return segment.error();
    const int centre = driven.segments / 2 + 1;
    if (type.value() != 0 || tag.value() != driven_tag_ || segment.value() != centre ||
        driven.segments % 2 == 0) {
      return refused();
    }
    return std::nullopt;
  }

  // The ground card first, then the loads in their order: a load by tag as
  // written, a load by absolute segment number (tag 0) as loads by tag and
  // segment, since the gamma's wires take other numbers. A load that would
  // fall on the driven wire is refused either way: that wire is re-cut.
  std::optional<NecError> take_loads(const ReadWire& driven) {
    std::vector<std::string> cards;
    if (ground_) cards.push_back(*ground_);
    base_.has_ground = ground_.has_value();
    for (const Card& card : pending_loads_) {
      const auto type = integer_at(card, 0, "the load type", -1, 5);
      if (!type.ok()) return type.error();
      if (type.value() == -1) {  // clears the loads before it
        cards.push_back(card.text);
        continue;
      }
      const auto tag = integer_at(card, 1, "the tag", 0, MAX_TAG);
      if (!tag.ok()) return tag.error();
      const auto from = integer_at(card, 2, "the first segment", 0, MAX_SEGMENTS);
      if (!from.ok()) return from.error();
      const auto to = integer_at(card, 3, "the last segment", 0, MAX_SEGMENTS);
      if (!to.ok()) return to.error();
      if (tag.value() == driven_tag_) {
        return refused_at(card,
                          "a load on the driven wire cannot be kept once it carries the gamma");
      }
      if (tag.value() != 0) {
        // A load on a tag no wire has, or past the tag's segments, is a
        // mistake NEC-2 would stop at: named here, before any run.
        int tag_segments = 0;
        for (const ReadWire& w : wires_) {
          if (w.wire.tag == tag.value()) tag_segments += w.wire.segments;
        }
        if (tag_segments == 0) {
          return refused_at(card, format_text("no wire of the deck has the tag %d", tag.value()));
        }
        const int last = to.value() == 0 ? from.value() : to.value();
        if (from.value() != 0 && (last < from.value() || last > tag_segments)) {
          return refused_at(
              card, format_text("segments %d to %d are not segments of tag %d, which has %d",
                                from.value(), last, tag.value(), tag_segments));
        }
        cards.push_back(card.text);
        continue;
      }
      if (auto error = by_segment(card, from.value(), to.value(), driven, cards)) return *error;
    }
    base_.cards = std::move(cards);
    return std::nullopt;
  }

  std::optional<NecError> by_segment(const Card& card, int from, int to, const ReadWire& driven,
                                     std::vector<std::string>& cards) const {
    const int driven_last = driven.first_segment + driven.wire.segments - 1;
    if (from == 0) {
      return refused_at(card,
                        "a load on every segment (tag 0, segment 0) falls on the driven "
                        "wire too, which cannot keep it once it carries the gamma: load "
                        "the other wires by their tags");
    }
    if (to == 0) to = from;
    if (to < from || to > segment_count_) {
      return refused_at(card, "segments " + std::to_string(from) + " to " + std::to_string(to) +
                                  " are not segments of the deck, which has " +
                                  std::to_string(segment_count_));
    }
    if (from <= driven_last && to >= driven.first_segment) {
      return refused_at(card, "segments " + std::to_string(from) + " to " + std::to_string(to) +
                                  " include the driven wire's (" +
                                  std::to_string(driven.first_segment) + " to " +
                                  std::to_string(driven_last) +
                                  "), which cannot keep a load once it carries the gamma");
    }
    std::string rest;
    for (std::size_t i = 4; i < card.fields.size(); ++i) rest += ' ' + card.fields[i];
    for (const ReadWire& w : wires_) {
      const int last = w.first_segment + w.wire.segments - 1;
      const int lo = std::max(from, w.first_segment);
      const int hi = std::min(to, last);
      if (lo > hi) continue;
      if (w.wire.tag == 0) {
        return refused_at(card, "segment " + std::to_string(lo) +
                                    " lies on a wire without a tag, whose load cannot follow it "
                                    "into the gamma's deck: give the wire a tag and load it by "
                                    "the tag");
      }
      const int shift = w.first_in_tag - w.first_segment;
      cards.push_back("LD " + card.fields[0] + ' ' + std::to_string(w.wire.tag) + ' ' +
                      std::to_string(lo + shift) + ' ' + std::to_string(hi + shift) + rest);
    }
    return std::nullopt;
  }

  int driven_tag_;
  double metres_per_unit_;
  BaseDeck base_;
  std::vector<ReadWire> wires_;
  int segment_count_ = 0;
  bool geometry_ended_ = false;
  bool ended_ = false;
  std::optional<Card> feed_;
  std::optional<std::string> ground_;
  std::vector<Card> pending_loads_;
};

// Why the reading of a deck stops here: a line too long, a deck too large,
// a failed read; none while it goes on.
std::optional<NecError> reading_fault(const LineReader& lines, LineReader::Status status) {
  if (status == LineReader::Status::TooLong) {
    return nec_error(NecErrorKind::DeckRefused,
                     "base deck, line " + std::to_string(lines.line_number()) + " is longer than " +
                         std::to_string(MAX_DECK_LINE_BYTES) + " bytes: not a NEC-2 deck");
  }
  if (status == LineReader::Status::Failed) {
    return nec_error(NecErrorKind::DeckRefused, std::string("cannot read the base deck: ") +
                                                    std::strerror(lines.error_number()));
  }
  if (lines.bytes_taken() > MAX_BASE_DECK_BYTES) {
    return nec_error(NecErrorKind::DeckRefused,
                     "the base deck is larger than " + std::to_string(MAX_BASE_DECK_BYTES >> 20) +
                         " MiB, more than any NEC-2 deck of an antenna holds");
  }
  return std::nullopt;
}

NecOutcome<BaseDeck> read_cards(LineReader& lines, int driven_tag, double metres_per_unit) {
  BaseDeckReader reader(driven_tag, metres_per_unit);
  std::string_view line;
  while (!reader.ended()) {
    const LineReader::Status status = lines.next(line);
    if (status == LineReader::Status::End) break;
    if (auto error = reading_fault(lines, status)) return *error;
    const std::optional<Card> card = card_of(line, lines.line_number());
    if (!card) continue;
    if (auto error = reader.take(*card)) return *error;
  }
  return reader.finish();
}

}  // namespace

NecOutcome<BaseDeck> parse_base_deck(std::string_view text, int driven_tag,
                                     double metres_per_unit) {
  LineReader lines(text, MAX_DECK_LINE_BYTES);
  return read_cards(lines, driven_tag, metres_per_unit);
}

NecOutcome<std::string> read_base_deck_text(const std::string& path) {
  const auto refused = [](std::string message) {
    return nec_error(NecErrorKind::DeckRefused, std::move(message));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refused("cannot read " + visible_bytes(path) + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return refused(visible_bytes(path) + " is a folder: --nec-base names a NEC-2 deck file");
  }
  LineReader lines(fd, 16 * MAX_DECK_LINE_BYTES, MAX_DECK_LINE_BYTES);
  std::string text;
  std::string_view line;
  std::optional<NecError> error;
  for (;;) {
    const LineReader::Status status = lines.next(line);
    if (status == LineReader::Status::Line) {
      text.append(line);
      text += '\n';
    }
    if (status == LineReader::Status::End) break;
    if (auto stopped = reading_fault(lines, status)) {
      error = *stopped;
      break;
    }
  }
  ::close(fd);
  if (error) return refused(visible_bytes(path) + ": " + error->message);
  return text;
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
