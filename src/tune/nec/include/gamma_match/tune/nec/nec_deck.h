// The NEC-2 deck of an element with its gamma match.
//
// The element is split into three wires (the far half, the gamma section
// beside the rod, and the remainder beyond the strap), so that the rod can
// have exactly the gamma section's segments and every junction lines up.
// A tapered element (telescoping tubes) has a wire of each tube's radius
// for every tube, the gamma section and the remainder beyond the strap on
// the centre tube, whose diameter is D: the rod and its strap sit beside
// the centre tube and do not reach past its end.
// Segments are about S/3 long and of one length along element and rod (or
// fitted to the wires' radii where S/3 is too short for them, see
// gamma_segment_length); the feed wire (element to rod, at the feed point)
// and the strap have three segments each (one where a third of S is under
// two radii of their wire), with the source on the feed wire's middle
// segment and the series capacitor as a load on that same segment. An
// omega's shunt capacitor is a network of its own across the source: the
// feed's terminals, from the centre conductor before the series capacitor
// to the element.
//
// Lengths are in one length unit of the caller's choice (inches unless told
// otherwise); the deck scales them to metres with its GS card. Nothing here
// runs nec2c.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/model/tapered_element.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune::nec {

inline constexpr double METRES_PER_INCH = 0.0254;

// Below this segment length over wire radius the deck asks for NEC's
// extended thin-wire kernel; below REFUSED_SEGMENT_RATIO the thin-wire
// model does not hold at all and no deck is written.
inline constexpr double EXTENDED_KERNEL_RATIO = 8.0;
inline constexpr double REFUSED_SEGMENT_RATIO = 2.0;

// Below this segment length over wire radius NEC-2 is near the limits of
// its thin-wire model, even with the extended kernel: its answer is in
// doubt by more than the modelling variants show, and where wires of more
// than one radius meet there the extended kernel can fail outright.
inline constexpr double NEAR_LIMIT_SEGMENT_RATIO = 3.0;

// Where S / segments_per_spacing would give segments under this many radii
// of the thicker of element and rod, the segments along them are fitted to
// the wires instead: REFUSED_SEGMENT_RATIO radii at the least, the counts
// rounded down.
inline constexpr double FITTED_SEGMENT_RATIO = 2.5;

// With the capacitor's tube modelled as itself, the capacitor's load sits
// this many of the baseline's segments (S/3, or fitted to the wires) past
// the tube's mouth, on the rod's segment nearest that point. On the
// segment at the mouth, beside the step from the tube's radius to the
// rod's, NEC-2's answer does not settle as the segments shorten (on the
// 20 m dipole its capacitor falls from 52.0 to 43.0 pF from S/3 to S/6);
// from here on it holds within 1 %.
inline constexpr double LOAD_PAST_MOUTH_SEGMENTS = 2.5;

// The average gain test of a model that NEC-2 solved well lies near 1; the
// R x AGT correction is trusted only within this range, and a free-space
// solution outside it is no solution.
inline constexpr double LOWEST_PLAUSIBLE_AGT = 0.8;
inline constexpr double HIGHEST_PLAUSIBLE_AGT = 1.25;

// A T's rods' line, its rods and balanced feed of one radius, beside the
// thicker element gives NEC-2 an average gain test near 0.8 whatever its
// kernel, segments and rods (on the 20 m dipole 0.798 to 0.804 for rods
// of 25 to 50 in, alike with the plain kernel and at S/4): the structure's
// own, not a failed solution, and R x AGT corrects for it. Its correction
// is trusted from here.
inline constexpr double LOWEST_PLAUSIBLE_T_MATCH_AGT = 0.7;

// Segments that meet at a junction differ in length by at most this factor.
inline constexpr double MAX_JUNCTION_RATIO = 5.0;

// Segments of the feed wire and of the strap: odd, so the source sits on
// a middle segment with a segment between it and either junction.
inline constexpr int FEED_SEGMENTS = 3;

using Point = std::array<double, 3>;

struct NecWire {
  int tag = 0;
  int segments = 0;
  Point from{};
  Point to{};
  double radius = 0.0;
  std::string name;  // written as a comment card

  double length() const;
  double segment_length() const { return length() / segments; }
};

// A straight element, centred on its feed point, and where it lies. From
// `from` to `to`; the gamma rod runs from the centre towards `to`, offset by
// the spacing along `offset` (a unit vector square to the element). A
// tapered element gives its tubes from the centre out, one half (the other
// alike), and its diameter is the centre tube's; a uniform one has none.
struct ElementLine {
  Point from{};
  Point to{};
  Point offset{};
  double diameter = 0.0;
  TubeList taper{};
};

