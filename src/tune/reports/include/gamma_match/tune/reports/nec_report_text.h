// The NEC-2 study as text, after the model's report: the element, the match
// as built beside the model's prediction, and the refined match.
#pragma once

#include <string>

#include "gamma_match/tune/analysis/nec_study.h"

namespace gamma_match::tune::nec {

// What the text needs of the model's side.
struct ModelSide {
  double frequency_mhz = 0.0;
  double line_impedance = 0.0;
  Impedance input;  // the model's input impedance as built
  double swr = 0.0;
  std::optional<BuiltMatch> designed;  // the model's design, when it has one
};

std::string render_nec_text(const NecElement& element, const NecStudy& study,
                            const ModelSide& model);

// "384.43 in straight element, centre-fed, in free space" and the like.
std::string element_description(const NecElement& element);

}  // namespace gamma_match::tune::nec
