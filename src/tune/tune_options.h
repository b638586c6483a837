// What one run of gamma_tune is asked to do, as its command line gives it.
#pragma once

#include <optional>
#include <string>

#include "sweep.h"

namespace gamma_match::tune {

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
  std::string smith_path;
  std::string csv_summary_path;
  bool json = false;
};

}  // namespace gamma_match::tune
