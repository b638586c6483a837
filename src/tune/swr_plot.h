// The SWR across the sweep drawn as one self-contained SVG document: axes
// with ticks and labels, the 2:1 and 1.5:1 lines and the design frequency.
#pragma once

#include <string>

#include "tune_report.h"

namespace gamma_match::tune {

std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz);

}  // namespace gamma_match::tune
