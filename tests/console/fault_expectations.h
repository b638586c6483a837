// Checks for what a fatal report leaves on standard error: the exact
// message bytes, then a traceback block whose frames depend on the build
// and the platform, so that only their layout is checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace gamma_match::testing {

inline constexpr std::string_view TRACEBACK_HEADER =
    "Image              PC        Routine            Line        Source             \r\n";
inline constexpr std::string_view TRACEBACK_CLOSING =
    "\r\nIncrementally linked image--PC correlation disabled.\r\n";

// Checks a traceback block as it reaches standard error: the header, 1 to
// 20 frame lines of the fixed layout whose first (innermost) frame lies in
// program_image, and the closing note for the program's own frames.
// A frame line: the image (17 printable characters), two blanks, 8
// upper-case hexadecimal digits, and the three unknown columns.
inline bool is_frame_line(std::string_view line) {
  constexpr std::string_view UNKNOWN_COLUMNS = "  Unknown               Unknown  Unknown\r\n";
  if (line.size() != 17 + 2 + 8 + UNKNOWN_COLUMNS.size()) return false;
  for (const char c : line.substr(0, 17)) {
    if (c < ' ' || c > '~') return false;
  }
  if (line.substr(17, 2) != "  ") return false;
  for (const char c : line.substr(19, 8)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return line.substr(27) == UNKNOWN_COLUMNS;
}

inline void expect_traceback_block(std::string_view block, std::string_view program_image) {
  ASSERT_TRUE(block.starts_with(TRACEBACK_HEADER)) << block;
  ASSERT_TRUE(block.ends_with(TRACEBACK_CLOSING)) << block;
  std::string_view frames = block.substr(TRACEBACK_HEADER.size());
  frames.remove_suffix(TRACEBACK_CLOSING.size());
  int count = 0;
  while (!frames.empty()) {
    const std::size_t end = frames.find("\r\n");
    ASSERT_NE(end, std::string_view::npos) << frames;
    const std::string line(frames.substr(0, end + 2));
    EXPECT_TRUE(is_frame_line(line)) << '"' << line << '"';
    if (count == 0) {
      EXPECT_EQ(line.substr(0, 17),
                (std::string(program_image) + std::string(17, ' ')).substr(0, 17));
    }
    frames.remove_prefix(end + 2);
    ++count;
  }
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 20);
}

// Checks standard error: exactly message, then a traceback block.
inline void expect_message_and_traceback(std::string_view err, std::string_view message,
                                         std::string_view program_image) {
  ASSERT_TRUE(err.starts_with(message)) << "expected start:\n" << message << "\ngot:\n" << err;
  expect_traceback_block(err.substr(message.size()), program_image);
}

}  // namespace gamma_match::testing
