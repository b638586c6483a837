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
  bool json = false;
  // Whether --resistance and --reactance were given (with the element to
  // NEC-2 they may be left out).
  bool resistance_given = false;
  bool reactance_given = false;
  // The element for NEC-2, in inches: its length, or a deck of the array
  // and the tag of its driven wire.
  std::optional<double> element_length_in;
  std::optional<double> height_in;  // over average ground; none: free space
  std::string nec_base_path;
  int driven_tag = 0;
  std::string nec_deck_path;
  bool nec_verify = false;
  bool nec_refine = false;
  std::string nec2c = "nec2c";
  double nec_time_limit_s = 120.0;

  bool nec_element() const { return element_length_in.has_value() || !nec_base_path.empty(); }
};

}  // namespace gamma_match::tune
