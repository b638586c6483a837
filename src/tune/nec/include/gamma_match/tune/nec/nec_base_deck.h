// A user's own NEC-2 deck of an array (a Yagi, say), read for the wire that
// gets the gamma match. That wire must be one straight GW card fed at its
// centre segment; every other wire is kept as it is, and so are the deck's
// ground and its loads on other wires. Cards that would change the geometry
// in ways this reader does not follow (moves, reflections, arcs, patches,
// tapered wires, networks) are refused rather than half understood.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune::nec {

struct BaseDeck {
  ElementLine driven;  // in the caller's length unit
  int driven_tag = 0;
  std::vector<NecWire> wires;      // every other wire, in the caller's length unit
  std::vector<std::string> cards;  // the ground's GN card and the LD cards, as written
  // As nec2c decides it: the last GN card gives the ground unless it is of
  // type -1 (none); the GE card does not change it.
  bool has_ground = false;
};

// Reads the deck's text; coordinates are scaled by its GS card and given in
// a unit of metres_per_unit metres. DeckRefused for a missing or unsuitable
// driven wire, for a card this reader does not take, and for a malformed card
// (naming its line).
NecOutcome<BaseDeck> parse_base_deck(std::string_view text, int driven_tag,
                                     double metres_per_unit = METRES_PER_INCH);

// The request for the array with the gamma on its driven wire, the rest of
// the request (rod, frequencies, variant) left for the caller to fill.
DeckRequest base_deck_request(const BaseDeck& base);

}  // namespace gamma_match::tune::nec
