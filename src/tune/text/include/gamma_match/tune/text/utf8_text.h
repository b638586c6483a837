// Text from outside the tool (file names, the contents of antenna files)
// made safe for each place it is written to.
#pragma once

#include <string>
#include <string_view>

namespace gamma_match::tune {

// U+FFFD, the replacement character, in UTF-8.
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xef\xbf\xbd";

// The text with every byte that is not part of a valid UTF-8 sequence, every
// control character (U+0000 to U+001F and U+007F to U+009F), every control
// of bidirectional text (as visible_bytes names them) and the two
// non-characters U+FFFE and U+FFFF replaced by U+FFFD: text that XML and a
// terminal take as it stands. Valid text without controls is unchanged.
std::string displayable(std::string_view text);

// The text with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD and everything else as it stands, control characters
// included: text that a JSON string holds once its controls are escaped.
std::string valid_utf8(std::string_view text);

// The text with control characters, the controls of bidirectional text
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the
// backslash and bytes outside valid UTF-8 written as \xNN, so that a
// message shows exactly which bytes a name or a field holds (a NUL shows as
// \x00, not as nothing) and nothing in it acts on the terminal.
std::string visible_bytes(std::string_view text);

// Text quoted from outside in a message (a program's output line, a card of
// a deck): at most `most` bytes of it, cut before a UTF-8 sequence rather
// than through one and then marked "...", written as visible_bytes does.
std::string quoted_excerpt(std::string_view text, std::size_t most);

}  // namespace gamma_match::tune
