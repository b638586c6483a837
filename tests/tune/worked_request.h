// The worked design's analysis request at 1500 W, shared by the tests and
// the fuzz target of the pipeline.
#pragma once

#include "gamma_match/tune/analysis/analysis_request.h"

namespace gamma_match::tune {

inline AnalysisRequest worked_request() {
  AnalysisRequest o;
  o.frequency_mhz = 14.2;
  o.impedance = Impedance(25.0, -10.0);
  o.line_impedance = 50.0;
  o.element_diameter = 0.5;
  o.rod_diameter = 0.25;
  o.spacing = 3.0;
  o.power_w = 1500.0;
  return o;
}

}  // namespace gamma_match::tune
