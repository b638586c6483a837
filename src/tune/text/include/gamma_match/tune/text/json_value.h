// JSON documents as every rendering writes them: a value (null, true or
// false, a number, a string, an array, an object whose members keep the
// order they were added in) built in memory and written as text. It needs
// nothing but the C++ library, so the command line, the page and the tests
// write the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace gamma_match::tune {

class JsonValue;

// An object's member, as an initializer list writes it: {"name", value}.
struct JsonMember;

// An object's members in the order they were added.
struct JsonMembers {
  std::vector<std::string> names;
  std::vector<JsonValue> values;
};

class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = JsonMembers;

  JsonValue() = default;  // null
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : value_(value) {}
  JsonValue(int value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(long value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(long long value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(unsigned value) : value_(static_cast<std::int64_t>(value)) {}
  JsonValue(unsigned long value) : value_(static_cast<std::int64_t>(value)) {}
  // A number that is not finite is written as null: JSON has no infinity.
  JsonValue(double value) : value_(value) {}
  JsonValue(const char* text) : value_(std::string(text)) {}
  JsonValue(std::string text) : value_(std::move(text)) {}
  JsonValue(std::string_view text) : value_(std::string(text)) {}
  // An object of the members in the order given.
  JsonValue(std::initializer_list<JsonMember> members);

  static JsonValue array();
  static JsonValue object();
  // An array of `count` elements, each made by `element` only as it is
  // written and dropped after: a sweep's hundred thousand points are never
  // all held at once. Whatever `element` reads must outlive the writing.
  static JsonValue generated_array(std::size_t count,
                                   std::function<JsonValue(std::size_t)> element);

  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }

  // Appends to an array (not a generated one); a null value becomes an
  // empty array first.
  void push_back(JsonValue value);

  // The member of that name, added (as null) when the object has none; a
  // null value becomes an empty object first.
  JsonValue& operator[](std::string_view name);

  // The document as text, indented by two spaces a level, with no line
  // feed at the end. Strings that are not valid UTF-8 (a file name) have
  // each such byte replaced by U+FFFD, so the text is valid JSON whatever
  // they hold; control characters are escaped. Numbers are the shortest
  // decimal that reads back as the same double.
  std::string dump() const;

  // The same on one line, without spaces, for a page's script to parse.
  std::string dump_compact() const;

  // dump()'s text in pieces of about `piece` bytes, each handed to `sink`
  // as it is written; once `sink` returns false nothing more is written
  // and neither is false returned.
  bool dump_to(const std::function<bool(std::string_view)>& sink,
               std::size_t piece = std::size_t{1} << 16) const;

 private:
  struct Generated {
    std::size_t count = 0;
    std::function<JsonValue(std::size_t)> element;
  };
  // Where the text goes: a string, handed on in pieces when there is a sink.
  struct Out {
    std::string text;
    const std::function<bool(std::string_view)>* sink = nullptr;
    std::size_t piece = 0;
    bool failed = false;
    void hand_on();
  };

  void write(Out& out, int indent, int depth) const;

  std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object, Generated>
      value_;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// A JSON string literal of the text, quotes included, escaped as dump()
// escapes strings.
void append_json_string(std::string& out, std::string_view text);

}  // namespace gamma_match::tune
