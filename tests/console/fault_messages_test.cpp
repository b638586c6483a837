// The real program's ends on faults, math failures and console events:
// standard output, standard error and the exit status, byte for byte
// (traceback frames by their layout).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/fault_expectations.h"
#include "support/program.h"
#include "support/scratch_dir.h"

namespace gamma_match::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view IMAGE = "gamma_match";
// Everything the dialog writes before its first read when input is not a
// console (the frequency prompt stays pending).
constexpr std::string_view BANNER = " Gamma Match Design\r\n \r\n \r\n";
constexpr std::string_view FREQUENCY_PROMPT = "Freq (MHz)? ";

std::string fault_line(int number, std::string_view text, int unit, std::string_view file) {
  return "runlib: severe (" + std::to_string(number) + "): " + std::string(text) + ", unit " +
         std::to_string(unit) + ", file " + std::string(file) + "\r\r\n";
}

const std::string END_OF_FILE_LINE = fault_line(24, "end-of-file during read", 5, "CONIN$");
const std::string WRITE_ERROR_LINE = fault_line(38, "error during write", -1, "CONOUT$");

// ---------------------------------------------------------------------------
// Ends that come before the first answer is needed.

TEST(ProgramFaultEnds, EndOfInputAtTheFirstAnswer) {
  for (const InputMode mode : {InputMode::File, InputMode::Pipe}) {
    SCOPED_TRACE(mode == InputMode::File ? "file" : "pipe");
    const ProgramResult result = run_program("", mode);
    EXPECT_EQ(result.out, BANNER);
    EXPECT_EQ(result.exit_status, 24);
    // A pipe whose writer has gone ends like a file: no system text.
    expect_message_and_traceback(result.err, END_OF_FILE_LINE, IMAGE);
    EXPECT_NE(result.err.find("\r\nlibc.so.6          "), std::string::npos)
        << "the frames go out through the C library's start-up code";
  }
}

TEST(ProgramFaultEnds, NoTracebackSetting) {
  RunOptions options;
  options.env = {{"GAMMA_MATCH_NO_TRACEBACK", "1"}};
  const ProgramResult result = run_program("", InputMode::File, options);
  EXPECT_EQ(result.err, END_OF_FILE_LINE);
  EXPECT_EQ(result.exit_status, 24);
}

using InputFileFaults = ScratchDir;

TEST_F(InputFileFaults, MessagesNameTheInputFileByItsFullPath) {
  file("empty.txt", "");
  RunOptions options;
  options.env = {{"GAMMA_MATCH_INPUT_FILE", dir() + "/./empty.txt"}};
  const ProgramResult result = run_program("", InputMode::File, options);
  EXPECT_EQ(result.out, BANNER);
  EXPECT_EQ(result.exit_status, 24);
  expect_message_and_traceback(
      result.err, fault_line(24, "end-of-file during read", 5, dir() + "/empty.txt"), IMAGE);
}

TEST_F(InputFileFaults, MissingInputFileIsAReadError) {
  const std::string missing = dir() + "/missing.txt";
  RunOptions options;
  options.env = {{"GAMMA_MATCH_INPUT_FILE", missing}};
  const ProgramResult result = run_program("", InputMode::File, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 39);
  expect_message_and_traceback(
      result.err,
      "runlib: No such file or directory\r\n" + fault_line(39, "error during read", 5, missing),
      IMAGE);
}

TEST(ProgramFaultEnds, WriteRefusedByAFullDevice) {
  const ProgramResult result = run_program_with_fds(::open("/dev/null", O_RDONLY), "/dev/full");
  EXPECT_EQ(result.exit_status, 38);
  expect_message_and_traceback(result.err, "runlib: No space left on device\r\n" + WRITE_ERROR_LINE,
                               IMAGE);
}

TEST(ProgramFaultEnds, WriteToAPipeWithoutReader) {
  int out_pipe[2];
  ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
  ::close(out_pipe[0]);
  LiveProgram program = start_program(::open("/dev/null", O_RDONLY | O_CLOEXEC), out_pipe[1]);
  const ProgramResult result = finish_program(program);
  EXPECT_EQ(result.signal, 0) << "a broken pipe is a write fault, not the end by SIGPIPE";
  EXPECT_EQ(result.exit_status, 38);
  expect_message_and_traceback(result.err, "runlib: Broken pipe\r\n" + WRITE_ERROR_LINE, IMAGE);
}

// ---------------------------------------------------------------------------
// Ends reached after the reader has taken answers.

struct MalformedCase {
  std::string_view input;
  int number;
  std::string_view text;
};

const MalformedCase MALFORMED_CASES[] = {
    {"abc\n", 59, "list-directed I/O syntax error"},
    {"1e39\n", 64, "input conversion error"},
};

TEST(AnswerFaults, MalformedFirstAnswer) {
  for (const MalformedCase& c : MALFORMED_CASES) {
    SCOPED_TRACE(std::string(c.input));
    const ProgramResult result = run_program(c.input, InputMode::File);
    EXPECT_EQ(result.out, BANNER);
    EXPECT_EQ(result.exit_status, c.number);
    expect_message_and_traceback(result.err, fault_line(c.number, c.text, 5, "CONIN$"), IMAGE);
  }
}

