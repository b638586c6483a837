#include <gamma_match/console/free_form_reader.h>

#include <utility>

#include "number_token.h"

namespace gamma_match::console {

namespace {

// The text buffer holds 2050 bytes: at most 2049 characters and the end.
constexpr std::size_t TEXT_CAPACITY = 2049;

constexpr float LOGICAL_TRUE = -1.0f;
constexpr float LOGICAL_FALSE = 0.0f;

InputFault fault(FaultNumber number) {
  return InputFault{number, 0};
}

bool is_blank(int c) {
  return c == ' ' || c == '\t';
}
bool is_quote(int c) {
  return c == '\'' || c == '"';
}
bool is_logical_letter(int c) {
  return c == 'T' || c == 't' || c == 'F' || c == 'f';
}
float logical_value(int letter) {
  return letter == 'T' || letter == 't' ? LOGICAL_TRUE : LOGICAL_FALSE;
}

bool ends_number_token(int c) {
  return c == END_OF_LINE || is_blank(c) || c == ',' || c == '/' || c == ')' || c == '*';
}
bool ends_bare_text(int c) {
  return c == END_OF_LINE || is_blank(c) || c == ',' || c == '/' || c == '\0';
}

}  // namespace

FreeFormReader::FreeFormReader(ByteSource& source, std::function<void()> before_read,
                               ReaderOptions options)
    : input_(source, options.ctrl_z_is_end_of_input), before_read_(std::move(before_read)) {}

template <typename T>
ReadResult FreeFormReader::read(T& target,
                                ReadResult (FreeFormReader::*value_of)(std::optional<T>&)) {
  if (before_read_) before_read_();
  std::optional<T> value;
  ReadResult result = input_.begin_read();
  if (!result) result = (this->*value_of)(value);
  // A failing source makes the input look ended, so whatever the value
  // seemed to be, the failure is what ended the read.
  if (input_.source_fault()) result = input_.source_fault();
  if (result) return result;
  if (value) target = *value;
  return std::nullopt;
}

ReadResult FreeFormReader::read_number(float& target) {
  return read(target, &FreeFormReader::number_value);
}

ReadResult FreeFormReader::read_character(char& target) {
  return read(target, &FreeFormReader::character_value);
}

// Skips blanks, and lines that hold nothing more, up to the first character
// of a value.
ReadResult FreeFormReader::find_value(int& c) {
  for (;;) {
    input_.skip_blanks();
    c = input_.peek();
    if (c != END_OF_LINE) return std::nullopt;
    if (ReadResult f = input_.next_line()) return f;
  }
}

ReadResult FreeFormReader::number_value(std::optional<float>& value) {
  int c;
  if (ReadResult f = find_value(c)) return f;
  // Set after "(" while the value read is the pair's first number; another
  // form after the "(" is read as that form alone.
  bool pair_open = false;
  for (;;) {
    switch (c) {
      case ',':
        input_.advance();
        return std::nullopt;
      case '/':
        return std::nullopt;
      case '\'':
      case '"':
        return fault(FAULT_CONVERSION);
      case '(':
        input_.advance();
        if (ReadResult f = find_value(c)) return f;
        pair_open = true;
        continue;
      case ')':
        return fault(FAULT_SYNTAX);
      default:
        break;
    }
    if (is_logical_letter(c)) {
      value = logical_value(c);
      return std::nullopt;
    }
    if (c == '.') {
      const int letter = input_.peek_second();
      if (is_logical_letter(letter)) {
        value = logical_value(letter);
        return std::nullopt;
      }
    }

    NumberToken token;
    while (!ends_number_token(c)) {
      if (!token.take(static_cast<char>(c))) return fault(FAULT_SYNTAX);
      input_.advance();
      c = input_.peek();
    }
    if (c != '*') {
      float number = 0.0f;
      if (ReadResult f = token.finish(number)) return f;
      if (pair_open) {
        if (ReadResult f = rest_of_pair()) return f;
      }
      value = number;
      return std::nullopt;
    }

    // A repeat prefix: only its form matters, since a read needs one value.
    if (ReadResult f = token.finish_repeat_count()) return f;
    input_.advance();
    c = input_.peek();
    if (c == END_OF_LINE || is_blank(c)) return std::nullopt;
    if (c == ',') {
      input_.advance();
      return std::nullopt;
    }
    pair_open = false;
  }
}

// After a pair's first number: a comma, a second number of the plain form
// (optional sign, digits, a point with digits, an exponent letter with
// digits), and ")", each after blanks and lines.
ReadResult FreeFormReader::rest_of_pair() {
  int c;
  if (ReadResult f = find_value(c)) return f;
  if (c != ',') return fault(FAULT_SYNTAX);
  input_.advance();
  if (ReadResult f = find_value(c)) return f;
  if (c == '+' || c == '-') input_.advance();
  if (!skip_digits()) return fault(FAULT_SYNTAX);
  if (input_.peek() == '.') {
    input_.advance();
    if (!skip_digits()) return fault(FAULT_SYNTAX);
  }
  if (is_exponent_letter(input_.peek())) {
    input_.advance();
    if (!skip_digits()) return fault(FAULT_SYNTAX);
  }
  if (ReadResult f = find_value(c)) return f;
  if (c != ')') return fault(FAULT_SYNTAX);
  input_.advance();
  return std::nullopt;
}

// Moves past digits; false when there is none.
bool FreeFormReader::skip_digits() {
  bool any = false;
  while (is_digit(input_.peek())) {
    input_.advance();
    any = true;
  }
  return any;
}

ReadResult FreeFormReader::character_value(std::optional<char>& value) {
  int c;
  if (ReadResult f = find_value(c)) return f;
  if (c == ',') {
    input_.advance();
    return std::nullopt;
  }
  if (c == '/') return std::nullopt;
  if (is_quote(c)) return quoted_text(value);
  const char first = static_cast<char>(c);
  input_.advance();
  std::size_t count = 1;
  if (is_digit(c)) {
    // Digits directly followed by "*" are a repeat prefix; otherwise they
    // begin a bare text.
    while (is_digit(input_.peek())) {
      input_.advance();
      ++count;
    }
    if (input_.peek() == '*') {
      input_.advance();
      return after_character_repeat(value);
    }
  }
  return bare_text(first, count, value);
}

ReadResult FreeFormReader::after_character_repeat(std::optional<char>& value) {
  const int c = input_.peek();
  if (c == END_OF_LINE || is_blank(c) || c == '/') return std::nullopt;
  if (c == ',') {
    input_.advance();
    return std::nullopt;
  }
  if (is_quote(c)) return quoted_text(value);
  return fault(FAULT_SYNTAX);
}

// The rest of a bare text whose first count characters have been taken.
// Only the first character is kept; the others are counted.
ReadResult FreeFormReader::bare_text(char first, std::size_t count, std::optional<char>& value) {
  for (;;) {
    if (count > TEXT_CAPACITY) return fault(FAULT_SYNTAX);
    if (ends_bare_text(input_.peek())) break;
    input_.advance();
    ++count;
  }
  value = first;
  return std::nullopt;
}

// A text between quotation marks, which may go on over further lines (a line
// end adds no character); a doubled mark stands for one mark.
ReadResult FreeFormReader::quoted_text(std::optional<char>& value) {
  const int mark = input_.peek();
  input_.advance();
  std::size_t count = 0;
  char first = ' ';
  for (;;) {
    const int c = input_.peek();
    if (c == END_OF_LINE) {
      if (ReadResult f = input_.next_line()) return f;
      continue;
    }
    input_.advance();
    if (c == mark) {
      if (input_.peek() != mark) break;
      input_.advance();
    }
    if (++count > TEXT_CAPACITY) return fault(FAULT_SYNTAX);
    if (count == 1) first = static_cast<char>(c);
  }
  value = first;
  return std::nullopt;
}

}  // namespace gamma_match::console
