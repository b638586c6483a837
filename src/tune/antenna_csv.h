// Antenna impedance as comma-separated values: a header row, then one row
// "MHz,R,X" per frequency, frequencies strictly increasing. Blank lines are
// skipped; fields may carry blanks around them.
#pragma once

#include <string_view>

#include "antenna_table.h"

namespace gamma_match::tune {

AntennaLoad parse_antenna_csv(std::string_view text);

}  // namespace gamma_match::tune
