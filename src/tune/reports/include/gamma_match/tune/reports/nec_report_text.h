// The NEC-2 study as text, after the model's report: the element, the match
// as built beside the model's prediction, and the refined match.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/nec_study.h"

namespace gamma_match::tune::nec {

std::string render_nec_text(const NecElement& element, const NecStudy& study,
                            const ModelSide& model);

}  // namespace gamma_match::tune::nec
