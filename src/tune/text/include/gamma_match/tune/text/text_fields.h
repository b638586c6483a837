// Small text helpers for the antenna files and the sweep range.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gamma_match::tune {

// The text without leading and trailing blanks, tabs and carriage returns.
std::string_view trim(std::string_view text);

// Fields separated by runs of blanks and tabs.
std::vector<std::string_view> split_blanks(std::string_view text);

// Fields separated by one delimiter each, trimmed; "a,,b" has an empty field.
std::vector<std::string_view> split_on(std::string_view text, char delimiter);

// A finite decimal number, the whole field: an optional sign, digits with an
// optional point, an optional exponent. Hexadecimal, "inf" and "nan" are not
// numbers here.
std::optional<double> parse_number(std::string_view field);

// "line N: message", the form of every complaint about an antenna file.
std::string at_line(std::uint64_t line, std::string_view message);

// The complaint about a field that parse_number refused: "\"abc\" is not a
// number", or "\"1e999\" is not a finite number" for infinities, NaN and
// numbers beyond the range of a double. Bytes that would not show are
// written as \xNN.
std::string number_complaint(std::string_view field);

// The three numbers of a data row (frequency and one complex value). When a
// field is not a finite number, error gets the complaint about it, at line.
std::optional<std::array<double, 3>> parse_row_numbers(const std::vector<std::string_view>& fields,
                                                       std::uint64_t line, std::string& error);

// Shortest text that reads back as the same double ("14.2", "1e-05").
std::string shortest(double value);

// Shortest text that reads back as the same float ("0.1", not the double
// expansion of the float nearest to it).
std::string shortest_single(float value);

// printf into a string.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A double as printf's "%.*f" writes it (right-aligned in `width` as
// "%*.*f" pads it), the same bytes, formatted by std::to_chars: for the
// figures of large outputs, written by the hundred thousand.
std::string fixed_text(double value, int decimals, int width = 0);
void append_fixed(std::string& out, double value, int decimals, int width = 0);

// A double as printf's "%.*g" writes it, the same bytes, by std::to_chars.
std::string general_text(double value, int digits);

}  // namespace gamma_match::tune