// An element of the given length and diameter along the y axis at the
// given height, the rod beside it along x: what gamma_tune models without a
// base deck.
ElementLine free_element(double length, double diameter, double height = 0.0);

// The element of these tubes (from the centre out) laid as free_element
// lays a straight one.
ElementLine tapered_element(const TubeList& half, double height = 0.0);

// How finely, and with which feed wire, the match is modelled. The answer
// of NEC-2 depends a little on both; comparing variants shows how much.
struct ModelVariant {
  double segments_per_spacing = 3.0;  // segment length S / segments_per_spacing
  bool feed_of_rod_diameter = false;  // feed wire as thick as the rod, not the element
  std::string name = "S/3 segments, feed and strap of the element's diameter";
  int feed_segments = FEED_SEGMENTS;  // the feed wire's, where they are long enough
};

// The baseline and the three variants the refinement compares.
std::vector<ModelVariant> model_variants();

struct DeckRequest;

// The segment length along element and rod: S / segments_per_spacing, or
// where that is under FITTED_SEGMENT_RATIO radii of the thicker wire, at
// least REFUSED_SEGMENT_RATIO radii of it.
double gamma_segment_length(const DeckRequest& request);

// The segments of a feed wire a spacing long and of `radius` that the
// baseline cuts in `baseline`: the variant's more where none of them is
// under REFUSED_SEGMENT_RATIO radii, else the baseline's.
int feed_wire_segments(const DeckRequest& request, int baseline, double radius);

// How far past the capacitor's tube's mouth the load's point lies: zero
// where the tube is modelled at the rod's diameter (the load then on the
// rod's first segment past the mouth, where nothing steps), else
// LOAD_PAST_MOUTH_SEGMENTS of the baseline's segments, whatever the
// request's variant, so that every variant loads the rod at one point.
double capacitor_load_gap(const DeckRequest& request);

// Whether the segments are fitted to the wires' radii rather than to S.
bool fitted_segments(const DeckRequest& request);

// How far from the centre the rod may reach: the element's half, or a
// tapered element's centre tube.
double rod_room(const DeckRequest& request);

// The segments of the element's three wires, where a search holds them
// fixed: NEC's impedance then moves smoothly with the rod length, without
// the small steps that a segment more or less gives. Zero: from the
// segment length. A T's: gamma_section the segments of each rod,
// beyond_strap those of each remainder, far_half none.
struct FixedSegments {
  int far_half = 0;
  int gamma_section = 0;  // and the rod, beside it
  int beyond_strap = 0;
  int tube = 0;       // the rod's along a capacitor's tube inside it
  int past_tube = 0;  // and beyond the tube
  int load = 0;       // the segment of the rod past the tube that carries its capacitor
};

struct GammaGeometry {
  double rod_diameter = 0.0;
  double spacing = 0.0;                  // centre to centre
  double rod_length = 0.0;               // from the feed wire to the strap
  std::optional<double> capacitance_pf;  // none: the capacitor shorted out
  FixedSegments segments{};
  std::optional<double> strap_diameter{};  // none: the feed wire's
  // A coaxial capacitor inside the rod: the length of its tube from the
  // rod's feed end; the rod is then two wires, parted where the tube ends
  // (its mouth), with the series capacitor as the load on the rod past it
  // (see capacitor_load_gap). None: the capacitor on the feed wire, with
  // the source.
  std::optional<double> capacitor_inside{};
  // With capacitor_inside, the tube's outside diameter: the rod's first
  // wire is then the tube itself, of that diameter. None: of the rod's.
  std::optional<double> tube_diameter{};
  // A T's capacitors at the rods' inner ends, where a builder fits them:
  // each a load on the balanced feed's end segment beside its rod. False:
  // both on the source segment.
  bool at_rod_ends = false;
  // An omega's shunt capacitor across the feed's terminals (from the centre
  // conductor, before the series capacitor, to the element), in pF; none:
  // a gamma.
  std::optional<double> shunt_pf{};
};

// Average ground under the antenna: relative permittivity 13 and
// conductivity 0.005 S/m, the usual figures for it, by NEC's
// Sommerfeld-Norton ground.
inline constexpr double AVERAGE_GROUND_PERMITTIVITY = 13.0;
inline constexpr double AVERAGE_GROUND_CONDUCTIVITY = 0.005;

