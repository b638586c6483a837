// The NEC-2 study as the "nec" member of the JSON report.
#pragma once

#include <nlohmann/json.hpp>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune::nec {

nlohmann::ordered_json nec_json(const NecReport& report);

}  // namespace gamma_match::tune::nec
