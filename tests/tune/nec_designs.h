// The 20 m element that the NEC-2 tests and the benchmark share: 384.43 in
// of 1 in tube at 14.2 MHz, with a 0.375 in rod at 6 in, at the model's
// design for NEC's bare element (48.58 in, 79.44 pF).
#pragma once

#include "gamma_match/tune/nec/nec_deck.h"

namespace gamma_match::tune::nec {

inline DeckRequest twenty_metres() {
  DeckRequest r;
  r.element = free_element(384.43, 1.0);
  r.gamma = {0.375, 6.0, 48.58, 79.44};
  r.frequencies = {14.2, 0.0, 1};
  return r;
}

inline constexpr double TWENTY_METRES_MODEL_ROD = 48.58;

}  // namespace gamma_match::tune::nec
