#include <gtest/gtest.h>

#include <string>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {
namespace {

using namespace std::string_literals;

struct Case {
  std::string text;
  std::string displayed;  // "#" stands for U+FFFD
  std::string visible;
};

std::string with_replacements(std::string text) {
  std::string out;
  for (const char c : text)
    out += c == '#' ? std::string(REPLACEMENT_CHARACTER) : std::string(1, c);
  return out;
}

TEST(OutsideText, ReplacedForDisplayAndShownByteForByte) {
  const Case cases[] = {
      {"antenna.s1p", "antenna.s1p", "antenna.s1p"},
      {"d\xc3\xa9pole \xf0\x9f\x93\xa1.csv", "d\xc3\xa9pole \xf0\x9f\x93\xa1.csv",
       "d\xc3\xa9pole \xf0\x9f\x93\xa1.csv"},                     // two- and four-byte characters
      {"a\0b"s, "a#b", "a\\x00b"},                                // NUL
      {"tab\there\r\n", "tab#here##", "tab\\x09here\\x0d\\x0a"},  // C0 controls
      {"del\x7f", "del#", "del\\x7f"},
      {"c1\xc2\x85", "c1#", "c1\\xc2\\x85"},                 // U+0085, a C1 control
      {"\xff\xfe", "##", "\\xff\\xfe"},                      // bytes no UTF-8 starts with
      {"\x80x", "#x", "\\x80x"},                             // a stray continuation byte
      {"\xc0\xaf", "##", "\\xc0\\xaf"},                      // overlong "/"
      {"\xed\xa0\x80", "###", "\\xed\\xa0\\x80"},            // a surrogate
      {"\xf4\x90\x80\x80", "####", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut\xe2\x82", "cut##", "cut\\xe2\\x82"},             // a sequence cut short
      {"\xef\xbf\xbe", "#", "\xef\xbf\xbe"},                 // U+FFFE: no XML character
      {"a\xe2\x80\xae"
       "b",
       "a#b", "a\\xe2\\x80\\xaeb"},  // U+202E, right-to-left override
      {"\xe2\x81\xa6\xe2\x81\xa9", "##", "\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},  // an isolate
      {"\xd8\x9c\xe2\x80\x8f", "##", "\\xd8\\x9c\\xe2\\x80\\x8f"},           // U+061C, U+200F
      {"a\\x1b", "a\\x1b", "a\\x5cx1b"},  // a backslash, never read as a quoted byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    EXPECT_EQ(displayable(c.text), with_replacements(c.displayed));
    EXPECT_EQ(visible_bytes(c.text), c.visible);
  }
}

// A quotation is cut at its bound, never through a character, and shows
// its bytes as visible_bytes does.
TEST(OutsideText, QuotedUpToItsBound) {
  const struct {
    std::string text;
    std::size_t most;
    std::string quoted;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"eleven byte", 10, "eleven byt..."},
      {"\x1b]0;title\x07", 40, "\\x1b]0;title\\x07"},  // a terminal's title sequence
      {"\x1b[2J and more", 4, "\\x1b[2J..."},
      {"abc\xc3\xa9z", 4, "abc..."},                          // the cut falls inside a character
      {"ab\xf0\x9f\x93\xa1z", 5, "ab..."},                    // inside a four-byte one
      {"\x80\x80\x80\x80\x80\x80", 3, "\\x80\\x80\\x80..."},  // no character to keep whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quoted_excerpt(c.text, c.most), c.quoted);
  }
}

}  // namespace
}  // namespace gamma_match::tune
