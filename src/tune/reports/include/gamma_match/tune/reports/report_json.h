// The report as one JSON document, in the shape that
// docs/gamma_tune.schema.json describes: every member is present in every
// outcome, null where it has no value, and each name that holds a quantity
// ends in its unit (rod_length_in, capacitance_pf, swr_2_mhz). A change of
// shape is a new schema version: members are added, never renamed or given
// another meaning.
//
// Engine values, which are single precision, appear as the shortest decimal
// that reads back as the same float (13.72, not 13.720000267028809); the
// model's values are doubles. Infinite and undefined values are null.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::tune {

// The version of the document's shape, its member "schema_version"; the
// schema file's own "const" for that member says the same.
inline constexpr int JSON_SCHEMA_VERSION = 12;

JsonValue report_json(const TuneReport& report);

// The document as text, indented by two, with a line feed at the end. Text
// that is not valid UTF-8 (a file name) has each such byte replaced by
// U+FFFD, so the document is valid JSON whatever the name; control
// characters are escaped as JSON escapes them.
std::string render_json_report(const TuneReport& report);

// A document such as report_json's, as render_json_report writes it.
std::string render_json_document(const JsonValue& document);

// render_json_report's text handed to `sink` in pieces as it is written,
// never held whole; false once `sink` returned false.
bool write_json_report(const TuneReport& report, const std::function<bool(std::string_view)>& sink);

}  // namespace gamma_match::tune
