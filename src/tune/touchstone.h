// Touchstone 1.x one-port files (.s1p): the antenna's impedance at each
// frequency point.
//
// The option line "# <Hz|kHz|MHz|GHz> <S|Y|Z> <MA|DB|RI> R <ref>" may give
// its fields in any order and case; missing fields keep the defaults GHz, S,
// MA and R 50, and without an option line all four hold. Only the first
// option line counts. "!" starts a comment to the end of the line; blank
// lines are skipped. Each data line holds a frequency and one complex value:
// S as the reflection coefficient against the reference resistance, Z and Y
// normalised to it (as Touchstone 1.x writes them). MA and DB give the angle
// in degrees.
#pragma once

#include <string_view>

#include "antenna_table.h"

namespace gamma_match::tune {

AntennaLoad parse_touchstone(std::string_view text);

}  // namespace gamma_match::tune
