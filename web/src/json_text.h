// Writing the page's JSON answers: strings escaped as JSON needs them, and
// members appended to an object under construction.
#pragma once

#include <string>
#include <string_view>

#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::web {

// text as a JSON string, escaped as every JSON document of the tools is.
using tune::append_json_string;

// The member's name and colon, after a comma unless out ends an opening
// brace; the caller appends the value.
void append_json_member(std::string& out, std::string_view name);

// A member whose value is a string, or null.
void append_json_text(std::string& out, std::string_view name, std::string_view value);
void append_json_null(std::string& out, std::string_view name);
void append_json_bool(std::string& out, std::string_view name, bool value);

}  // namespace gamma_match::web
