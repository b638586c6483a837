// Readings taken through a feed line: the line the options describe, the
// readings carried back through it, and what the report shows of them.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

// A line that loses more than this at the design frequency gets a warning:
// an open at its far end reads an SWR of 1.22 at the analyzer.
inline constexpr double FEED_LINE_LOSS_WARNING_DB = 10.0;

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
  // A line's matched loss and electrical length at the design frequency
  // (none for a two-port).
  std::optional<double> loss_db;
  std::optional<double> electrical_deg;
  // A two-port's largest turn of S21 between its points around the
  // frequencies carried back.
  TwoPortTurn two_port_turn;
};

// The warning about a two-port whose points lie too far apart for the
// line's length, with the step that would do; empty when none is due.
std::string two_port_step_warning(const FeedLineReport& feed_line);

// The warning about a two-port that gives out more power than it takes
// beyond what an analyzer's noise explains (TWO_PORT_NOISE_BALANCE), at its
// worst frequency, naming the file; empty for a line or a two-port within
// the noise. Beyond TWO_PORT_MAX_BALANCE the file's reader refuses it.
std::string two_port_gain_warning(const FeedPath& path);

// The request with its reading, its readings or its antenna file carried
// back through its feed line, and what the report shows of that; nullopt
// with error set when a two-port does not reach the readings' frequencies.
std::optional<FeedLineReport> carry_back(const AnalysisRequest& request, AnalysisRequest& carried,
                                         std::string& error);

// A short description: "30 m of RG-213 (50 ohms, VF 0.66, 1.08 dB/100 ft
// at 30 MHz)", "30 m of 50 ohm line, VF 0.66, lossless", or "the two-port
// cable.s2p"; the length in the report's unit.
std::string feed_path_description(const FeedPath& path, LengthUnit unit);

}  // namespace gamma_match::tune
