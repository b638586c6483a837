// A strict check that a document is well-formed XML, for the subset that
// gamma_tune writes: an XML declaration, elements with quoted attributes,
// character data and the predefined and numeric character references. No
// doctype, comments, CDATA or processing instructions other than the
// declaration. Shared by the tests and the fuzz targets.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gamma_match::tune::xml_check {

// The character at text[at...] as a code point, advancing at; -1 for a
// sequence that is not UTF-8 (overlong, surrogate, above U+10FFFF, cut).
inline long next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  int length = 0;
  long value = 0;
  long minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, value = lead & 0x1f, minimum = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, value = lead & 0x0f, minimum = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return -1;
  }
  if (at + length > text.size()) return -1;
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return -1;
    value = (value << 6) | (byte(at + i) & 0x3f);
  }
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return -1;
  at += length;
  return value;
}

inline bool is_xml_char(long c) {
  return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
         (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

// The reason the document is not well-formed, or "" when it is.
inline std::string problem(std::string_view doc) {
  for (std::size_t at = 0; at < doc.size();) {
    const long c = next_code_point(doc, at);
    if (c < 0) return "invalid UTF-8 at byte " + std::to_string(at);
    if (!is_xml_char(c)) return "character " + std::to_string(c) + " not allowed in XML";
  }
  std::size_t at = 0;
  const auto is_name_start = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  };
  const auto is_name_char = [&](char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  const auto name = [&]() -> std::string {
    const std::size_t start = at;
    if (at >= doc.size() || !is_name_start(doc[at])) return {};
    while (at < doc.size() && is_name_char(doc[at])) ++at;
    return std::string(doc.substr(start, at - start));
  };
  const auto blanks = [&] {
    while (at < doc.size() &&
           (doc[at] == ' ' || doc[at] == '\n' || doc[at] == '\t' || doc[at] == '\r')) {
      ++at;
    }
  };
  // A reference after '&', up to and including ';'.
  const auto reference = [&]() -> bool {
    const std::size_t end = doc.find(';', at);
    if (end == std::string_view::npos) return false;
    const std::string_view ref = doc.substr(at + 1, end - at - 1);
    at = end + 1;
    if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") return true;
    if (ref.size() < 2 || ref[0] != '#') return false;
    long value = 0;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    for (const char d : digits) {
      int v = -1;
      if (d >= '0' && d <= '9') v = d - '0';
      if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
      if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
      if (v < 0) return false;
      value = value * (hex ? 16 : 10) + v;
    }
    return is_xml_char(value) && !(value >= 0xd800 && value <= 0xdfff);
  };
  if (doc.starts_with("<?xml ")) {
    const std::size_t end = doc.find("?>");
    if (end == std::string_view::npos) return "unterminated XML declaration";
    at = end + 2;
  }
  std::vector<std::string> open;
  bool root_seen = false;
  while (at < doc.size()) {
    const char c = doc[at];
    if (c == '<') {
      ++at;
      if (at < doc.size() && doc[at] == '/') {
        ++at;
        const std::string closing = name();
        blanks();
        if (open.empty() || closing != open.back()) return "mismatched </" + closing + ">";
        if (at >= doc.size() || doc[at] != '>') return "malformed end tag";
        ++at;
        open.pop_back();
        continue;
      }
      if (open.empty() && root_seen) return "content after the root element";
      const std::string element = name();
      if (element.empty()) return "malformed start tag at byte " + std::to_string(at);
      std::set<std::string> attributes;
      for (;;) {
        const std::size_t before = at;
        blanks();
        if (at >= doc.size()) return "unterminated start tag";
        if (doc[at] == '>' || doc.substr(at).starts_with("/>")) break;
        if (at == before) return "attributes must be separated by blanks";
        const std::string attribute = name();
        if (attribute.empty()) return "malformed attribute in <" + element + ">";
        if (!attributes.insert(attribute).second) return "repeated attribute " + attribute;
        if (at + 1 >= doc.size() || doc[at] != '=' || doc[at + 1] != '"') {
          return "attribute " + attribute + " without a quoted value";
        }
        at += 2;
        while (at < doc.size() && doc[at] != '"') {
          if (doc[at] == '<') return "< in the value of " + attribute;
          if (doc[at] == '&') {
            if (!reference()) return "malformed reference in " + attribute;
          } else {
            ++at;
          }
        }
        if (at >= doc.size()) return "unterminated value of " + attribute;
        ++at;
      }
      root_seen = true;
      if (doc[at] == '/') {
        at += 2;
      } else {
        ++at;
        open.push_back(element);
      }
    } else if (c == '&') {
      if (open.empty() || !reference()) return "malformed reference at byte " + std::to_string(at);
    } else {
      if (open.empty() && !(c == ' ' || c == '\n' || c == '\t' || c == '\r')) {
        return "text outside the root element";
      }
      if (doc.substr(at).starts_with("]]>")) return "]]> in character data";
      ++at;
    }
  }
  if (!open.empty()) return "<" + open.back() + "> is not closed";
  if (!root_seen) return "no root element";
  return {};
}

}  // namespace gamma_match::tune::xml_check
