// The whole program, run as a user runs it: answers on standard input from a
// file, a pipe or a terminal; standard output, standard error and the exit
// status compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "driver/worked_design.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace gamma_match::testing {
namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string WORKED_ANSWERS = "14.2\n25\n-10\n50\n0.5\n0.25\n0.375\n3\nN\n";

const Lines BANNER = {" Gamma Match Design", " "};

const Lines QUANTITIES = {
    " Gamma Match Quantities to be input:",
    " D = Driven element diameter",
    " d = Gamma rod diameter",
    " S = Gamma rod spacing (center-to-center)",
    " The units, such inches or cm, do not matter but all 3 must be the same",
    " Gamma rod spacing, S, must be greater than (D/2 + d/2)",
    " ",
};

const Lines& WORKED_REPORT = WORKED_REPORT_LINES;

const Lines PEAK_REPORT = {
    " ",
    "    *** No gamma match solution is possible with these parameters ",
    "        Largest feed line impedance possible is    150.3615    ",
    " ",
};

// One design as it reads from a file: prompts join the next output, the
// spacing prompt refused once (0.375) before it is accepted.
Lines file_design(const std::string& bound, const Lines& report) {
  return Lines{" ", "Freq (MHz)? ", "Now input the unmatched antenna impedance R +jX ", "",
               "Antenna feed point resistance R (ohms)? Antenna feed point reactance X (ohms)?  "
               "Feed line impedance (ohms)?   "} +
         QUANTITIES +
         Lines{
             "Driven element diameter,       D?  Gamma element diameter,        d?  "
             "Gamma rod spacing ( > " +
                 bound + ")   S?  ",
             "  S must be greater than D/2 + d/2 ", "Gamma rod spacing ( > " + bound + ")   S?  "} +
         report + Lines{" "};
}

class FromFileOrPipe : public ::testing::TestWithParam<InputMode> {};

