#include "gamma_match/tune/text/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

JsonValue::JsonValue(std::initializer_list<JsonMember> members) : value_(Object()) {
  Object& object = std::get<Object>(value_);
  for (const JsonMember& m : members) {
    object.names.push_back(m.name);
    object.values.push_back(m.value);
  }
}

JsonValue JsonValue::array() {
  JsonValue v;
  v.value_ = Array();
  return v;
}

JsonValue JsonValue::object() {
  JsonValue v;
  v.value_ = Object();
  return v;
}

JsonValue JsonValue::generated_array(std::size_t count,
                                     std::function<JsonValue(std::size_t)> element) {
  JsonValue v;
  v.value_ = Generated{count, std::move(element)};
  return v;
}

void JsonValue::push_back(JsonValue value) {
  if (is_null()) value_ = Array();
  std::get<Array>(value_).push_back(std::move(value));
}

JsonValue& JsonValue::operator[](std::string_view name) {
  if (is_null()) value_ = Object();
  Object& members = std::get<Object>(value_);
  for (std::size_t k = 0; k < members.names.size(); ++k) {
    if (members.names[k] == name) return members.values[k];
  }
  members.names.emplace_back(name);
  members.values.emplace_back();
  return members.values.back();
}

void append_json_string(std::string& out, std::string_view text) {
  const std::string valid = valid_utf8(text);
  out += '"';
  for (const char c : valid) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

namespace {

// The shortest decimal of a double, with ".0" on a whole number so that a
// reader sees a real number; not finite: null.
void append_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void new_line(std::string& out, int indent, int depth) {
  if (indent == 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

}  // namespace

void JsonValue::Out::hand_on() {
  if (sink == nullptr || text.size() < piece) return;
  if (!failed && !(*sink)(text)) failed = true;
  text.clear();
}

void JsonValue::write(Out& o, int indent, int depth) const {
  std::string& out = o.text;
  if (std::holds_alternative<std::monostate>(value_)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value_)) {
    out += *b ? "true" : "false";
  } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value_)) {
    out += std::to_string(*i);
  } else if (const double* d = std::get_if<double>(&value_)) {
    append_number(out, *d);
  } else if (const std::string* s = std::get_if<std::string>(&value_)) {
    append_json_string(out, *s);
  } else if (const Array* a = std::get_if<Array>(&value_)) {
    if (a->empty()) {
      out += "[]";
      return;
    }
    out += '[';
    for (std::size_t k = 0; k < a->size(); ++k) {
      if (k > 0) out += ',';
      new_line(out, indent, depth + 1);
      (*a)[k].write(o, indent, depth + 1);
      o.hand_on();
    }
    new_line(out, indent, depth);
    out += ']';
  } else if (const Generated* g = std::get_if<Generated>(&value_)) {
    if (g->count == 0) {
      out += "[]";
      return;
    }
    out += '[';
    for (std::size_t k = 0; k < g->count && !o.failed; ++k) {
      if (k > 0) out += ',';
      new_line(out, indent, depth + 1);
      g->element(k).write(o, indent, depth + 1);
      o.hand_on();
    }
    new_line(out, indent, depth);
    out += ']';
  } else {
    const Object& ob = std::get<Object>(value_);
    if (ob.names.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    for (std::size_t k = 0; k < ob.names.size(); ++k) {
      if (k > 0) out += ',';
      new_line(out, indent, depth + 1);
      append_json_string(out, ob.names[k]);
      out += indent == 0 ? ":" : ": ";
      ob.values[k].write(o, indent, depth + 1);
      o.hand_on();
    }
    new_line(out, indent, depth);
    out += '}';
  }
}

std::string JsonValue::dump() const {
  Out out;
  write(out, 2, 0);
  return std::move(out.text);
}

std::string JsonValue::dump_compact() const {
  Out out;
  write(out, 0, 0);
  return std::move(out.text);
}

bool JsonValue::dump_to(const std::function<bool(std::string_view)>& sink,
                        std::size_t piece) const {
  Out out;
  out.sink = &sink;
  out.piece = piece;
  write(out, 2, 0);
  if (!out.failed && !out.text.empty()) out.failed = !sink(out.text);
  return !out.failed;
}

}  // namespace gamma_match::tune
