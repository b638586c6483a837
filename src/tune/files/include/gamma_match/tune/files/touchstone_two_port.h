// Touchstone two-port files (.s2p, version 1.x) of a feed line measured
// with a network analyzer: port 1 at the analyzer's end, port 2 at the
// point read. The option line is that of a one-port file and must give S
// parameters; each data line holds the frequency and S11, S21, S12, S22 as
// pairs in the line's format, frequencies strictly increasing. "!" starts a
// comment; blank lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/model/feed_line.h"

namespace gamma_match::tune {

// A file whose power balance (power_balance) passes TWO_PORT_MAX_BALANCE at
// any frequency is refused, naming its line.
struct TwoPortLoad {
  TwoPortTable table;
  std::string error;  // empty when the file was read
  bool ok() const { return error.empty(); }
};

TwoPortLoad parse_two_port(LineReader& lines);
TwoPortLoad parse_two_port(std::string_view text);

}  // namespace gamma_match::tune
