// The NEC-2 study as the "nec" member of the JSON report.
#pragma once

#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::tune::nec {

JsonValue nec_json(const NecReport& report);

}  // namespace gamma_match::tune::nec
