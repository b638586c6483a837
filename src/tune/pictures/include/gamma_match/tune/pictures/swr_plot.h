// The SWR across the sweep drawn as one self-contained SVG document: axes
// with ticks and labels, the 2:1 and 1.5:1 lines, the design frequency, the
// edges of the bands found and the lowest SWR marked, and the amateur bands
// the sweep overlaps shaded. 1 to 2 takes the lower half of the SWR axis,
// and an SWR above its top is drawn at the top edge.
#pragma once

#include <span>
#include <string>

#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

// Every label is placed clear of the others and of the curves
// (label_layout.h); one with no room is written in the legend below the
// plot. The earlier sweeps of a loop (oldest first) are drawn faded behind
// the sweep, on its axes, the older the fainter.
std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz,
                            PictureWidth width = PictureWidth::Wide,
                            std::span<const SweepReport> earlier = {});

}  // namespace gamma_match::tune
