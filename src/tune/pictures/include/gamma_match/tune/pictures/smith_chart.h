// The input impedance across the sweep on a Smith chart, as one
// self-contained SVG document: the reflection coefficient against the feed
// line, with the circles of constant resistance and the arcs of constant
// reactance, the SWR 1.5 and 2 circles, and the sweep's ends and the design
// frequency marked and labelled.
#pragma once

#include <span>
#include <string>

#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

// The sweep's input impedances normalised to line_impedance_ohm. A point
// without a defined impedance breaks the curve; an open circuit (an
// infinite impedance) lies at the right-hand end of the chart, and a point
// outside the chart (a negative resistance) is drawn on its rim. The design
// frequency is marked at sweep.at_design when that is set.
// Every label is placed clear of the others and of the curves
// (label_layout.h); one with no room is written below the legend.
// The earlier sweeps of a loop (oldest first) are drawn faded behind it,
// the older the fainter.
std::string render_smith_chart(const SweepReport& sweep, double design_frequency_mhz,
                               double line_impedance_ohm, PictureWidth width = PictureWidth::Wide,
                               std::span<const SweepReport> earlier = {});

}  // namespace gamma_match::tune
