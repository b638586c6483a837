// The report as one JSON document. Engine values, which are single
// precision, appear as the shortest decimal that reads back as the same
// float (13.72, not 13.720000267028809); the model's values are doubles.
// Infinite and undefined values are null.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tune_report.h"

namespace gamma_match::tune {

nlohmann::ordered_json report_json(const TuneReport& report);

// The document as text, indented by two, with a line feed at the end. Text
// that is not valid UTF-8 (a file name) has each such byte replaced by
// U+FFFD, so the document is valid JSON whatever the name; control
// characters are escaped as JSON escapes them.
std::string render_json_report(const TuneReport& report);

// A document such as report_json's, as render_json_report writes it.
std::string render_json_document(const nlohmann::ordered_json& document);

}  // namespace gamma_match::tune
