// The NEC-2 deck of a tower as a monopole: a grounded vertical wire fed at
// its base, over average ground, or with a ground system of radials as
// wires.
//
// NEC-2 cannot bury a wire, so radials lie a little above the ground
// (RADIAL_HEIGHT_IN), joined to the tower's foot, and the tower is fed
// against them on its lowest segment; without radials the
// tower stands on NEC-2's Sommerfeld ground, which gives the impedance of a
// monopole on that ground but not the loss in the ground close to its
// base. Lengths are in inches; the deck scales them to metres. Nothing
// here runs nec2c.
#pragma once

#include <string>

#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune::nec {

inline constexpr double RADIAL_HEIGHT_IN = 6.0;
inline constexpr int MAX_RADIALS = 120;
// Radials of #12 wire, the common choice.
inline constexpr double RADIAL_DIAMETER_IN = 0.0808;

struct TowerModel {
  double height_in = 0.0;
  double diameter_in = 0.0;  // the tower's equivalent diameter
  int radials = 0;           // none: NEC-2's real ground alone
  double radial_length_in = 0.0;
  double frequency_mhz = 0.0;
};

// The deck whose one source is at the tower's base. DeckRefused for a
// tower or radials that NEC-2's thin-wire model cannot take.
NecOutcome<std::string> tower_base_deck(const TowerModel& tower);

// The shunt feed on the tower: the gamma wire of wire_diameter_in at
// spacing_in from the tower's axis, strapped at strap_in, fed at its foot
// by a wire from the tower at FEED_HEIGHT_IN above the foot, which holds
// the source and the series capacitor. The tower is split at the feed and
// the strap so that the junctions meet segment ends.
inline constexpr double FEED_HEIGHT_IN = 12.0;

struct ShuntFeed {
  double wire_diameter_in = 0.0;
  double spacing_in = 0.0;
  double strap_in = 0.0;
  double capacitance_pf = 0.0;
};

// The deck of the tower with its shunt feed, its one source on the feed
// wire. DeckRefused for a strap not between the feed and the top.
NecOutcome<std::string> shunt_fed_deck(const TowerModel& tower, const ShuntFeed& feed);

// "over average ground" or "with 60 radials of 130 ft over average ground".
std::string tower_ground_text(const TowerModel& tower);

}  // namespace gamma_match::tune::nec