enum class GroundKind {
  Free,     // no ground: free space
  Perfect,  // a perfectly conducting ground (GN 1)
  Real,     // NEC's Sommerfeld-Norton ground of the given constants (GN 2)
};

struct Ground {
  GroundKind kind = GroundKind::Free;
  double permittivity = 0.0;  // relative; Real only
  double conductivity = 0.0;  // S/m; Real only
  std::string name;           // "poor", ...; empty for constants given as such
};

// The grounds by name: free, perfect, average, poor, good, sea, fresh and
// city; nullopt for another name.
std::optional<Ground> ground_named(const std::string& name);

// The names, for a message: "free, perfect, average, ... or city".
std::string ground_choices();

// "poor ground (relative permittivity 13, 0.002 S/m)", "perfect ground",
// "ground of relative permittivity 20, 0.01 S/m", "free space".
std::string ground_description(const Ground& ground);

struct FrequencyPlan {
  double start_mhz = 0.0;
  double step_mhz = 0.0;
  int count = 1;
};

struct DeckRequest;
struct NecDeck;

// The match's shape on the element, with what the deck and its refinement
// make of it: the gamma's one rod, or a T's two, one each side of the
// centre of an unbroken element, fed balanced between them, each with its
// series capacitor (see build_t_match_deck). A request holds one of the
// two below.
struct MatchShape {
  const char* name;         // for messages and the deck's comment: "gamma match"
  const char* element_fed;  // how the element is fed: "centre-fed"
  int sides;                // its rods, straps and series capacitors: 1 or 2
  int refine_runs;          // the refinement's run budget
  double (*shortest_rod)(const DeckRequest& request);
  NecOutcome<NecDeck> (*build)(const DeckRequest& request);
};
extern const MatchShape GAMMA_MATCH_SHAPE;
extern const MatchShape T_MATCH_SHAPE;

// Everything the deck is built from. `base_wires` and `base_cards` carry the
// rest of a user's array (see nec_base_deck.h); both are empty for a lone
// element.
struct DeckRequest {
  ElementLine element;
  GammaGeometry gamma;
  FrequencyPlan frequencies;
  ModelVariant variant;
  // The ground the deck is solved over, in place of the base deck's own;
  // none: the base deck's (free space without one).
  std::optional<Ground> ground;
  double metres_per_unit = METRES_PER_INCH;
  int driven_tag = 1;  // the far half keeps it; the other wires follow the base's tags
  std::vector<NecWire> base_wires;
  std::vector<std::string> base_cards;  // ground and load cards kept as written
  bool base_has_ground = false;
  bool average_gain = true;  // a radiation-pattern card for the average gain test
  std::vector<std::string> comments;
  // How messages give lengths (the deck's own unit being inches) and name
  // the rod: "the designed rod" when it is the model's design.
  LengthUnit unit = LengthUnit::Inch;
  std::string rod_name = "the rod";
  // With the capacitor inside the rod: the deck also solves its structure
  // from the capacitor's segment (see NecDeck::load_port).
  bool load_port = false;
  // The match's shape: a T's rods are each of the gamma's rod length,
  // diameter and spacing.
  const MatchShape* shape = &GAMMA_MATCH_SHAPE;
  // NEC-2's plain thin-wire kernel whatever the segments' length over
  // radius: where its extended kernel gave no sound solution.
  bool plain_kernel = false;
};

// The series capacitors of the request's match: one, or a T's two.
int series_capacitors(const DeckRequest& request);

// The shortest rod the request's deck takes: a T's reaches past the half
// of its balanced feed (half the spacing) by a segment at the least; none
// for a gamma.
double shortest_rod(const DeckRequest& request);

// "gamma match" or "T match", for messages.
std::string match_name(const DeckRequest& request);

// The lowest average gain test of a sound solution of the request's match
// deck: LOWEST_PLAUSIBLE_T_MATCH_AGT for a T, else LOWEST_PLAUSIBLE_AGT.
double lowest_plausible_agt(const DeckRequest& request);

// Whether the request's deck is solved over a ground: its own, else the
// base deck's.
bool over_ground(const DeckRequest& request);

// The array raised by `height` (in the deck's unit): the base deck's wires
// and the element.
void raise(DeckRequest& request, double height);

// A length of the request's deck unit as its messages write it, with the
// unit's symbol: "191.215 in", "4856.86 mm".
std::string message_length(const DeckRequest& request, double length);

// Whether the wires are not all of one radius (to a part in a million).
bool mixed_radii(const std::vector<NecWire>& wires);

