// The report as text for a person at a terminal, NEC-2's part included.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

std::string render_text_report(const TuneReport& report);

}  // namespace gamma_match::tune
