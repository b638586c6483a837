#include "gamma_match/tune/nec/nec_deck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

Point along(const Point& origin, const Point& direction, double distance) {
  return {origin[0] + direction[0] * distance, origin[1] + direction[1] * distance,
          origin[2] + direction[2] * distance};
}

double distance(const Point& a, const Point& b) {
  return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

Point unit_from_to(const Point& a, const Point& b) {
  const double l = distance(a, b);
  return {(b[0] - a[0]) / l, (b[1] - a[1]) / l, (b[2] - a[2]) / l};
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

int segments_for(double length, double segment) {
  const long n = std::lround(length / segment);
  return n < 1 ? 1 : static_cast<int>(n);
}

int segments_within(double length, double segment) {
  const double n = std::floor(length / segment * (1.0 + 1e-12));
  return n < 1.0 ? 1 : static_cast<int>(n);
}

bool finite_positive(double value) {
  return std::isfinite(value) && value > 0.0;
}

bool tubes_positive(const ElementLine& e) {
  for (const TubeSection& tube : e.taper) {
    if (!finite_positive(tube.length) || !finite_positive(tube.diameter)) return false;
  }
  return true;
}

NecError refused(std::string message) {
  return nec_error(NecErrorKind::DeckRefused, std::move(message));
}

// Whether the segments of a wire are cut by this program along the
// element and rod (so that another segmentation could lengthen them),
// rather than fixed by the spacing, as the feed wire's and the strap's are.
bool segmented_here(const NecWire& w) {
  return w.name.starts_with("element") || w.name.find(" rod") != std::string::npos ||
         w.name.starts_with("gamma rod") || w.name.starts_with("the capacitor's tube");
}

// The kernel follows the thickest wire for its segment length, unless the
// request asks for the plain one; a ratio below the refusal bound is
// answered before any deck is written.
std::optional<NecError> choose_kernel(NecDeck& deck, std::size_t own_wires_from, bool plain) {
  double own = INFINITY;
  double all = INFINITY;
  std::string shortest;
  bool ours = false;
  for (std::size_t i = 0; i < deck.wires.size(); ++i) {
    const double ratio = deck.wires[i].segment_length() / deck.wires[i].radius;
    all = std::min(all, ratio);
    if (i >= own_wires_from && !(ratio >= own)) {
      own = ratio;
      shortest = deck.wires[i].name;
      ours = segmented_here(deck.wires[i]);
    }
  }
  deck.smallest_segment_ratio = own;
  deck.extended_kernel = !plain && all < EXTENDED_KERNEL_RATIO;
  deck.mixed_radii = mixed_radii(deck.wires);
  if (!(own >= REFUSED_SEGMENT_RATIO)) {
    return refused(
        "segments of " + number(own) + " wire radii (" + shortest +
        ") are too short for NEC-2's thin-wire model, even with its extended kernel: a segment "
        "must be at least " +
        number(REFUSED_SEGMENT_RATIO) + " radii of its wire long; " +
        (ours ? "no segmentation of the element and rod at S/3, or at " +
                    number(REFUSED_SEGMENT_RATIO) +
                    " radii of the thicker where S/3 is shorter, gives them that here: "
              : "") +
        "widen the spacing or model a thinner element");
  }
  return std::nullopt;
}

// Where two of the gamma's wires meet, NEC-2 wants their segments of
// about one length: within MAX_JUNCTION_RATIO of each other.
std::optional<NecError> check_junctions(const NecDeck& deck, std::size_t own_wires_from) {
  const auto meets = [](const NecWire& a, const NecWire& b) {
    const double near = 1e-9 * std::max(a.length(), b.length());
    for (const Point& p : {a.from, a.to}) {
      for (const Point& q : {b.from, b.to}) {
        if (distance(p, q) <= near) return true;
      }
    }
    return false;
  };
  for (std::size_t i = own_wires_from; i < deck.wires.size(); ++i) {
    for (std::size_t j = i + 1; j < deck.wires.size(); ++j) {
      const NecWire& a = deck.wires[i];
      const NecWire& b = deck.wires[j];
      if (!meets(a, b)) continue;
      const double longer = std::max(a.segment_length(), b.segment_length());
      const double shorter = std::min(a.segment_length(), b.segment_length());
      if (longer > MAX_JUNCTION_RATIO * shorter) {
        return refused("segments of " + number(a.segment_length()) + " (" + a.name + ") and " +
                       number(b.segment_length()) + " (" + b.name +
                       ") meet at a junction: NEC-2 needs neighbouring segments within a factor "
                       "of " +
                       number(MAX_JUNCTION_RATIO) + " of each other");
      }
    }
  }
  return std::nullopt;
}

void take_environment(NecDeck& deck, const DeckRequest& request) {
  deck.metres_per_unit = request.metres_per_unit;
  deck.frequencies = request.frequencies;
  deck.average_gain = request.average_gain;
  deck.comments = request.comments;
  deck.over_ground = over_ground(request);
  if (request.ground && request.ground->kind == GroundKind::Perfect) {
    deck.environment_cards.push_back("GN 1");
  } else if (request.ground && request.ground->kind == GroundKind::Real) {
    deck.environment_cards.push_back("GN 2 0 0 0 " + number(request.ground->permittivity) + " " +
                                     number(request.ground->conductivity));
  }
  for (const std::string& card : request.base_cards) {
    // A ground of the request's own replaces the base deck's GN card.
    const bool gn = card.size() >= 2 && std::toupper(static_cast<unsigned char>(card[0])) == 'G' &&
                    std::toupper(static_cast<unsigned char>(card[1])) == 'N';
    if (!(request.ground && gn)) deck.environment_cards.push_back(card);
  }
}

// The capacitor's tube within the rod, and as itself clear of the element.
std::optional<NecError> check_tube(const DeckRequest& request) {
  const GammaGeometry& g = request.gamma;
  if (!g.capacitor_inside) return std::nullopt;
  if (!(*g.capacitor_inside > 0.0 && *g.capacitor_inside < g.rod_length)) {
    return refused("the capacitor's tube, " + message_length(request, *g.capacitor_inside) +
                   ", does not fit inside " + request.rod_name + " of " +
                   message_length(request, g.rod_length));
  }
  if (!g.tube_diameter) return std::nullopt;
  if (!finite_positive(*g.tube_diameter) || !(*g.tube_diameter > g.rod_diameter)) {
    return refused("the capacitor's tube, " + message_length(request, *g.tube_diameter) +
                   " outside, must be thicker than the rod, " +
                   message_length(request, g.rod_diameter));
  }
  const double clear = (request.element.diameter + *g.tube_diameter) / 2.0;
  if (!(g.spacing > clear)) {
    return refused("a spacing of " + message_length(request, g.spacing) +
                   " lets the capacitor's tube and the element touch: it must exceed half "
                   "their diameters' sum, " +
                   message_length(request, clear));
  }
  return std::nullopt;
}

// A deck over the request's environment holding the base deck's wires,
// and in `tag` the highest of their tags and the driven one, from which
// the match's own wires count on.
NecDeck started_deck(const DeckRequest& request, int& tag) {
  NecDeck deck;
  take_environment(deck, request);
  deck.wires = request.base_wires;
  tag = request.driven_tag;
  for (const NecWire& w : request.base_wires) tag = std::max(tag, w.tag);
  return deck;
}

std::optional<NecError> check_frequencies(const FrequencyPlan& plan) {
  if (!finite_positive(plan.start_mhz) || plan.count < 1 || !std::isfinite(plan.step_mhz) ||
      !(plan.start_mhz + plan.step_mhz * (plan.count - 1) > 0.0)) {
    return refused("the frequencies must be positive");
  }
  return std::nullopt;
}

// Element, rods, straps and capacitors that can be modelled at all, in
// the words of the request's match: one rod, strap and capacitor, or a
// T's two.
std::optional<NecError> check_geometry(const DeckRequest& request) {
  const ElementLine& e = request.element;
  const GammaGeometry& g = request.gamma;
  const bool t = request.shape->sides > 1;
  if (!finite_positive(distance(e.from, e.to)) || !finite_positive(e.diameter) ||
      !tubes_positive(e)) {
    return refused("the element needs a positive length and diameter");
  }
  if (!finite_positive(g.rod_diameter) || !finite_positive(g.spacing)) {
    return refused(t ? "the T match's rods need a positive diameter and spacing"
                     : "the gamma rod needs a positive diameter and spacing");
  }
  if (g.strap_diameter && !finite_positive(*g.strap_diameter)) {
    return refused(t ? "the straps need a positive diameter"
                     : "the strap needs a positive diameter");
  }
  if (!(g.spacing > (e.diameter + g.rod_diameter) / 2.0)) {
    return refused("a spacing of " + message_length(request, g.spacing) + " lets " +
                   (t ? "rods" : "rod") +
                   " and element touch: it must exceed half their diameters' sum, " +
                   message_length(request, (e.diameter + g.rod_diameter) / 2.0));
  }
  if (g.capacitance_pf && !finite_positive(*g.capacitance_pf)) {
    return refused(t ? "the capacitors must be positive" : "the capacitor must be positive");
  }
  return std::nullopt;
}

}  // namespace

namespace {

struct NamedGround {
  const char* name;
  GroundKind kind;
  double permittivity;
  double conductivity;
};

// Typical figures for common grounds at HF: the rows of the published
// table of conductivities and dielectric constants for common types of
// earth that the manual names; a site's own are given by permittivity and
// conductivity.
constexpr NamedGround GROUNDS[] = {
    {"free", GroundKind::Free, 0.0, 0.0},
    {"perfect", GroundKind::Perfect, 0.0, 0.0},
    {"average", GroundKind::Real, AVERAGE_GROUND_PERMITTIVITY, AVERAGE_GROUND_CONDUCTIVITY},
    {"poor", GroundKind::Real, 13.0, 0.002},
    {"good", GroundKind::Real, 20.0, 0.0303},
    {"sea", GroundKind::Real, 81.0, 5.0},
    {"fresh", GroundKind::Real, 80.0, 0.001},
    {"city", GroundKind::Real, 5.0, 0.001},
};

}  // namespace

std::optional<Ground> ground_named(const std::string& name) {
  for (const NamedGround& g : GROUNDS) {
    if (name == g.name) return Ground{g.kind, g.permittivity, g.conductivity, g.name};
  }
  return std::nullopt;
}

std::string ground_choices() {
  std::string text;
  const std::size_t n = std::size(GROUNDS);
  for (std::size_t i = 0; i < n; ++i) {
    text += GROUNDS[i].name;
    if (i + 2 < n) text += ", ";
    if (i + 2 == n) text += " or ";
  }
  return text;
}

std::string ground_description(const Ground& ground) {
  char text[160];
  switch (ground.kind) {
    case GroundKind::Free:
      return "free space";
    case GroundKind::Perfect:
      return "perfect ground";
    case GroundKind::Real:
      break;
  }
  std::snprintf(text, sizeof text, "%s%sground (relative permittivity %.6g, %.6g S/m)",
                ground.name.c_str(), ground.name.empty() ? "" : " ", ground.permittivity,
                ground.conductivity);
  return text;
}

double lowest_plausible_agt(const DeckRequest& request) {
  return request.shape == &T_MATCH_SHAPE ? LOWEST_PLAUSIBLE_T_MATCH_AGT : LOWEST_PLAUSIBLE_AGT;
}

bool over_ground(const DeckRequest& request) {
  return request.ground ? request.ground->kind != GroundKind::Free : request.base_has_ground;
}

void raise(DeckRequest& request, double height) {
  for (NecWire& w : request.base_wires) {
    w.from[2] += height;
    w.to[2] += height;
  }
  request.element.from[2] += height;
  request.element.to[2] += height;
}

std::string message_length(const DeckRequest& request, double length) {
  return given_length_text(length * request.metres_per_unit / METRES_PER_INCH, request.unit);
}

bool mixed_radii(const std::vector<NecWire>& wires) {
  for (const NecWire& w : wires) {
    if (std::abs(w.radius - wires.front().radius) > 1e-6 * wires.front().radius) return true;
  }
  return false;
}

double NecWire::length() const {
  return distance(from, to);
}

ElementLine free_element(double length, double diameter, double height) {
  return {{0.0, -length / 2.0, height}, {0.0, length / 2.0, height}, {1.0, 0.0, 0.0}, diameter};
}

ElementLine tapered_element(const TubeList& half, double height) {
  ElementLine e = free_element(2.0 * taper_half_length(half.to_vector()),
                               half.empty() ? 0.0 : half.front().diameter, height);
  e.taper = half;
  return e;
}

std::vector<ModelVariant> model_variants() {
  return {
      ModelVariant{},
      ModelVariant{4, false, "S/4 segments"},
      ModelVariant{3, true, "feed wire of the rod's diameter"},
      ModelVariant{3, false, "feed wire in two more segments", FEED_SEGMENTS + 2},
  };
}

double gamma_segment_length(const DeckRequest& request) {
  const double nominal = request.gamma.spacing / request.variant.segments_per_spacing;
  return std::max(
      nominal,
      REFUSED_SEGMENT_RATIO * std::max(request.element.diameter, request.gamma.rod_diameter) / 2.0);
}

double capacitor_load_gap(const DeckRequest& request) {
  if (!request.gamma.capacitor_inside || !request.gamma.tube_diameter) return 0.0;
  DeckRequest baseline = request;
  baseline.variant = ModelVariant{};
  return LOAD_PAST_MOUTH_SEGMENTS * gamma_segment_length(baseline);
}

int feed_wire_segments(const DeckRequest& request, int baseline, double radius) {
  const int more = baseline + std::max(0, request.variant.feed_segments - FEED_SEGMENTS);
  return request.gamma.spacing / more >= REFUSED_SEGMENT_RATIO * radius ? more : baseline;
}

bool fitted_segments(const DeckRequest& request) {
  const double nominal = request.gamma.spacing / request.variant.segments_per_spacing;
  return nominal < FITTED_SEGMENT_RATIO *
                       std::max(request.element.diameter, request.gamma.rod_diameter) / 2.0;
}

double rod_room(const DeckRequest& request) {
  const ElementLine& e = request.element;
  return e.taper.empty() ? distance(e.from, e.to) / 2.0 : e.taper.front().length;
}

namespace {

// A tapered element's tubes past the centre one, the far half's and the
// near half's, a wire each of the tube's radius, from `segment`.
void add_outer_tubes(NecDeck& deck, const ElementLine& e, double segment,
                     int (*count)(double, double), int& tag) {
  const Point axis = unit_from_to(e.from, e.to);
  const Point centre = along(e.from, axis, distance(e.from, e.to) / 2.0);
  for (const double side : {-1.0, 1.0}) {
    double from = e.taper.front().length;
    for (std::size_t i = 1; i < e.taper.size(); ++i) {
      const TubeSection& tube = e.taper[i];
      const double to = from + tube.length;
      deck.wires.push_back(
          {++tag, count(tube.length, segment), along(centre, axis, side * from),
           along(centre, axis, side * to), tube.diameter / 2.0,
           format_text("element, %stube %zu", side < 0.0 ? "far half, " : "", i + 1)});
      from = to;
    }
  }
}

}  // namespace

NecOutcome<NecDeck> build_gamma_deck(const DeckRequest& request) {
  const ElementLine& e = request.element;
  const GammaGeometry& g = request.gamma;
  const double half = distance(e.from, e.to) / 2.0;
  if (auto error = check_geometry(request)) return *error;
  if (auto error = check_tube(request)) return *error;
  if (g.shunt_pf && !finite_positive(*g.shunt_pf)) {
    return refused("the shunt capacitor must be positive");
  }
  if (auto error = check_frequencies(request.frequencies)) return *error;
  const double segment = gamma_segment_length(request);
  // Fitted to the wires, the counts are rounded down, so that no segment
  // is shorter than the length chosen.
  const auto count = fitted_segments(request) ? segments_within : segments_for;
  const double room = rod_room(request);
  if (!finite_positive(g.rod_length) || !(g.rod_length <= room - segment / 2.0)) {
    if (!e.taper.empty() && finite_positive(g.rod_length)) {
      return refused(format_text(
          "%s, %s, reaches past the element's centre tube, %s from the centre: the rod and its "
          "strap sit beside the centre tube, whose diameter the match is designed for, and must "
          "end half a segment short of its end, at most %s; lengthen the centre tube or move the "
          "step",
          request.rod_name.c_str(), message_length(request, g.rod_length).c_str(),
          message_length(request, room).c_str(),
          message_length(request, room - segment / 2.0).c_str()));
    }
    return refused(request.rod_name + ", " + message_length(request, g.rod_length) +
                   ", does not fit on the element: it must be positive and end half a segment "
                   "short of the element's end, at most " +
                   message_length(request, half - segment / 2.0));
  }

  const Point centre = along(e.from, unit_from_to(e.from, e.to), half);
  const Point axis = unit_from_to(e.from, e.to);
  const Point strap_foot = along(centre, axis, g.rod_length);
  const Point feed_top = along(centre, e.offset, g.spacing);
  const Point strap_top = along(strap_foot, e.offset, g.spacing);

  // One segment length along element and rod, set by the gamma section, so
  // that each of the rod's segments lies beside one of the element's.
  const FixedSegments& fixed = g.segments;
  const int gamma_segments =
      fixed.gamma_section > 0 ? fixed.gamma_section : count(g.rod_length, segment);
  const double equal = g.rod_length / gamma_segments;
  const double element_radius = e.diameter / 2.0;
  const double rod_radius = g.rod_diameter / 2.0;
  const double feed_radius = request.variant.feed_of_rod_diameter ? rod_radius : element_radius;

  int tag = 0;
  NecDeck deck = started_deck(request, tag);
  const std::size_t own = deck.wires.size();
  auto next_tag = [&tag] { return ++tag; };
  // A tapered element's far half has its centre tube here, its outer
  // tubes after the gamma's six wires.
  const Point far_end = e.taper.empty() ? e.from : along(centre, axis, -room);
  deck.wires.push_back({request.driven_tag,
                        fixed.far_half > 0 ? fixed.far_half : count(room, equal), far_end, centre,
                        element_radius,
                        e.taper.empty() ? "element, far half" : "element, far half, centre tube"});
  deck.wires.push_back({next_tag(), gamma_segments, centre, strap_foot, element_radius,
                        "element, gamma section beside the rod"});
  deck.wires.push_back(
      {next_tag(), fixed.beyond_strap > 0 ? fixed.beyond_strap : count(room - g.rod_length, equal),
       strap_foot, e.taper.empty() ? e.to : along(centre, axis, room), element_radius,
       e.taper.empty() ? "element, beyond the strap" : "element, centre tube beyond the strap"});
  // A capacitor inside the rod: the rod in two wires, parted where the
  // capacitor's tube ends, so that the load stays there as the rod moves;
  // the first of the rod's diameter, or the tube itself. The gamma
  // section's segments are shared between the two.
  const bool inside = g.capacitor_inside.has_value();
  const double tube_length = g.capacitor_inside.value_or(0.0);
  const Point tube_end = along(feed_top, axis, tube_length);
  const int tube_segments = fixed.tube > 0 ? fixed.tube : count(tube_length, equal);
  const int past_tube =
      fixed.past_tube > 0 ? fixed.past_tube : count(g.rod_length - tube_length, equal);
  // The load on the first segment past the mouth, or on the one whose
  // centre lies nearest the load's point, a segment at least short of the
  // strap.
  const double gap = capacitor_load_gap(request);
  int load = 1;
  if (inside && gap > 0.0) {
    const double past_segment = (g.rod_length - tube_length) / past_tube;
    load = fixed.load > 0 ? fixed.load
                          : static_cast<int>(std::max(1L, std::lround(gap / past_segment + 0.5)));
    if (!(load < past_tube)) {
      return refused(request.rod_name + ", " + message_length(request, g.rod_length) +
                     ", reaches too little past the capacitor's tube, " +
                     message_length(request, tube_length) + ": its load sits " +
                     message_length(request, gap) +
                     " past the tube's mouth, and the rod must reach a segment beyond it, to "
                     "at least " +
                     message_length(request, tube_length + gap + past_segment));
    }
  }
  if (inside) {
    deck.wires.push_back(
        {next_tag(), past_tube, tube_end, strap_top, rod_radius,
         load == 1 && gap == 0.0
             ? "gamma rod from where the capacitor's tube ends, the capacitor on its first "
               "segment"
             : format_text("gamma rod from where the capacitor's tube ends, the capacitor on "
                           "its segment %d, %s past the tube's mouth",
                           load, message_length(request, gap).c_str())});
  } else {
    deck.wires.push_back(
        {next_tag(), gamma_segments, feed_top, strap_top, rod_radius, "gamma rod"});
  }
  // Three segments where they are long enough for the wire's radius, else
  // one: the source then sits on the feed wire's only segment.
  const int feed_segments = feed_wire_segments(
      request, g.spacing / FEED_SEGMENTS >= REFUSED_SEGMENT_RATIO * feed_radius ? FEED_SEGMENTS : 1,
      feed_radius);
  const double strap_radius = g.strap_diameter ? *g.strap_diameter / 2.0 : feed_radius;
  const int strap_segments =
      g.spacing / FEED_SEGMENTS >= REFUSED_SEGMENT_RATIO * strap_radius ? FEED_SEGMENTS : 1;
  const std::string on_feed =
      g.capacitor_inside
          ? (g.shunt_pf ? "feed wire, source and shunt capacitor on " : "feed wire, source on ")
      : g.shunt_pf ? "feed wire, source, series and shunt capacitors on "
                   : "feed wire, source and series capacitor on ";
  deck.wires.push_back({next_tag(), feed_segments, centre, feed_top, feed_radius,
                        on_feed + (feed_segments == 1 ? "its one segment" : "its middle segment")});
  deck.wires.push_back(
      {next_tag(), strap_segments, strap_foot, strap_top, strap_radius, "shorting strap"});
  if (inside) {
    deck.wires.push_back(
        {next_tag(), tube_segments, feed_top, tube_end,
         g.tube_diameter ? *g.tube_diameter / 2.0 : rod_radius,
         g.tube_diameter ? "the capacitor's tube, of its outside diameter, at the rod's feed end"
                         : "gamma rod along the capacitor's tube, from its feed end"});
  }
  if (!e.taper.empty()) add_outer_tubes(deck, e, segment, count, tag);
  if (auto error = choose_kernel(deck, own, request.plain_kernel)) return *error;
  if (auto error = check_junctions(deck, own)) return *error;
  deck.segments = {deck.wires[own].segments, gamma_segments, deck.wires[own + 2].segments};
  if (inside) {
    deck.segments.tube = tube_segments;
    deck.segments.past_tube = past_tube;
    deck.segments.load = load;
  }
  deck.source_tag = deck.wires[own + 4].tag;
  deck.source_segment = feed_segments / 2 + 1;
  deck.load_pf = g.capacitance_pf;
  deck.shunt_pf = g.shunt_pf;
  if (g.capacitor_inside) {
    // The rod's segment past the tube's end that carries the load.
    deck.load_tag = deck.wires[own + 3].tag;
    deck.load_segment = load;
    deck.load_port = request.load_port && request.frequencies.count == 1;
  }
  return deck;
}

int series_capacitors(const DeckRequest& request) {
  return request.shape->sides;
}

double shortest_rod(const DeckRequest& request) {
  return request.shape->shortest_rod(request);
}

std::string match_name(const DeckRequest& request) {
  return request.shape->name;
}

NecOutcome<NecDeck> build_t_match_deck(const DeckRequest& request) {
  const ElementLine& e = request.element;
  const GammaGeometry& g = request.gamma;
  const double half = distance(e.from, e.to) / 2.0;
  if (auto error = check_geometry(request)) return *error;
  if (g.capacitor_inside) {
    return refused("a T match's capacitors sit on its balanced feed, not inside the rods");
  }
  if (auto error = check_frequencies(request.frequencies)) return *error;
  const double segment = gamma_segment_length(request);
  const double shortest = shortest_rod(request);
  // A tapered element's rods and straps sit beside its centre tube.
  const double room = rod_room(request);
  if (!finite_positive(g.rod_length) || !(g.rod_length >= shortest) ||
      !(g.rod_length <= room - segment / 2.0)) {
    return refused(request.rod_name + ", " + message_length(request, g.rod_length) +
                   ", does not fit on the element: each side's rod, from the centre, must reach " +
                   message_length(request, shortest) +
                   " (half the balanced feed and a segment) and end half a segment short of the " +
                   (e.taper.empty() ? "element's end" : "centre tube's end") + ", at most " +
                   message_length(request, room - segment / 2.0));
  }
  // Fitted to the wires, the counts are rounded down, so that no segment
  // is shorter than the length chosen.
  const bool fitted = fitted_segments(request);
  const auto count = fitted ? segments_within : segments_for;
  // The balanced feed as long as the spacing, like the gamma's feed wire,
  // in an odd number of segments (three at the least) whatever their
  // length, so that the geometry does not move with the segmentation.
  const double feed_half = g.spacing / 2.0;
  int feed_segments = std::max(FEED_SEGMENTS, 2 * count(g.spacing / 2.0, segment) - 1);
  if (g.at_rod_ends) {
    // Of the odd counts, the one whose segments come nearest the rods' in
    // ratio: the capacitors sit on the end segments, beside that junction.
    const double per = g.spacing / segment;
    const auto off = [per](int n) { return std::abs(std::log(per / n)); };
    feed_segments = std::max(FEED_SEGMENTS, 2 * static_cast<int>(std::floor(per / 2.0)) + 1);
    if (feed_segments > FEED_SEGMENTS && off(feed_segments - 2) < off(feed_segments)) {
      feed_segments -= 2;
    }
  }
  // The element's centre wire beside the feed is cut alike.
  feed_segments =
      feed_wire_segments(request, feed_segments, std::max(g.rod_diameter, e.diameter) / 2.0);
  const FixedSegments& fixed = g.segments;
  const int rod_segments =
      fixed.gamma_section > 0 ? fixed.gamma_section : count(g.rod_length - feed_half, segment);
  const double equal = (g.rod_length - feed_half) / rod_segments;
  const int beyond =
      fixed.beyond_strap > 0 ? fixed.beyond_strap : count(room - g.rod_length, equal);

  const Point axis = unit_from_to(e.from, e.to);
  const Point centre = along(e.from, axis, half);
  const auto at = [&](double x) { return along(centre, axis, x); };
  const auto beside = [&](const Point& p) { return along(p, e.offset, g.spacing); };
  const double element_radius = e.diameter / 2.0;
  const double rod_radius = g.rod_diameter / 2.0;
  const double feed_radius = rod_radius;
  const double strap_radius = g.strap_diameter ? *g.strap_diameter / 2.0 : feed_radius;
  const int strap_segments =
      g.spacing / FEED_SEGMENTS >= REFUSED_SEGMENT_RATIO * strap_radius ? FEED_SEGMENTS : 1;
  const double l = g.rod_length;

  int tag = 0;
  NecDeck deck = started_deck(request, tag);
  const std::size_t own = deck.wires.size();
  auto next_tag = [&tag] { return ++tag; };
  // The element in five wires, each beside its own along the rods' line.
  deck.wires.push_back({request.driven_tag, feed_segments, at(-feed_half), at(feed_half),
                        element_radius, "element, centre, beside the balanced feed"});
  deck.wires.push_back({next_tag(), rod_segments, at(-l), at(-feed_half), element_radius,
                        "element, one rod's side"});
  deck.wires.push_back({next_tag(), rod_segments, at(feed_half), at(l), element_radius,
                        "element, other rod's side"});
  const bool tapered = !e.taper.empty();
  deck.wires.push_back(
      {next_tag(), beyond, tapered ? at(-room) : e.from, at(-l), element_radius,
       tapered ? "element, centre tube beyond one strap" : "element, beyond one strap"});
  deck.wires.push_back({next_tag(), beyond, at(l), tapered ? at(room) : e.to, element_radius,
                        tapered ? "element, centre tube beyond the other strap"
                                : "element, beyond the other strap"});
  deck.wires.push_back({next_tag(), rod_segments, beside(at(-l)), beside(at(-feed_half)),
                        rod_radius, "T rod, one side"});
  deck.wires.push_back(
      {next_tag(), feed_segments, beside(at(-feed_half)), beside(at(feed_half)), feed_radius,
       g.at_rod_ends ? "balanced feed, of the rods' diameter: source on the middle segment, "
                       "each side's series capacitor on the end segment at its rod"
                     : "balanced feed, of the rods' diameter: source and each side's "
                       "series capacitor on the middle segment"});
  deck.wires.push_back({next_tag(), rod_segments, beside(at(feed_half)), beside(at(l)), rod_radius,
                        "T rod, other side"});
  deck.wires.push_back({next_tag(), strap_segments, at(-l), beside(at(-l)), strap_radius,
                        "shorting strap, one side"});
  deck.wires.push_back({next_tag(), strap_segments, at(l), beside(at(l)), strap_radius,
                        "shorting strap, other side"});
  if (tapered) add_outer_tubes(deck, e, segment, count, tag);
  if (auto error = choose_kernel(deck, own, request.plain_kernel)) return *error;
  if (auto error = check_junctions(deck, own)) return *error;
  const NecWire& feed = deck.wires[own + 6];
  deck.source_tag = feed.tag;
  deck.source_segment = feed_segments / 2 + 1;
  deck.load_pf = g.capacitance_pf;
  deck.load_tag = feed.tag;
  deck.load_segment = g.at_rod_ends ? 1 : deck.source_segment;
  deck.second_load_segment = g.at_rod_ends ? feed_segments : deck.source_segment;
  deck.lowest_plausible_agt = lowest_plausible_agt(request);
  deck.segments = {0, rod_segments, beyond};
  return deck;
}

NecOutcome<NecDeck> build_match_deck(const DeckRequest& request) {
  return request.shape->build(request);
}

namespace {

// The gamma's deck sets its rod no shortest length of its own.
double any_rod(const DeckRequest&) {
  return 0.0;
}

// A T's rod, from the centre, reaches past the half of its balanced feed
// (half the spacing) by a segment at the least.
double past_the_balanced_feed(const DeckRequest& request) {
  return request.gamma.spacing / 2.0 + gamma_segment_length(request);
}

}  // namespace

const MatchShape GAMMA_MATCH_SHAPE{.name = "gamma match",
                                   .element_fed = "centre-fed",
                                   .sides = 1,
                                   .refine_runs = MAX_REFINE_RUNS,
                                   .shortest_rod = any_rod,
                                   .build = build_gamma_deck};
const MatchShape T_MATCH_SHAPE{.name = "T match",
                               .element_fed = "unbroken, T-fed",
                               .sides = 2,
                               .refine_runs = MAX_T_MATCH_REFINE_RUNS,
                               .shortest_rod = past_the_balanced_feed,
                               .build = build_t_match_deck};

FixedSegments element_segments(const NecDeck& match_deck) {
  return match_deck.segments;
}

NecOutcome<NecDeck> build_element_deck(const DeckRequest& request, double segment_length) {
  const ElementLine& e = request.element;
  const double length = distance(e.from, e.to);
  if (!finite_positive(length) || !finite_positive(e.diameter) ||
      !finite_positive(segment_length) || !tubes_positive(e)) {
    return refused("the element needs a positive length and diameter");
  }
  if (auto error = check_frequencies(request.frequencies)) return *error;
  // The wire through the centre: the whole element, or a tapered one's
  // centre tube, both halves of it.
  const double centre_wire = e.taper.empty() ? length : 2.0 * e.taper.front().length;
  int segments = segments_for(centre_wire, segment_length);
  if (segments % 2 == 0) ++segments;
  // An odd count, one fewer rather than one more where one more would be
  // too short for the wire's radius.
  if (centre_wire / segments < REFUSED_SEGMENT_RATIO * e.diameter / 2.0 && segments > 1) {
    segments = segments_within(centre_wire, segment_length);
    if (segments % 2 == 0) --segments;
  }
  NecDeck deck;
  take_environment(deck, request);
  deck.wires = request.base_wires;
  const std::size_t own = deck.wires.size();
  const Point axis = unit_from_to(e.from, e.to);
  const Point centre = along(e.from, axis, length / 2.0);
  deck.wires.push_back(
      {request.driven_tag, segments, along(centre, axis, -centre_wire / 2.0),
       along(centre, axis, centre_wire / 2.0), e.diameter / 2.0,
       e.taper.empty() ? "element, fed at its centre" : "element, centre tube, fed at its centre"});
  if (!e.taper.empty()) {
    int tag = request.driven_tag;
    for (const NecWire& w : request.base_wires) tag = std::max(tag, w.tag);
    // Each tube's segments as long as the centre tube's, where its radius
    // allows.
    add_outer_tubes(deck, e, centre_wire / segments, segments_for, tag);
  }
  if (auto error = choose_kernel(deck, own, request.plain_kernel)) return *error;
  if (auto error = check_junctions(deck, own)) return *error;
  deck.source_tag = request.driven_tag;
  deck.source_segment = segments / 2 + 1;
  return deck;
}

std::vector<std::string> comment_cards(const std::string& comment) {
  std::vector<std::string> cards;
  std::string card = "CM";
  std::size_t at = 0;
  while (at < comment.size()) {
    const std::size_t end = std::min(comment.find(' ', at), comment.size());
    const std::string word = comment.substr(at, end - at);
    at = end + 1;
    if (card.size() > 2 && card.size() + 1 + word.size() > MAX_CARD_LENGTH) {
      cards.push_back(card);
      card = "CM";
    }
    // A word too long for one card is cut.
    card += ' ' + word.substr(0, MAX_CARD_LENGTH - 3);
  }
  cards.push_back(card);
  return cards;
}

std::string deck_text(const NecDeck& deck) {
  std::string text;
  auto line = [&text](const std::string& card) { text += card + '\n'; };
  auto comment = [&line](const std::string& c) {
    for (const std::string& card : comment_cards(c)) line(card);
  };
  for (const std::string& c : deck.comments) comment(c);
  for (const NecWire& w : deck.wires) comment("wire " + std::to_string(w.tag) + ": " + w.name);
  line("CE");
  for (const NecWire& w : deck.wires) {
    line("GW " + std::to_string(w.tag) + ' ' + std::to_string(w.segments) + ' ' +
         number(w.from[0]) + ' ' + number(w.from[1]) + ' ' + number(w.from[2]) + ' ' +
         number(w.to[0]) + ' ' + number(w.to[1]) + ' ' + number(w.to[2]) + ' ' + number(w.radius));
  }
  line("GS 0 0 " + number(deck.metres_per_unit));
  line(deck.over_ground ? "GE 1" : "GE 0");
  if (deck.extended_kernel) line("EK");
  for (const std::string& card : deck.environment_cards) line(card);
  // The currents on every segment would be most of the output; nothing here
  // reads them.
  line("PT -1 0 0 0");
  const std::string source = "EX 0 " + std::to_string(deck.source_tag) + ' ' +
                             std::to_string(deck.source_segment) + " 0 1 0";
  const int load_tag = deck.load_tag != 0 ? deck.load_tag : deck.source_tag;
  const int load_segment = deck.load_tag != 0 ? deck.load_segment : deck.source_segment;
  line(source);
  if (deck.load_pf) {
    line("LD 0 " + std::to_string(load_tag) + ' ' + std::to_string(load_segment) + ' ' +
         std::to_string(load_segment) + " 0 0 " + number(*deck.load_pf * 1e-12));
    if (deck.second_load_segment != 0) {
      const std::string other = std::to_string(deck.second_load_segment);
      line("LD 0 " + std::to_string(load_tag) + ' ' + other + ' ' + other + " 0 0 " +
           number(*deck.load_pf * 1e-12));
    }
  }
  // The average gain over the whole sphere (the upper half over ground),
  // the pattern itself left unprinted, on two grids: every 10 and every 20
  // degrees from the zenith, both every 20 degrees around it. The error in
  // the zenith angle falls as the square of the step, so (4 G10 - G20) / 3,
  // which the output's reader forms, lies closer to a 1 degree grid than a
  // 5 degree grid does, for a fifth of its directions; around the zenith
  // the pattern is periodic and 20 degrees already gives its average. A
  // second pattern card reuses the currents of the last frequency solved
  // only: with several frequencies, each has its own frequency card.
  const auto execute = [&] {
    if (deck.average_gain) {
      line(deck.over_ground ? "RP 0 10 19 1002 0 0 10 20" : "RP 0 19 19 1002 0 0 10 20");
      line(deck.over_ground ? "RP 0 5 19 1002 0 0 20 20" : "RP 0 10 19 1002 0 0 20 20");
    } else {
      line("XQ");
    }
  };
  const auto frequency = [&](double f) { line("FR 0 1 0 0 " + number(f) + " 0"); };
  if (deck.shunt_pf) {
    // A network card's admittance holds for every frequency of its run, a
    // capacitor's does not: one network and one run per frequency. Both
    // ports on the source segment make it a one-port across the source,
    // whose current NEC-2 adds to the source's.
    const std::string port =
        std::to_string(deck.source_tag) + ' ' + std::to_string(deck.source_segment);
    for (int k = 0; k < deck.frequencies.count; ++k) {
      const double f = deck.frequencies.start_mhz + k * deck.frequencies.step_mhz;
      const double susceptance = -1.0 / capacitor_reactance(f, *deck.shunt_pf);
      line("NT " + port + ' ' + port + " 0 " + number(susceptance) + " 0 0 0 0");
      frequency(f);
      execute();
    }
  } else if (deck.average_gain && deck.frequencies.count > 1) {
    for (int k = 0; k < deck.frequencies.count; ++k) {
      frequency(deck.frequencies.start_mhz + k * deck.frequencies.step_mhz);
      execute();
    }
  } else {
    line("FR 0 " + std::to_string(deck.frequencies.count) + " 0 0 " +
         number(deck.frequencies.start_mhz) + ' ' + number(deck.frequencies.step_mhz));
    execute();
  }
  if (deck.load_port && deck.load_tag != 0) {
    const std::string port =
        "EX 0 " + std::to_string(load_tag) + ' ' + std::to_string(load_segment) + " 0 1 0";
    for (const std::vector<std::string>& sources :
         {std::vector{port}, std::vector{source, port}, std::vector{port, source}}) {
      for (const std::string& card : sources) line(card);
      line("XQ");
    }
  }
  line("EN");
  return text;
}

}  // namespace gamma_match::tune::nec