TEST_P(FromFileOrPipe, WorkedDialogJoinsPromptsAndDropsTheLastRepeatPrompt) {
  const ProgramResult result = run_program(WORKED_ANSWERS, GetParam());
  EXPECT_EQ(result.out, crlf_lines(BANNER + file_design("  0.4", WORKED_REPORT)));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST_P(FromFileOrPipe, HighFeedLineEndsAtTheResistancePeak) {
  const ProgramResult result =
      run_program("14.2\n25\n-10\n5000\n0.5\n0.25\n0.375\n3\nN\n", GetParam());
  EXPECT_EQ(result.out, crlf_lines(BANNER + file_design("  0.4", PEAK_REPORT)));
  EXPECT_EQ(result.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(Input, FromFileOrPipe, ::testing::Values(InputMode::File, InputMode::Pipe),
                         [](const ::testing::TestParamInfo<InputMode>& info) {
                           return info.param == InputMode::File ? "File" : "Pipe";
                         });

using OutputFile = ScratchDir;

TEST_F(OutputFile, ReceivesTheDialogInPlaceOfWhatItHeld) {
  const std::string input = file("answers.txt", WORKED_ANSWERS);
  const std::string output = file("dialog.txt", std::string(4096, 'x'));
  RunOptions options;
  options.env = {{"GAMMA_MATCH_INPUT_FILE", input}, {"GAMMA_MATCH_OUTPUT_FILE", output}};
  const ProgramResult result = run_program("", InputMode::File, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(output), crlf_lines(BANNER + file_design("  0.4", WORKED_REPORT)));
  EXPECT_EQ(read_file(input), WORKED_ANSWERS);
}

TEST(FromFile, NoSolutionShortOfAQuarterWave) {
  // A purely resistive antenna: the input resistance still rises at the
  // last step short of a quarter wave.
  const ProgramResult result = run_program("14.2\n25\n0\n300\n0.5\n0.25\n2\nN\n", InputMode::File);
  EXPECT_TRUE(result.out.ends_with(crlf_lines({
      "Driven element diameter,       D?  Gamma element diameter,        d?  "
      "Gamma rod spacing ( >   0.4)   S?  ",
      " ",
      "    *** No gamma match solution is possible with these parameters  ",
      "        for gamma rod length less than 1/4 wavelength ",
      "        Largest feed line impedance possible is    135.5200    ",
      " ",
  }))) << result.out;
  EXPECT_EQ(result.exit_status, 0);
}

TEST(FromFile, UndefinedResistancesEndWithoutASolutionAndPrintNaN) {
  // d = 0 makes the rod's line impedance infinite; R = X = 0 leaves no
  // admittance to invert. Neither stops the run.
  for (const char* answers :
       {"14.2\n25\n-10\n50\n0.5\n0\n3\nN\n", "14.2\n0\n0\n50\n0.5\n0.25\n3\nN\n"}) {
    const ProgramResult result = run_program(answers, InputMode::File);
    EXPECT_TRUE(result.out.ends_with(crlf_lines({
        "        for gamma rod length less than 1/4 wavelength ",
        "        Largest feed line impedance possible is  NaN           ",
        " ",
    }))) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_status, 0);
  }
}

TEST(FromFile, SeveralDesignsKeepEarlierAnswersForNullValues) {
  // Second design: every answer null except the feed line (5000); the repeat
  // answer "yes" stores y; the third design's null repeat answer repeats it;
  // the fourth ends with n.
  const std::string answers = WORKED_ANSWERS.substr(0, WORKED_ANSWERS.size() - 2) +
                              "yes\n,\n/\n,\n5000\n,\n,\n3\n,\n"  // second design, repeat null
                              ",\n,\n,\n50\n,\n,\n3\nn\n";        // third design
  const ProgramResult result = run_program(answers, InputMode::File);
  const Lines accepted_first = {" ", "Freq (MHz)? ",
                                "Now input the unmatched antenna impedance R +jX ", "",
                                "Antenna feed point resistance R (ohms)? Antenna feed point "
                                "reactance X (ohms)?  Feed line impedance (ohms)?   "};
  auto design = [&](const Lines& report) {
    return accepted_first + QUANTITIES +
           Lines{
               "Driven element diameter,       D?  Gamma element diameter,        d?  "
               "Gamma rod spacing ( >   0.4)   S?  "} +
           report + Lines{" "};
  };
  // The repeat prompt of each design is joined to the next design's first
  // empty free-form line.
  const Lines expected = BANNER + file_design("  0.4", WORKED_REPORT);
  Lines second = design(PEAK_REPORT);
  second.front() = "Do another (Y/N)? ";
  Lines third = design(WORKED_REPORT);
  third.front() = "Do another (Y/N)? ";
  EXPECT_EQ(result.out, crlf_lines(expected + second + third));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(FromFile, SpacingEqualToTheBoundIsRefusedAndAHugeBoundShowsAsterisks) {
  const ProgramResult result =
      run_program("14.2\n25\n-10\n50\n2000\n100\n1050\n1050.5\nN\n", InputMode::File);
  EXPECT_NE(result.out.find("Gamma rod spacing ( > *****)   S?  \r\n"
                            "  S must be greater than D/2 + d/2 \r\n"
                            "Gamma rod spacing ( > *****)   S?  "),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.exit_status, 0);
}

TEST(FromFile, InputEndingEarlyIsEndOfFileAtTheNextQuestion) {
  const ProgramResult result = run_program("14.2\n", InputMode::File);
  EXPECT_EQ(result.out,
            crlf_lines(BANNER + Lines{" ", "Freq (MHz)? ",
                                      "Now input the unmatched antenna impedance R +jX ", ""}));
  EXPECT_TRUE(result.err.starts_with(
      "runlib: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n"))
      << result.err;
  EXPECT_EQ(result.exit_status, 24);
}

TEST(FromFile, ZeroFrequencyEndsWithTheTangentDomainFailure) {
  const ProgramResult result = run_program(",\n25\n-10\n50\n0.5\n0.25\n3\nN\n", InputMode::File);
  EXPECT_TRUE(result.out.ends_with("Gamma rod spacing ( >   0.4)   S?  \r\n")) << result.out;
  EXPECT_TRUE(
      result.err.starts_with("\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"))
      << result.err;
  EXPECT_EQ(result.exit_status, 3);
}

// The worked dialog on a terminal: each prompt is on the screen before the
// program waits for its answer, and the next output follows the answer
// directly (the terminal's echo is off here, so a typed answer leaves no
// bytes of its own).
TEST(OnTerminal, WorkedDialogShowsEachPromptBeforeItsRead) {
  struct Row {
    std::string text;
    std::string typed;  // empty: a line the program ends itself
  };
  const std::vector<Row> rows = {
      {" Gamma Match Design", ""},
      {" ", ""},
      {" ", ""},
      {"Freq (MHz)? ", "14.2"},
      {"", ""},
      {"Now input the unmatched antenna impedance R +jX ", ""},
      {"", ""},
      {"Antenna feed point resistance R (ohms)? ", "25"},
      {"Antenna feed point reactance X (ohms)?  ", "-10"},
      {"Feed line impedance (ohms)?   ", "50"},
      {" ", ""},
      {" Gamma Match Quantities to be input:", ""},
      {" D = Driven element diameter", ""},
      {" d = Gamma rod diameter", ""},
      {" S = Gamma rod spacing (center-to-center)", ""},
      {" The units, such inches or cm, do not matter but all 3 must be the same", ""},
      {" Gamma rod spacing, S, must be greater than (D/2 + d/2)", ""},
      {" ", ""},
      {"Driven element diameter,       D?  ", "0.5"},
      {"Gamma element diameter,        d?  ", "0.25"},
      {"Gamma rod spacing ( >   0.4)   S?  ", "0.375"},
      {"  S must be greater than D/2 + d/2 ", ""},
      {"Gamma rod spacing ( >   0.4)   S?  ", "3"},
      {" ", ""},
      {"Gamma length (deg)         13.72", ""},
      {"Gamma length (feet)         2.64", ""},
      {"Gamma length (inches)       31.67", ""},
      {"Gamma length (cm)           80.45", ""},
      {"Gamma capacitor (pF)        158.22", ""},
      {" ", ""},
      {"Gamma capacitor reactance (ohms)      -70.84j", ""},
      {"Equivalent gamma rod shunt reactance (ohms)       82.76j", ""},
      {"Equivalent gamma rod shunt inductance (microH)       0.9276", ""},
      {"Step Up Value, SU           5.18", ""},
      {"Stepped Up Antenna Impedance (ohms)      129.62     -51.85j", ""},
      {" ", ""},
      {"Do another (Y/N)? ", "N"},
  };
  PtySession session;
  std::string expected;
  for (const Row& row : rows) {
    expected += row.text;
    if (row.typed.empty()) {
      expected += "\r\n";
      continue;
    }
    // Everything up to this prompt, and nothing more, before the answer.
    ASSERT_TRUE(session.wait_for_tail(expected)) << session.output();
    EXPECT_EQ(session.output(), expected);
    session.type_line(row.typed);
  }
  const ProgramResult result = session.finish();
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace gamma_match::testing
