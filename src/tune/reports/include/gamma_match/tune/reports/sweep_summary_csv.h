// The sweep's findings as comma-separated values: a header row and one row
// with the lowest SWR and its frequency and the edges and widths of the 2:1
// and 1.5:1 bands, every number in its shortest exact form. A field is
// empty where there is no value: no band, or an SWR that is infinite or
// undefined.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

inline constexpr const char* SWEEP_SUMMARY_CSV_HEADER =
    "minimum_swr,minimum_swr_mhz,"
    "swr_2_low_mhz,swr_2_high_mhz,swr_2_mhz,swr_2_low_at_sweep_end,swr_2_high_at_sweep_end,"
    "swr_1_5_low_mhz,swr_1_5_high_mhz,swr_1_5_mhz,swr_1_5_low_at_sweep_end,"
    "swr_1_5_high_at_sweep_end";

// Added to the header, and NEC-2's own findings to the row, when NEC-2
// swept the match too.
inline constexpr const char* SWEEP_SUMMARY_CSV_NEC_COLUMNS =
    ",nec_minimum_swr,nec_minimum_swr_mhz,"
    "nec_swr_2_low_mhz,nec_swr_2_high_mhz,nec_swr_2_mhz,nec_swr_2_low_at_sweep_end,"
    "nec_swr_2_high_at_sweep_end,"
    "nec_swr_1_5_low_mhz,nec_swr_1_5_high_mhz,nec_swr_1_5_mhz,nec_swr_1_5_low_at_sweep_end,"
    "nec_swr_1_5_high_at_sweep_end";

std::string render_sweep_summary_csv(const SweepReport& sweep);

}  // namespace gamma_match::tune
