// The NEC-2 study as the "nec" member of the JSON report.
#pragma once

#include <nlohmann/json.hpp>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/reports/nec_report_text.h"

namespace gamma_match::tune::nec {

nlohmann::ordered_json nec_json(const NecElement& element, const NecStudy& study,
                                const ModelSide& model);

}  // namespace gamma_match::tune::nec
