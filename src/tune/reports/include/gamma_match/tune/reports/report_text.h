// The report as text for a person at a terminal, NEC-2's part included.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

std::string render_text_report(const TuneReport& report);

// The design section alone ("Design" and its rows), as render_text_report
// writes it: for a T match, one side's gamma on half the antenna.
std::string render_design_text(const TuneReport& report);

// The build to cut and set, where NEC-2 refined the match, in a sentence or
// two for a line of the page: what render_text_report opens with. Empty
// where nothing was refined.
std::string build_to_cut_sentence(const TuneReport& report);

}  // namespace gamma_match::tune
