#include "gamma_match/tune/text/utf8_text.h"

#include <cstdint>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// The length of the valid UTF-8 sequence at the start of text and its code
// point, or a length of 0 where the first byte starts none (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short).
struct Sequence {
  std::size_t length = 0;
  std::uint32_t code_point = 0;
};

Sequence sequence_at(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t minimum = 0;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, value = lead & 0x1fu, minimum = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, value = lead & 0x0fu, minimum = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    value = (value << 6) | (byte(i) & 0x3fu);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return {};
  return {length, value};
}

bool is_control(std::uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
}

// The controls of bidirectional text (the marks, embeddings, overrides
// and isolates): they reorder what a terminal shows after them, so that a
// name could show as another.
bool is_bidirectional_control(std::uint32_t code_point) {
  return code_point == 0x061c || code_point == 0x200e || code_point == 0x200f ||
         (code_point >= 0x202a && code_point <= 0x202e) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

}  // namespace

std::string displayable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Sequence s = sequence_at(text);
    const bool unfit = s.length == 0 || is_control(s.code_point) ||
                       is_bidirectional_control(s.code_point) || s.code_point == 0xfffe ||
                       s.code_point == 0xffff;
    if (unfit) {
      out += REPLACEMENT_CHARACTER;
    } else {
      out += text.substr(0, s.length);
    }
    text.remove_prefix(s.length == 0 ? 1 : s.length);
  }
  return out;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Sequence s = sequence_at(text);
    if (s.length == 0) {
      out += REPLACEMENT_CHARACTER;
      text.remove_prefix(1);
    } else {
      out += text.substr(0, s.length);
      text.remove_prefix(s.length);
    }
  }
  return out;
}

std::string visible_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Sequence s = sequence_at(text);
    // The backslash too, so that \xNN always means a quoted byte.
    if (s.length == 0 || is_control(s.code_point) || is_bidirectional_control(s.code_point) ||
        s.code_point == '\\') {
      const std::size_t length = s.length == 0 ? 1 : s.length;
      for (std::size_t i = 0; i < length; ++i) {
        out += format_text("\\x%02x", static_cast<unsigned>(static_cast<std::uint8_t>(text[i])));
      }
      text.remove_prefix(length);
    } else {
      out += text.substr(0, s.length);
      text.remove_prefix(s.length);
    }
  }
  return out;
}

std::string quoted_excerpt(std::string_view text, std::size_t most) {
  if (text.size() <= most) return visible_bytes(text);
  std::size_t cut = most;
  // Back to the start of the sequence the cut falls in, if it falls in one.
  for (std::size_t back = 0; back < 3 && cut > 0; ++back) {
    if ((static_cast<std::uint8_t>(text[cut]) & 0xc0) != 0x80) break;
    --cut;
  }
  if ((static_cast<std::uint8_t>(text[cut]) & 0xc0) == 0x80) cut = most;  // not UTF-8 there
  return visible_bytes(text.substr(0, cut)) + "...";
}

}  // namespace gamma_match::tune
