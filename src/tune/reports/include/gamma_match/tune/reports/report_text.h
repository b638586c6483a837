// The report as text for a person at a terminal, NEC-2's part included.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

std::string render_text_report(const TuneReport& report);

// The design section alone ("Design" and its rows), as render_text_report
// writes it: for a T match, one side's gamma on half the antenna.
std::string render_design_text(const TuneReport& report);

}  // namespace gamma_match::tune
