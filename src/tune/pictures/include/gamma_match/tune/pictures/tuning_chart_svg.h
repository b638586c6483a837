// The tuning chart drawn as one self-contained SVG document: contour lines
// of SWR 1.1, 1.2, 1.5, 2 and 3 over the capacitor (across) and the rod
// length, the strap's position (up), the build and the best point marked
// and an arrow from the one to the other, each contour named in the
// legend below the chart.
#pragma once

#include <string>

#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/tuning_chart.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

std::string render_tuning_chart(const TuningChart& chart, LengthUnit unit,
                                PictureWidth width = PictureWidth::Wide);

}  // namespace gamma_match::tune
