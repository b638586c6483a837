#include "gamma_match/tune/nec/tower_deck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_limits.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

constexpr double SPEED_OF_LIGHT = 299792458.0;

double wavelength_of(const TowerModel& t) {
  return SPEED_OF_LIGHT / (t.frequency_mhz * 1e6) / METRES_PER_INCH;
}

double nominal_of(const TowerModel& t) {
  return wavelength_of(t) / t.segments_per_wavelength;
}

// The tapers' first segments scale with the deck's segment length, so that
// finer segments are finer at the feed, the strap and the foot too, where
// NEC-2's answer over the ground alone moves most.
double taper_scale(const TowerModel& t) {
  return TOWER_SEGMENTS_PER_WAVELENGTH / t.segments_per_wavelength;
}

NecError refused(std::string message) {
  return {NecErrorKind::DeckRefused, std::move(message)};
}

double distance(const Point& a, const Point& b) {
  return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// One wire of the deck.
struct Wire {
  int tag = 0;
  int segments = 0;
  Point from{};
  Point to{};
  double radius = 0.0;
  double segment = 0.0;  // its segments' length
};

// The deck's wires as they are laid, tagged in order from 1.
class Wires {
 public:
  int add(int segments, const Point& from, const Point& to, double radius) {
    wires_.push_back({static_cast<int>(wires_.size()) + 1, segments, from, to, radius,
                      distance(from, to) / segments});
    return wires_.back().tag;
  }
  const std::vector<Wire>& all() const { return wires_; }

  // The segment rules of the gamma decks: no segment under
  // REFUSED_SEGMENT_RATIO radii of its wire, the extended kernel under
  // EXTENDED_KERNEL_RATIO, and segments meeting at a junction within
  // MAX_JUNCTION_RATIO of each other's length.
  std::optional<NecError> check(bool& extended_kernel) const {
    extended_kernel = false;
    for (const Wire& w : wires_) {
      const double ratio = w.segment / w.radius;
      if (!(ratio >= REFUSED_SEGMENT_RATIO)) {
        return refused(format_text(
            "the tower deck's segments of %.4g in on a wire of %.4g in radius are %.3g of its "
            "radii, under NEC-2's %g",
            w.segment, w.radius, ratio, REFUSED_SEGMENT_RATIO));
      }
      if (ratio < EXTENDED_KERNEL_RATIO) extended_kernel = true;
    }
    for (const Wire& a : wires_) {
      for (const Wire& b : wires_) {
        const double shorter = std::min(a.segment, b.segment);
        const double near = 1e-6 * shorter;
        const bool meet = distance(a.from, b.from) <= near || distance(a.from, b.to) <= near ||
                          distance(a.to, b.to) <= near;
        if (meet && a.segment > MAX_JUNCTION_RATIO * shorter) {
          return refused(format_text(
              "the tower deck's segments of %.4g in and %.4g in meet: NEC-2 needs them within a "
              "factor of %g",
              a.segment, b.segment, MAX_JUNCTION_RATIO));
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<Wire> wires_;
};

std::string wire_card(const Wire& w) {
  return format_text("GW %d %d %.6g %.6g %.6g %.6g %.6g %.6g %.6g", w.tag, w.segments, w.from[0],
                     w.from[1], w.from[2], w.to[0], w.to[1], w.to[2], w.radius);
}

// A straight run of wire in pieces: at a tapered end, one-segment pieces
// that start at `first` and double while they stay below `nominal`, and
// between the ends a piece of `middle` segments (0: of about `nominal`
// each). NEC-2 wants the segments that meet at a junction about as long as
// each other: the strap's and the feed wire's, a spacing long, meet the
// tower's and the gamma wire's there, and the tapers carry them up to the
// deck's segment length; without them NEC-2's input resistance of the feed
// moves by a tenth for each halving of the segments.
struct Piece {
  double from = 0.0;
  double to = 0.0;
  int segments = 1;
};

struct Tapered {
  std::vector<Piece> pieces;
  int middle = 0;  // the middle piece's segments
};

Tapered tapered(double from, double to, double first, double nominal, bool at_from, bool at_to,
                int middle) {
  std::vector<double> low{from};
  std::vector<double> high{to};
  double l = first;
  for (; l < nominal && high.back() - low.back() > 4.0 * l; l *= 2.0) {
    if (at_from) low.push_back(low.back() + l);
    if (at_to) high.push_back(high.back() - l);
  }
  Tapered t;
  for (std::size_t i = 0; i + 1 < low.size(); ++i) t.pieces.push_back({low[i], low[i + 1], 1});
  const double length = high.back() - low.back();
  // Segments no longer than the taper's next step, l, so that a short
  // middle still meets the taper's last piece within the junction rule.
  const double longest = std::min(nominal, l);
  t.middle = middle > 0 ? middle : std::max(1, static_cast<int>(std::ceil(length / longest)));
  t.pieces.push_back({low.back(), high.back(), t.middle});
  for (std::size_t i = high.size() - 1; i > 0; --i) t.pieces.push_back({high[i], high[i - 1], 1});
  return t;
}

// The radials from the tower's foot at height `foot`, evenly round it,
// tapered from the hub, where they meet the tower's short lowest piece.
void add_radials(Wires& wires, const TowerModel& t, double foot) {
  const std::vector<Piece> pieces =
      tapered(0.0, t.radial_length_in, FEED_HEIGHT_IN * taper_scale(t), nominal_of(t), true, false,
              0)
          .pieces;
  for (int i = 0; i < t.radials; ++i) {
    const double a = 2.0 * std::numbers::pi * i / t.radials;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (const Piece& p : pieces) {
      wires.add(p.segments, {p.from * c, p.from * s, foot}, {p.to * c, p.to * s, foot},
                RADIAL_DIAMETER_IN / 2.0);
    }
  }
}

// The cage's wire `i` at height z: wire 0 faces the gamma wire, along x.
Point on_cage(const TowerCage& cage, int i, double z) {
  const double a = 2.0 * std::numbers::pi * i / cage.wires;
  // Zero where the circle crosses an axis, not a rounding error's 1e-16.
  const auto clean = [&](double v) { return std::abs(v) < 1e-9 * cage.radius ? 0.0 : v; };
  return {clean(cage.radius * std::cos(a)), clean(cage.radius * std::sin(a)), z};
}

// The cage's wires bonded at height z by spokes from its axis, as a
// lattice tower's bracing bonds its legs; in segments no longer than twice
// `near`, the shortest segment they meet.
void add_spokes(Wires& wires, const TowerCage& cage, double z, double near) {
  const int segments = std::max(1, static_cast<int>(std::ceil(cage.radius / (2.0 * near))));
  for (int i = 0; i < cage.wires; ++i) {
    wires.add(segments, {0, 0, z}, on_cage(cage, i, z), cage.wire_radius);
  }
}

// Every wire of the cage in the same pieces, so that their segments lie
// side by side; the tags of their lowest pieces.
std::vector<int> add_cage_pieces(Wires& wires, const TowerCage& cage,
                                 const std::vector<Piece>& pieces) {
  std::vector<int> lowest;
  for (int i = 0; i < cage.wires; ++i) {
    for (const Piece& p : pieces) {
      const int tag =
          wires.add(p.segments, on_cage(cage, i, p.from), on_cage(cage, i, p.to), cage.wire_radius);
      if (&p == &pieces.front()) lowest.push_back(tag);
    }
  }
  return lowest;
}

std::optional<NecError> segment_bound(const Wires& wires) {
  int segments = 0;
  for (const Wire& w : wires.all()) segments += w.segments;
  if (segments <= MAX_SEGMENTS) return std::nullopt;
  return refused(
      format_text("the shunt-fed tower's deck would have %d segments, more than the "
                  "%d NEC-2 takes here: give fewer or shorter radials",
                  segments, MAX_SEGMENTS));
}

// The comment as CM cards, as text.
std::string comment_text(const std::string& comment) {
  std::string text;
  for (const std::string& card : comment_cards(comment)) text += card + '\n';
  return text;
}

// The deck as text: its heading, the wires, inches to metres, the kernel,
// the ground, the source's cards and one frequency; or the refusal of
// wires that break the segment rules or the bound on segments.
NecOutcome<std::string> finished(std::string text, const Wires& wires, const TowerModel& t,
                                 const std::string& source) {
  bool extended_kernel = false;
  if (auto error = wires.check(extended_kernel)) return *error;
  if (auto error = segment_bound(wires)) return *error;
  for (const Wire& w : wires.all()) text += wire_card(w) + '\n';
  text += format_text("GS 0 0 %.6g\nGE 1\n", METRES_PER_INCH);
  if (extended_kernel) text += "EK\n";
  if (t.ground && t.ground->kind == GroundKind::Perfect) {
    text += "GN 1\n";
  } else {
    const double permittivity = t.ground ? t.ground->permittivity : AVERAGE_GROUND_PERMITTIVITY;
    const double conductivity = t.ground ? t.ground->conductivity : AVERAGE_GROUND_CONDUCTIVITY;
    text += format_text("GN 2 0 0 0 %s %s\n", shortest(permittivity).c_str(),
                        shortest(conductivity).c_str());
  }
  return text + source + format_text("FR 0 1 0 0 %.9g 0\nXQ\nEN\n", t.frequency_mhz);
}

// What the tower's model cannot take, or none.
std::optional<NecError> model_refusal(const TowerModel& t) {
  if (t.ground && t.ground->kind == GroundKind::Free) {
    return refused("a tower stands on the ground: give a --ground other than free space");
  }
  if (t.radials < 0 || t.radials > MAX_RADIALS) {
    return refused(format_text("--radials must be 0 to %d", MAX_RADIALS));
  }
  return std::nullopt;
}

std::string tower_text(const TowerModel& t) {
  const TowerCage cage = tower_cage(t);
  return format_text("a cage of %d wires of %.3g in on %.3g in", cage.wires, 2.0 * cage.wire_radius,
                     cage.radius);
}

}  // namespace

int tower_base_share(const TowerModel& tower) {
  return tower.radials == 0 ? tower.cage_wires : 1;
}

TowerCage tower_cage(const TowerModel& t) {
  const double a = t.diameter_in / 2.0;
  const int n = std::max(t.cage_wires, 3);
  const double r = a * CAGE_WIRE_RADIUS_FRACTION;
  // N wires of radius r on a circle of radius R act as one wire of radius
  // (N r R^(N-1))^(1/N).
  const double radius = std::exp((n * std::log(a) - std::log(n * r)) / (n - 1));
  return {n, r, radius};
}

std::string tower_ground_name(const TowerModel& tower) {
  return tower.ground ? ground_description(*tower.ground) : std::string("average ground");
}

std::string tower_ground_text(const TowerModel& tower) {
  if (tower.radials == 0) return "over " + tower_ground_name(tower);
  return format_text("with %d radials of %s over %s", tower.radials,
                     length_text(tower.radial_length_in, LengthUnit::Inch).c_str(),
                     tower_ground_name(tower).c_str());
}

std::string tower_model_text(const TowerModel& tower) {
  return tower_text(tower);
}

StrapSegments strap_segments(const TowerModel& t, const ShuntFeed& g) {
  const double feed = (t.radials == 0 ? 0.0 : RADIAL_HEIGHT_IN) + FEED_HEIGHT_IN;
  const double first = (g.spacing_in - tower_cage(t).radius) * taper_scale(t);
  return {tapered(feed, g.strap_in, first, nominal_of(t), true, true, 0).middle,
          tapered(g.strap_in, t.height_in, first, nominal_of(t), true, false, 0).middle};
}

NecOutcome<std::string> tower_base_deck(const TowerModel& t) {
  if (const std::optional<NecError> refusal = model_refusal(t)) return *refusal;
  const double foot = t.radials == 0 ? 0.0 : RADIAL_HEIGHT_IN;
  std::string cards =
      comment_text(format_text("tower of %s, %s in equivalent diameter as %s, %s, fed at its "
                               "base, by gamma_tune",
                               length_text(t.height_in, LengthUnit::Inch).c_str(),
                               shortest(t.diameter_in).c_str(), tower_text(t).c_str(),
                               tower_ground_text(t).c_str())) +
      "CE\n";
  Wires wires;
  if (t.radials > 0) {
    // Over radials the cage stands on a short stub from their hub, which
    // holds the source, and spokes out to its wires.
    const TowerCage cage = tower_cage(t);
    const double base = foot + CAGE_STUB_IN;
    wires.add(1, {0, 0, foot}, {0, 0, base}, cage.wire_radius);
    add_spokes(wires, cage, base, cage.radius);
    add_cage_pieces(
        wires, cage,
        tapered(base, t.height_in, cage.radius * taper_scale(t), nominal_of(t), true, false, 0)
            .pieces);
    add_radials(wires, t, foot);
  } else {
    // On the ground each of the cage's wires stands on it, fed at its
    // foot: the sources in parallel, alike by symmetry, so that the
    // tower's impedance is one source's over the wires (tower_base_share).
    const TowerCage cage = tower_cage(t);
    const std::vector<int> feet = add_cage_pieces(
        wires, cage,
        tapered(0.0, t.height_in, FEED_HEIGHT_IN * taper_scale(t), nominal_of(t), true, false, 0)
            .pieces);
    std::string sources;
    for (const int tag : feet) sources += format_text("EX 0 %d 1 0 1 0\n", tag);
    return finished(std::move(cards), wires, t, sources);
  }
  return finished(std::move(cards), wires, t, "EX 0 1 1 0 1 0\n");
}

NecOutcome<std::string> shunt_fed_deck(const TowerModel& t, const ShuntFeed& g) {
  const double foot = t.radials == 0 ? 0.0 : RADIAL_HEIGHT_IN;
  const double feed = foot + FEED_HEIGHT_IN;
  if (!(g.strap_in > feed && g.strap_in < t.height_in)) {
    return refused("the strap must lie between the feed wire and the tower's top");
  }
  if (const std::optional<NecError> refusal = model_refusal(t)) return *refusal;
  const TowerCage cage = tower_cage(t);
  const double s = g.spacing_in;
  const double wire = g.wire_diameter_in / 2.0;
  // The feed wire and the strap meet the cage's wire that faces the gamma
  // wire.
  const double r = cage.radius;
  if (!(s - r > cage.wire_radius + wire)) {
    return refused(format_text(
        "the gamma wire at %s in from the tower's axis meets the tower's cage, of %.4g in "
        "radius: give a wider --spacing",
        shortest(s).c_str(), r));
  }
  const double first = (s - r) * taper_scale(t);
  const Tapered section =
      tapered(feed, g.strap_in, first, nominal_of(t), true, true, g.segments_to_strap);
  const Tapered above =
      tapered(g.strap_in, t.height_in, first, nominal_of(t), true, false, g.segments_above_strap);
  std::string cards =
      comment_text(format_text(
          "shunt-fed tower of %s as %s, %s; gamma wire of %s in at %s in, strap at %s, %.2f pF, "
          "by gamma_tune",
          length_text(t.height_in, LengthUnit::Inch).c_str(), tower_text(t).c_str(),
          tower_ground_text(t).c_str(), shortest(g.wire_diameter_in).c_str(),
          shortest(g.spacing_in).c_str(), length_text(g.strap_in, LengthUnit::Inch).c_str(),
          g.capacitance_pf)) +
      comment_text(
          "wire 1: the feed wire, source and capacitor on its one segment; 2: the strap; then "
          "the stub, the cage's spokes and wires, the gamma wire, the radials; in inches") +
      "CE\n";
  Wires wires;
  // The feed wire (the source and the capacitor) and the strap, one
  // segment each.
  const int feed_tag = wires.add(1, {r, 0, feed}, {s, 0, feed}, wire);
  wires.add(1, {s, 0, g.strap_in}, {r, 0, g.strap_in}, wire);
  // Over radials the cage stands on a stub from their hub; on the ground
  // each of its wires stands on it. Below the feed, tapered to it.
  const double base = t.radials > 0 ? foot + CAGE_STUB_IN : 0.0;
  if (t.radials > 0) {
    wires.add(1, {0, 0, foot}, {0, 0, base}, cage.wire_radius);
    add_spokes(wires, cage, base, std::min(CAGE_STUB_IN, first));
  }
  std::vector<Piece> pieces = tapered(base, feed, first, nominal_of(t), false, true, 0).pieces;
  for (const Tapered* part : {&section, &above}) {
    for (const Piece& p : part->pieces) pieces.push_back(p);
  }
  for (const double z : {feed, g.strap_in}) add_spokes(wires, cage, z, first);
  add_cage_pieces(wires, cage, pieces);
  for (const Piece& p : section.pieces) {
    wires.add(p.segments, {s, 0, p.from}, {s, 0, p.to}, wire);
  }
  add_radials(wires, t, foot);
  std::string source;
  if (g.capacitance_pf > 0.0) {
    source = format_text("LD 0 %d 1 1 0 0 %.6e\n", feed_tag, g.capacitance_pf * 1e-12);
  }
  source += format_text("EX 0 %d 1 0 1 0\n", feed_tag);
  return finished(std::move(cards), wires, t, source);
}

}  // namespace gamma_match::tune::nec
