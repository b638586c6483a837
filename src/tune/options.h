// The command line of gamma_tune.
#pragma once

#include <optional>
#include <string>

#include "sweep.h"

namespace gamma_match::tune {

// Exit status of a refused command line or input file.
inline constexpr int EXIT_USAGE = 2;

struct TuneOptions {
  // The seven design values, as the dialog asks them.
  double frequency_mhz = 0.0;
  double resistance = 0.0;
  double reactance = 0.0;
  double line_impedance = 0.0;
  double element_diameter = 0.0;
  double rod_diameter = 0.0;
  double spacing = 0.0;
  // As built; when absent, the design's own values.
  std::optional<double> rod_length_in;
  std::optional<double> capacitance_pf;
  double power_w = 100.0;
  std::optional<SweepRange> sweep;
  std::string antenna_path;  // empty: the antenna impedance is held at R + jX
  std::string csv_path;
  std::string svg_path;
  bool json = false;
};

struct OptionsParse {
  bool run = false;  // false: exit with exit_status after writing out and err
  TuneOptions options;
  int exit_status = 0;
  std::string out;  // --help and --version text
  std::string err;  // one line naming the option at fault
};

// Parses and checks the command line. Never writes and never exits.
OptionsParse parse_options(int argc, const char* const* argv);

}  // namespace gamma_match::tune
