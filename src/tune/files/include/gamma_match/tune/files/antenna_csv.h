// Antenna impedance as comma-separated values: a header row, then one row
// "frequency,R,X" per frequency. Fields follow RFC 4180: a field in double
// quotes may hold commas, line breaks and doubled quotes. The frequency is
// in MHz unless the header's first field names another unit as a word of
// its own ("Freq(Hz)", "Frequency [kHz]", "GHz"). A file whose first row is
// a number is read without a header, with a warning: as MHz, R, X, or as
// Hz, R, X when every frequency is above 100000. Rows out of order are
// sorted with a warning; two rows of one frequency are refused (see
// table_of_rows). Blank lines are skipped; unquoted fields may carry blanks
// around them. A negative resistance is read with a warning.
#pragma once

#include <string_view>

#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

AntennaLoad parse_antenna_csv(LineReader& lines);
AntennaLoad parse_antenna_csv(std::string_view text);

}  // namespace gamma_match::tune
