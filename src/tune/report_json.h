// The report as one JSON document. Engine values, which are single
// precision, appear as the shortest decimal that reads back as the same
// float (13.72, not 13.720000267028809); the model's values are doubles.
// Infinite and undefined values are null.
#pragma once

#include <nlohmann/json.hpp>

#include "tune_report.h"

namespace gamma_match::tune {

nlohmann::ordered_json report_json(const TuneReport& report);

}  // namespace gamma_match::tune
