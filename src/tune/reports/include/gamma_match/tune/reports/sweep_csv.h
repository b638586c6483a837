// The band sweep as comma-separated values: a header row, then one row per
// frequency with every number in its shortest exact form, and an empty
// field where a value is infinite or undefined.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

inline constexpr const char* SWEEP_CSV_HEADER =
    "mhz,antenna_r_ohm,antenna_x_ohm,input_r_ohm,input_x_ohm,swr";
// Added to the header when NEC-2 swept the match too.
inline constexpr const char* SWEEP_CSV_NEC_COLUMNS =
    ",nec_input_r_ohm,nec_input_x_ohm,nec_swr,nec_average_gain";

std::string render_sweep_csv(const SweepReport& sweep);

}  // namespace gamma_match::tune