struct NecDeck {
  std::vector<std::string> comments;
  std::vector<NecWire> wires;
  double metres_per_unit = METRES_PER_INCH;
  bool extended_kernel = false;
  double smallest_segment_ratio = 0.0;  // segment length over radius, the gamma's wires
  // Wires of more than one radius in the deck: where NEC-2's extended
  // kernel, which holds for a straight wire of one radius, can fail.
  bool mixed_radii = false;
  int source_tag = 0;
  int source_segment = 0;
  std::optional<double> load_pf;  // series capacitor, on the source segment unless told
  int load_tag = 0;               // and segment, where it sits elsewhere (0: the source's)
  int load_segment = 0;
  int second_load_segment = 0;  // a T's other capacitor, on load_tag; 0: none
  FixedSegments segments{};     // of the element's wires, as a search holds them
  // The omega's shunt capacitor: a one-port network across the source,
  // its admittance written for each frequency.
  std::optional<double> shunt_pf;
  std::vector<std::string> environment_cards;  // GE, GN and the base's loads
  bool over_ground = false;
  FrequencyPlan frequencies;
  bool average_gain = true;
  // The lowest average gain test of a sound solution of this deck.
  double lowest_plausible_agt = LOWEST_PLAUSIBLE_AGT;
  // After the source's own solution, three more of the same structure and
  // loads, at the first frequency: a source on the load's segment alone,
  // then both sources with the feed's listed first, then both with the
  // load's first. The four input impedances give the two-port between the
  // feed and the load's segment, and so NEC's input for any other load there.
  bool load_port = false;
};

// The deck of the element with its gamma match, or DeckRefused naming what
// cannot be modelled (a rod beyond the element's half, a spacing that lets
// rod and element touch, segments too short for the wire's radius).
NecOutcome<NecDeck> build_gamma_deck(const DeckRequest& request);

// The deck of the element with a T match. The element stays unbroken, in
// five wires: a centre wire beside the balanced feed, one beside each rod
// and the remainder beyond each strap. Along the rods' line, square to
// the element at the spacing, lie a rod from each strap towards the
// centre and, between their inner ends, the balanced feed wire, as long
// as the spacing (as the gamma's feed wire is), in an odd number of
// segments, three at the least, of the rods' diameter: the rods' line is
// then one wire's radius throughout, with no step at the rods' inner ends
// (a feed of the element's diameter put one there, and capacitors on the
// segments beside it gave answers 27 % apart from those on the source's).
// The source is on its middle segment and each side's series capacitor is
// a load card of its own on that same segment (NEC-2 adds loads on one
// segment in series, so source and capacitors are in series as in the T,
// and the capacitors add only their reactance to NEC's input, as the
// gamma's does), or with at_rod_ends on the feed's end segments, beside
// the rods, where they also move NEC's resistance a little (about 2 % on
// the 20 m dipole), which the refinement's rounds follow. Each wire of
// the rods' line has the segments of the element's wire beside it; the
// straps have the gamma's, of the element's diameter unless given. The rod length is counted from
// the centre, as the model counts it. A tapered element's rods lie beside its centre tube, its
// outer tubes a wire each, as in the gamma's deck. DeckRefused as for the gamma, and for a
// capacitor inside the rod, which the T does not model.
NecOutcome<NecDeck> build_t_match_deck(const DeckRequest& request);

// The deck of the request's match, as its shape builds it:
// build_t_match_deck for a T, else build_gamma_deck.
NecOutcome<NecDeck> build_match_deck(const DeckRequest& request);

// The segments of the element's wires in a deck of the match.
FixedSegments element_segments(const NecDeck& match_deck);

// The bare element, centre-fed, in segments of about `segment_length` (an
// odd number of them along the wire through the centre, so the source is
// at the centre; a tapered element's outer tubes a wire each).
NecOutcome<NecDeck> build_element_deck(const DeckRequest& request, double segment_length);

// nec2c reads at most 80 characters of a card into its card buffer (a
// longer card overruns it, and one past 132 characters is read as two).
inline constexpr std::size_t MAX_CARD_LENGTH = 80;

// A comment as CM cards of at most MAX_CARD_LENGTH characters, broken
// between words.
std::vector<std::string> comment_cards(const std::string& comment);

// The deck as NEC-2 cards, one a line, none longer than MAX_CARD_LENGTH.
// With a shunt capacitor, whose network admittance NEC-2 holds fixed over
// a frequency card, each frequency has its own network, frequency and
// execution cards.
std::string deck_text(const NecDeck& deck);

}  // namespace gamma_match::tune::nec