TEST(AnswerFaults, InputEndingAfterTheFrequency) {
  for (const InputMode mode : {InputMode::File, InputMode::Pipe}) {
    SCOPED_TRACE(mode == InputMode::File ? "file" : "pipe");
    const ProgramResult result = run_program("14.2\n", mode);
    EXPECT_TRUE(result.out.starts_with(BANNER)) << result.out;
    EXPECT_EQ(result.exit_status, 24);
    expect_message_and_traceback(result.err, END_OF_FILE_LINE, IMAGE);
  }
}

using ReadFaultsWithFiles = ScratchDir;

TEST_F(ReadFaultsWithFiles, StandardInputADirectory) {
  const ProgramResult result =
      run_program_with_fds(::open(dir().c_str(), O_RDONLY | O_DIRECTORY), nullptr);
  EXPECT_EQ(result.out, BANNER);
  EXPECT_EQ(result.exit_status, 39);
  expect_message_and_traceback(
      result.err, "runlib: Is a directory\r\n" + fault_line(39, "error during read", 5, "CONIN$"),
      IMAGE);
}

TEST(AnswerFaults, OpenPromptEndedOnASharedTerminal) {
  RunOptions options;
  options.stderr_to_stdout = true;
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_tail(FREQUENCY_PROMPT)) << session.output();
  session.type_line("\x04");  // the end-of-file key at the start of a line
  const ProgramResult result = session.finish();
  EXPECT_EQ(result.exit_status, 24);
  const std::string before = std::string(BANNER) + std::string(FREQUENCY_PROMPT) + "\n";
  ASSERT_TRUE(result.out.starts_with(before)) << result.out;
  expect_message_and_traceback(std::string_view(result.out).substr(before.size()), END_OF_FILE_LINE,
                               IMAGE);
}

struct SignalCase {
  int signal;
  std::string_view message;
  int status;
};

const SignalCase SIGNAL_CASES[] = {
    {SIGINT, "runlib: error (200): program aborting due to control-C event\r\r\n", 0},
    {SIGQUIT, "runlib: error (200): program aborting due to control-BREAK event\r\r\n", 1},
    {SIGHUP, "runlib: error (200): program aborting due to window-CLOSE event\r\r\n", 2},
};

TEST(AnswerFaults, ConsoleEventsAtAPrompt) {
  for (const SignalCase& c : SIGNAL_CASES) {
    SCOPED_TRACE(c.status);
    PtySession session;
    ASSERT_TRUE(session.wait_for_tail(FREQUENCY_PROMPT)) << session.output();
    session.send_signal(c.signal);
    const ProgramResult result = session.finish();
    EXPECT_EQ(result.out, std::string(BANNER) + std::string(FREQUENCY_PROMPT));
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

TEST(AnswerFaults, ConsoleEventsWhileWaitingOnAPipe) {
  for (const SignalCase& c : SIGNAL_CASES) {
    SCOPED_TRACE(c.status);
    int in_pipe[2];
    int out_pipe[2];
    ASSERT_EQ(::pipe2(in_pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
    LiveProgram program = start_program(in_pipe[0], out_pipe[1], out_pipe[0]);
    ProgramResult result;
    // The banner is written before the first read, which then waits for a
    // line that the still open pipe never brings.
    read_until(program.out_fd, result.out, Clock::now() + GENEROUS_WAIT, BANNER);
    ::kill(program.pid, c.signal);
    result = finish_program(program, result);
    ::close(in_pipe[1]);
    EXPECT_EQ(result.out, BANNER);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.exit_status, c.status);
  }
}

// ---------------------------------------------------------------------------
// Math failures of degenerate designs: they need the reader and the engine.

struct MathCase {
  const char* name;
  std::string_view answers;
  std::string_view message;
};

const MathCase MATH_CASES[] = {
    {"frequency 0", "0\n25\n-10\n50\n0.5\n0.25\n3\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"},
    {"frequency a comma", ",\n25\n-10\n50\n0.5\n0.25\n3\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"},
    {"spacing argument inside (-1, 1)", "14.2\n25\n-10\n50\n-1\n1\n0.5\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- sqrt: DOMAIN error\r\r\n"},
    {"spacing argument at -1", "14.2\n25\n-10\n50\n-1\n1\n1\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- log: DOMAIN error\r\r\n"},
    {"element diameter 0", "14.2\n25\n-10\n50\n0\n0.25\n3\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"},
    {"resistance 0", "14.2\n0\n-10\n50\n0.5\n0.25\n3\n",
     "\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"},
};

TEST(DesignMathFaults, DegenerateDesigns) {
  for (const MathCase& c : MATH_CASES) {
    SCOPED_TRACE(c.name);
    const ProgramResult result = run_program(c.answers, InputMode::File);
    EXPECT_EQ(result.exit_status, 3);
    expect_message_and_traceback(result.err, c.message, IMAGE);
  }
}

}  // namespace
}  // namespace gamma_match::testing
