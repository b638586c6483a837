#include "json_text.h"

namespace gamma_match::web {

void append_json_member(std::string& out, std::string_view name) {
  if (out.back() != '{') out += ',';
  append_json_string(out, name);
  out += ':';
}

void append_json_text(std::string& out, std::string_view name, std::string_view value) {
  append_json_member(out, name);
  append_json_string(out, value);
}

void append_json_null(std::string& out, std::string_view name) {
  append_json_member(out, name);
  out += "null";
}

void append_json_bool(std::string& out, std::string_view name, bool value) {
  append_json_member(out, name);
  out += value ? "true" : "false";
}

}  // namespace gamma_match::web
