// Touchstone one-port files (.s1p, .ts): the antenna's impedance at each
// frequency point, from version 1.x files and from version 2.0 files.
//
// The option line "# <Hz|kHz|MHz|GHz> <S|Y|Z> <MA|DB|RI> R <ref>" may give
// its fields in any order and case; missing fields keep the defaults GHz, S,
// MA and R 50, and without an option line all four hold. Only the first
// option line counts, and it must come before the data; later ones are
// ignored. "!" starts a comment to the end of the line; blank lines are
// skipped. Each data line holds a frequency and one complex value: S as the
// reflection coefficient against the reference resistance; Z and Y
// normalised to it in version 1.x, in ohms and siemens in version 2.0. MA
// and DB give the angle in degrees.
//
// A version 2.0 file starts with "[Version] 2.0" and holds the keywords
// [Number of Ports] (1), [Number of Frequencies] (the number of data lines),
// optionally [Reference] (the reference resistance, on its line or the
// next), [Matrix Format] and [Begin Information]...[End Information], then
// [Network Data] before the data and optionally [End] after it.
//
// A row whose value gives no finite impedance (S11 = 1) is skipped with a
// warning; |S11| above 1 and a negative resistance are read with a warning.
// Rows out of order are sorted with a warning; two rows of one frequency are
// refused (see table_of_rows).
#pragma once

#include <string_view>

#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

AntennaLoad parse_touchstone(LineReader& lines);
AntennaLoad parse_touchstone(std::string_view text);

}  // namespace gamma_match::tune
