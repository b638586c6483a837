// The resistance and reactance across the sweep drawn as one
// self-contained SVG document: the antenna's (held, from the file, behind
// the readings or NEC-2's bare element) and the gamma input's, NEC-2's
// input beside the model's where NEC-2 ran, with the feed line's impedance
// as a line, the design frequency marked and the amateur bands shaded.
// Resistance is drawn solid, reactance dashed, on one axis of ohms.
#pragma once

#include <string>

#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

// Beyond this many ohms either way a value is drawn at the axis's edge.
inline constexpr double RX_AXIS_LIMIT_OHM = 2000;

std::string render_rx_plot(const SweepReport& sweep, double design_frequency_mhz,
                           double line_impedance_ohm, PictureWidth width = PictureWidth::Wide);

}  // namespace gamma_match::tune
