// Reading the antenna impedance file named by --antenna.
#pragma once

#include <string>
#include <string_view>

#include "gamma_match/tune/files/touchstone_two_port.h"
#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune {

// Reads the file as Touchstone when its name ends in .s1p or .ts (any case)
// and as CSV when it ends in .csv; any other name is read as Touchstone when
// its first significant character is "!", "#" or "[", else as CSV. The file
// is read as a stream, so memory stays bounded whatever it holds. Errors
// name the file: "antenna.s1p: line 4: ..." or "cannot read dir: Is a
// directory"; warnings are "line 4: ..." without the name.
AntennaLoad load_antenna_file(const std::string& path);

// Reads the feed line's two-port file (.s2p) as a stream; errors name the
// file as load_antenna_file's do.
TwoPortLoad load_two_port_file(const std::string& path);

// The same for a file held in memory under its name (a file a page was
// given): the same choice of reader, the same errors and warnings.
AntennaLoad load_antenna_text(std::string_view name, std::string_view text);

}  // namespace gamma_match::tune
