// Writing the page's JSON answers: strings escaped as JSON needs them, and
// members appended to an object under construction.
#pragma once

#include <string>
#include <string_view>

namespace gamma_match::web {

// text as a JSON string: quotes and backslashes escaped, control characters
// as \u00XX. Other bytes are copied as they stand (the module's texts are
// UTF-8).
void append_json_string(std::string& out, std::string_view text);

// The member's name and colon, after a comma unless out ends an opening
// brace; the caller appends the value.
void append_json_member(std::string& out, std::string_view name);

// A member whose value is a string, or null.
void append_json_text(std::string& out, std::string_view name, std::string_view value);
void append_json_null(std::string& out, std::string_view name);
void append_json_bool(std::string& out, std::string_view name, bool value);

}  // namespace gamma_match::web
