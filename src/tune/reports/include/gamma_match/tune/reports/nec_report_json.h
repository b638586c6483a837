// The NEC-2 study as the "nec" member of the JSON report.
#pragma once

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::tune::nec {

JsonValue nec_json(const NecElement& element, const NecStudy& study, const ModelSide& model);

}  // namespace gamma_match::tune::nec
