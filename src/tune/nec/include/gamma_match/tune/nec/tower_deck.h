// The NEC-2 deck of a tower as a monopole: a grounded vertical fed at its
// base, over average ground, or with a ground system of radials as wires.
//
// A lattice tower acts as a round conductor of its equivalent diameter,
// but one wire that thick is outside NEC-2's thin-wire model with the
// gamma wire within a few of its radii, as a shunt feed's always is: the
// tower is a cage of thin wires on a circle, of the same equivalent
// radius, bonded by spokes at its foot, at the feed and at the strap, as
// the tower's bracing bonds its legs, the cage's first wire facing the
// gamma wire.
// The decks keep the gamma decks' segment rules (nec_deck.h): no segment
// under REFUSED_SEGMENT_RATIO radii of its wire, the extended kernel under
// EXTENDED_KERNEL_RATIO, and segments meeting at a junction within
// MAX_JUNCTION_RATIO of each other.
//
// NEC-2 cannot bury a wire, so radials lie a little above the ground
// (RADIAL_HEIGHT_IN), joined to the tower's foot, and the tower is fed
// against them on its lowest segment; without radials the
// tower stands on NEC-2's Sommerfeld ground, which gives the impedance of a
// monopole on that ground but not the loss in the ground close to its
// base. Lengths are in inches; the deck scales them to metres. Nothing
// here runs nec2c.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune::nec {

inline constexpr double RADIAL_HEIGHT_IN = 6.0;
inline constexpr int MAX_RADIALS = 120;
// Radials of #12 wire, the common choice.
inline constexpr double RADIAL_DIAMETER_IN = 0.0808;
// Segments no longer than this fraction of a wavelength, on the tower, the
// gamma wire and the radials.
inline constexpr double TOWER_SEGMENTS_PER_WAVELENGTH = 40.0;

// The tower's cage: this many wires, each of CAGE_WIRE_RADIUS_FRACTION of
// the tower's equivalent radius (a 1 in leg for the 15.2 in of an 18 in
// triangular face), standing on a stub CAGE_STUB_IN long over radials.
inline constexpr int TOWER_CAGE_WIRES = 8;
inline constexpr double CAGE_WIRE_RADIUS_FRACTION = 1.0 / 15.2;
inline constexpr double CAGE_STUB_IN = 6.0;

struct TowerModel {
  double height_in = 0.0;
  double diameter_in = 0.0;  // the tower's equivalent diameter
  int radials = 0;           // none: NEC-2's real ground alone
  double radial_length_in = 0.0;
  double frequency_mhz = 0.0;
  // The ground under the tower (and its radials): perfect or real; none:
  // average ground. Free space is refused: a tower stands on the ground.
  std::optional<Ground> ground = std::nullopt;
  double segments_per_wavelength = TOWER_SEGMENTS_PER_WAVELENGTH;
  int cage_wires = TOWER_CAGE_WIRES;  // of the tower's cage
};

// The cage of the tower's cage_wires: N wires of
// radius r on a circle of radius R, (N r R^(N-1))^(1/N) the tower's
// equivalent radius.
struct TowerCage {
  int wires = 0;
  double wire_radius = 0.0;
  double radius = 0.0;
};
TowerCage tower_cage(const TowerModel& tower);

// "a cage of 8 wires of 1 in on 8.33 in".
std::string tower_model_text(const TowerModel& tower);

// The deck whose source is at the tower's base: on the stub from the
// radials' hub, or on each wire of a cage that stands on the ground, whose
// tower impedance is then one source's over tower_base_share. DeckRefused for a
// tower or radials that NEC-2's thin-wire model cannot take.
NecOutcome<std::string> tower_base_deck(const TowerModel& tower);
int tower_base_share(const TowerModel& tower);

// The shunt feed on the tower: the gamma wire of wire_diameter_in at
// spacing_in from the tower's axis, strapped at strap_in, fed at its foot
// by a wire from the cage's wire facing it at
// FEED_HEIGHT_IN above the foot, which holds the source and the series
// capacitor. The tower is split at the feed and the strap so that the
// junctions meet segment ends.
inline constexpr double FEED_HEIGHT_IN = 12.0;

struct ShuntFeed {
  double wire_diameter_in = 0.0;
  double spacing_in = 0.0;
  double strap_in = 0.0;
  double capacitance_pf = 0.0;  // 0: no capacitor, the feed wire shorted through
  // The segments of the middle pieces of the tower and the gamma wire from
  // the feed to the strap, and of the tower above the strap, as a search
  // holds them so that NEC's figures move smoothly with the strap; 0: from
  // the lengths.
  int segments_to_strap = 0;
  int segments_above_strap = 0;
};

// The segments shunt_fed_deck gives the middles of the tower's pieces
// below and above the feed's strap.
struct StrapSegments {
  int to_strap = 0;
  int above_strap = 0;
};
StrapSegments strap_segments(const TowerModel& tower, const ShuntFeed& feed);

// The deck of the tower with its shunt feed, its one source on the feed
// wire. DeckRefused for a strap not between the feed and the top.
NecOutcome<std::string> shunt_fed_deck(const TowerModel& tower, const ShuntFeed& feed);

// "over average ground" or "with 60 radials of 130 ft over average ground",
// the ground named as ground_description names it when one is given.
std::string tower_ground_text(const TowerModel& tower);

// "average ground", or the given ground as ground_description names it.
std::string tower_ground_name(const TowerModel& tower);

}  // namespace gamma_match::tune::nec
