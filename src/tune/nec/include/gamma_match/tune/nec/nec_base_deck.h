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

// Reads the deck's cards in order, as NEC-2 reads them: each GS card scales
// the wires before it (two GS cards multiply), and the coordinates are given
// in a unit of metres_per_unit metres. A load by absolute segment number
// (LD with tag 0) becomes loads by tag and segment, since the gamma's wires
// take other numbers; a load that would fall on the driven wire is refused.
// DeckRefused for a missing or unsuitable driven wire, for a card this
// reader does not take, for a malformed card or a whole-number field out of
// its range (naming its line and card), for more than MAX_SEGMENTS
// segments, and for a line or a deck beyond the bounds of nec_limits.h.
// Lines end at LF, CR LF or a lone CR.
NecOutcome<BaseDeck> parse_base_deck(std::string_view text, int driven_tag,
                                     double metres_per_unit = METRES_PER_INCH);

// The text of the deck at path, read as a stream a line at a time within
// the bounds of nec_limits.h, so that memory stays bounded whatever the
// file (an endless /dev/zero, a huge deck); its lines end in LF however
// the file ends them. DeckRefused, naming the path, for a folder, a file
// that cannot be read, a line too long or a deck too large.
NecOutcome<std::string> read_base_deck_text(const std::string& path);

// The request for the array with the gamma on its driven wire, the rest of
// the request (rod, frequencies, variant) left for the caller to fill.
DeckRequest base_deck_request(const BaseDeck& base);

}  // namespace gamma_match::tune::nec
