// Readings taken through a feed line: the line the options describe, the
// readings carried back through it, and what the report shows of them.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/tune_options.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/feed_line.h"

namespace gamma_match::tune {

// The feed line of the options: a named cable or one described by its
// figures (the impedance defaults to the named cable's, else to --line; the
// loss to the named cable's, else none), or the two-port file's table
// already read. Lengths in the options are in inches.
FeedPath feed_path_of(const TuneOptions& options, const TwoPortTable* two_port);

// The option whose readings went through the line: "--measured",
// "--measured-file" or "--antenna".
std::string read_through_option(const TuneOptions& options);

// Each point of the table carried back through the path; the complaint,
// naming the file, when a two-port does not cover the table's frequencies.
struct CarriedTable {
  AntennaTable table;
  std::string error;
};
CarriedTable carried_back(const FeedPath& path, const AntennaTable& readings,
                          const std::string& readings_path);

// The report's view of the feed line at the design frequency.
struct FeedLineReport {
  FeedPath path;
  std::string option;       // whose readings went through it
  bool to_element = false;  // --antenna: carried to the element, else to the gamma
  double frequency_mhz = 0.0;
  Impedance reading;  // as the analyzer read it (between a file's points, interpolated)
  Impedance carried;  // at the gamma or the element
};

// A short description: "30 m of RG-213 (50 ohms, VF 0.66, 1.08 dB/100 ft
// at 30 MHz)", "30 m of 50 ohm line, VF 0.66, lossless", or "the two-port
// cable.s2p"; the length in the report's unit.
std::string feed_path_description(const FeedPath& path, LengthUnit unit);

}  // namespace gamma_match::tune
