// Fixed-format output descriptions: build-time lists of pieces.
#pragma once

#include <span>
#include <string_view>

namespace gamma_match::console {

struct FormatPiece {
  enum class Kind { Literal, FixedPoint, TextField, LineBreak };
  Kind kind;
  std::string_view text;  // Literal only
  int width = 0;          // FixedPoint and TextField
  int decimals = 0;       // FixedPoint
  int repeat = 1;         // FixedPoint: how many values, each in its own field
};

// One fixed-format output or prompt: an ordered list of pieces.
using FixedFormat = std::span<const FormatPiece>;

constexpr FormatPiece literal(std::string_view text) {
  return {FormatPiece::Kind::Literal, text, 0, 0, 1};
}
constexpr FormatPiece fixed_point(int width, int decimals, int repeat = 1) {
  return {FormatPiece::Kind::FixedPoint, {}, width, decimals, repeat};
}
constexpr FormatPiece text_field(int width) {
  return {FormatPiece::Kind::TextField, {}, width, 0, 1};
}
constexpr FormatPiece line_break() {
  return {FormatPiece::Kind::LineBreak, {}, 0, 0, 1};
}

}  // namespace gamma_match::console
