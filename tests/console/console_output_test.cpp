#include <gamma_match/console/console_output.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "support/string_sink.h"

namespace gamma_match::console {
namespace {

using testing::StringSink;

using Item = FreeFormItem;

constexpr std::array PROMPT_A{literal("First? ")};
constexpr std::array PROMPT_B{literal("Second?  ")};
constexpr std::array HEADING{line_break(), literal("Heading "), line_break()};
constexpr std::array BOUND{literal("Bound ( > "), fixed_point(5, 1), literal(")"),
                           literal("   S?  ")};
constexpr std::array PAIR{literal("Pair "), fixed_point(11, 2, 2), literal("j")};
constexpr std::array REPEAT{literal("Again (Y/N)? "), text_field(1)};

struct Fixture : ::testing::Test {
  StringSink sink;
};

struct FileInput : Fixture {
  ConsoleOutput out{sink, false, nullptr};
};

struct ConsoleInput : Fixture {
  ConsoleOutput out{sink, true, nullptr};
};

TEST_F(FileInput, EmptyFreeFormLineIsOneBlankAndEachLineIsOneWrite) {
  out.write_free_form_line({});
  out.write_free_form_line({Item::of_text("Gamma Match Design")});
  EXPECT_EQ(sink.writes, (std::vector<std::string>{" \r\n", " Gamma Match Design\r\n"}));
}

TEST_F(FileInput, LineBreakPiecesMakeTrulyEmptyLines) {
  out.write_fixed_format(HEADING);
  EXPECT_EQ(sink.all(), "\r\nHeading \r\n\r\n");
  EXPECT_EQ(sink.writes.size(), 3u);
}

TEST_F(FileInput, TextAfterValueGetsABlankAndValueFollowsDirectly) {
  out.write_free_form_line({Item::of_text("Largest is "), Item::of_value(73.5f)});
  out.write_free_form_line({Item::of_value(50.0f), Item::of_text("ohms")});
  EXPECT_EQ(sink.all(), " Largest is    73.50000    \r\n   50.00000     ohms\r\n");
}

TEST_F(FileInput, PromptsStayPendingAndJoinTheNextOutput) {
  out.write_prompt(PROMPT_A);
  out.flush_pending_prompt();
  out.write_prompt(PROMPT_B);
  out.flush_pending_prompt();
  EXPECT_TRUE(sink.writes.empty());
  EXPECT_FALSE(out.line_open());
  // The empty free-form line ends the joined prompts and adds no blank.
  out.write_free_form_line({});
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"First? Second?  \r\n"}));
}

TEST_F(FileInput, PendingPromptIsEndedByTheFirstLineBreak) {
  out.write_prompt(PROMPT_A);
  out.write_fixed_format(HEADING);
  EXPECT_EQ(sink.all(), "First? \r\nHeading \r\n\r\n");
}

TEST_F(FileInput, TextThatDoesNotFitBehindAPromptStartsANewLine) {
  out.write_prompt(PROMPT_A);
  out.write_prompt(PROMPT_B);
  const std::string long_prompt(64, 'p');
  const std::array prompt{literal(long_prompt)};
  out.write_prompt(prompt);
  out.write_free_form_line({Item::of_text(" S must be greater ")});
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"First? Second?  " + long_prompt + "\r\n",
                                                   "  S must be greater \r\n"}));
}

TEST_F(FileInput, FreeFormLineHoldsAtMostSeventyNineCharacters) {
  const std::string text(63, 't');  // 1 + 63 + 15 = 79 fits exactly
  out.write_free_form_line({Item::of_text(text), Item::of_value(1.0f)});
  out.write_free_form_line({Item::of_text(text + "t"), Item::of_value(1.0f)});
  EXPECT_EQ(sink.writes, (std::vector<std::string>{" " + text + "   1.000000    \r\n",
                                                   " " + text + "t\r\n", "   1.000000    \r\n"}));
}

TEST_F(FileInput, OverlongTextOnAnEmptyLineIsWrittenWhole) {
  const std::string text(100, 'x');
  out.write_free_form_line({Item::of_text(text)});
  EXPECT_EQ(sink.all(), " " + text + "\r\n");
}

TEST_F(FileInput, FieldsTakeValuesInOrderAndLiteralsAfterTheLastFieldAreWritten) {
  const float bound = 0.375f;
  out.write_prompt(BOUND, std::span<const float>(&bound, 1));
  EXPECT_EQ(out.pending_prompt(), "Bound ( >   0.4)   S?  ");
  const std::array pair{129.621964f, -51.8487892f};
  out.write_fixed_format(PAIR, pair);
  EXPECT_EQ(sink.all(), "Bound ( >   0.4)   S?  Pair      129.62     -51.85j\r\n");
}

TEST_F(FileInput, TextFieldWithoutValueWritesNothing) {
  out.write_prompt(REPEAT);
  EXPECT_EQ(out.pending_prompt(), "Again (Y/N)? ");
}

TEST_F(ConsoleInput, PromptGoesOutWithoutLineEndWhenTheReadBegins) {
  out.write_prompt(PROMPT_A);
  EXPECT_TRUE(sink.writes.empty());
  out.flush_pending_prompt();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"First? "}));
  EXPECT_TRUE(out.line_open());
  // The user's Enter ended the visible line: no line end, no empty line.
  out.write_free_form_line({});
  EXPECT_FALSE(out.line_open());
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"First? ", " \r\n"}));
}

TEST_F(ConsoleInput, EachPromptIsFlushedSeparately) {
  out.write_prompt(PROMPT_A);
  out.flush_pending_prompt();
  out.write_prompt(PROMPT_B);
  out.flush_pending_prompt();
  out.write_fixed_format(HEADING);
  EXPECT_EQ(sink.all(), "First? Second?  \r\nHeading \r\n\r\n");
}

int g_failed_error = 0;
void record_failure(int error) {
  g_failed_error = error;
}

TEST(WriteFailure, RefusedWriteReachesTheHandlerWithTheSystemError) {
  StringSink sink;
  sink.fail_with = EPIPE;
  ConsoleOutput out(sink, false, record_failure);
  out.write_free_form_line({});
  EXPECT_EQ(g_failed_error, EPIPE);
}

}  // namespace
}  // namespace gamma_match::console
