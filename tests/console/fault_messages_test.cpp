// The real program's ends on faults, math failures and console events:
// standard output, standard error and the exit status, byte for byte
// (traceback frames by their layout).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

// The output file is the input: refused before anything is written, so the
// answers stay whole. The message names the output file as it was given.
struct SameFileCase {
  const char* name;
  bool input_setting;   // the input file setting names the answers, else standard input
  bool through_a_link;  // the output setting names a symbolic link to them
};

const SameFileCase SAME_FILE_CASES[] = {
    {"both settings, one path", true, false},
    {"both settings, a link", true, true},
    {"standard input, one path", false, false},
};

using OutputIsTheInput = ScratchDir;

TEST_F(OutputIsTheInput, RefusedBeforeTheAnswersAreLost) {
  const std::string answers = "14.2\n25\n-10\n50\n0.5\n0.25\n3\nN\n";
  for (const SameFileCase& c : SAME_FILE_CASES) {
    SCOPED_TRACE(c.name);
    const std::string input = file("answers.txt", answers);
    std::string output = input;
    if (c.through_a_link) {
      output = path("link.txt");
      std::filesystem::remove(output);
      std::filesystem::create_symlink(input, output);
    }
    RunOptions options;
    options.env = {{"GAMMA_MATCH_OUTPUT_FILE", output}};
    if (c.input_setting) options.env.emplace_back("GAMMA_MATCH_INPUT_FILE", input);
    const int stdin_fd = ::open(c.input_setting ? "/dev/null" : input.c_str(), O_RDONLY);
    const ProgramResult result = run_program_with_fds(stdin_fd, nullptr, options);
    EXPECT_EQ(result.exit_status, 38);
    EXPECT_EQ(result.out, "");
    expect_message_and_traceback(result.err, fault_line(38, "error during write", -1, output),
                                 IMAGE);
    EXPECT_EQ(read_file(input), answers);
  }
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

// A fault while a prompt stands open on the console's line. Where standard
// output and standard error are one file or one pipe (2>&1), a line feed
// ends the prompt's line before the message; on a terminal the two streams
// merely show on one screen, and the message follows the prompt directly.
enum class SharedStreams { Terminal, File, Pipe };

struct OpenPromptCase {
  const char* name;
  SharedStreams streams;
  std::string_view typed;
  std::string_view message;
  int status;
  std::string_view between;  // between the prompt and the message
};

const std::string SYNTAX_LINE = fault_line(59, "list-directed I/O syntax error", 5, "CONIN$");

const OpenPromptCase OPEN_PROMPT_CASES[] = {
    {"letters, terminal", SharedStreams::Terminal, "abc", SYNTAX_LINE, 59, ""},
    {"end-of-file key, terminal", SharedStreams::Terminal, "\x04", END_OF_FILE_LINE, 24, ""},
    {"letters, one file", SharedStreams::File, "abc", SYNTAX_LINE, 59, "\n"},
    {"letters, one pipe", SharedStreams::Pipe, "abc", SYNTAX_LINE, 59, "\n"},
};

using OpenPromptFaults = ScratchDir;

TEST_F(OpenPromptFaults, LineFeedOnlyWhereBothStreamsAreOneFile) {
  for (const OpenPromptCase& c : OPEN_PROMPT_CASES) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.stderr_to_stdout = true;
    int read_end = -1;
    const std::string out_path = path(std::string(c.name) + ".out");
    if (c.streams == SharedStreams::File) {
      options.stdout_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      ASSERT_GE(options.stdout_fd, 0);
    } else if (c.streams == SharedStreams::Pipe) {
      int out_pipe[2];
      ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
      read_end = out_pipe[0];
      options.stdout_fd = out_pipe[1];
    }
    // Standard input is the terminal in every case, so the prompt is
    // written before the read; the answer may be typed ahead of it.
    PtySession session(options);
    if (options.stdout_fd >= 0) ::close(options.stdout_fd);
    if (c.streams == SharedStreams::Terminal) {
      ASSERT_TRUE(session.wait_for_tail(FREQUENCY_PROMPT)) << session.output();
    }
    session.type_line(c.typed);
    ProgramResult result = session.finish();
    if (c.streams == SharedStreams::File) result.out = read_file(out_path);
    if (read_end >= 0) {
      read_until(read_end, result.out, std::chrono::steady_clock::now() + GENEROUS_WAIT);
      ::close(read_end);
    }
    EXPECT_EQ(result.exit_status, c.status);
    const std::string before =
        std::string(BANNER) + std::string(FREQUENCY_PROMPT) + std::string(c.between);
    ASSERT_TRUE(result.out.starts_with(before)) << result.out;
    expect_message_and_traceback(std::string_view(result.out).substr(before.size()), c.message,
                                 IMAGE);
  }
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

// A signal as early as the program can take one: the moment it has blocked
// the console's signals, before its handler runs and before the banner. It
// waits for the handler and never ends the run by its default action.
constexpr int EARLY_SIGNAL_RUNS = 30;

TEST(AnswerFaults, ConsoleEventsAtTheVeryStart) {
  for (const SignalCase& c : SIGNAL_CASES) {
    SCOPED_TRACE(c.status);
    for (int run = 0; run < EARLY_SIGNAL_RUNS; ++run) {
      SCOPED_TRACE(run);
      int in_pipe[2];
      int out_pipe[2];
      ASSERT_EQ(::pipe2(in_pipe, O_CLOEXEC), 0);
      ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
      LiveProgram program = start_program(in_pipe[0], out_pipe[1], out_pipe[0]);
      EXPECT_TRUE(wait_until_blocked(program.pid, {SIGINT, SIGQUIT, SIGHUP}));
      ::kill(program.pid, c.signal);
      const ProgramResult result = finish_program(program);
      ::close(in_pipe[1]);
      EXPECT_TRUE(BANNER.starts_with(result.out)) << result.out;
      EXPECT_EQ(result.err, c.message);
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exit_status, c.status);
    }
  }
}

// The terminal closes: the kernel hangs it up, sending the hangup signal,
// and the pending read or write on it fails at almost the same moment. The
// close event must win every time, whichever the kernel wakes first.
enum class HangupMoment { AtAPrompt, DuringOutput };

struct HangupCase {
  const char* name;
  HangupMoment moment;
};

const HangupCase HANGUP_CASES[] = {
    {"read at the second prompt", HangupMoment::AtAPrompt},
    {"output that nobody reads", HangupMoment::DuringOutput},
};

constexpr std::string_view RESISTANCE_PROMPT = "Antenna feed point resistance R (ohms)? ";
constexpr int HANGUP_RUNS = 30;

TEST(TerminalHangup, TheCloseEventWinsOverTheFailedTransfer) {
  // A hundred designs: far more output than the terminal holds unread, so
  // the program is writing, or waiting to write, when the terminal closes.
  std::string designs;
  for (int i = 0; i < 100; ++i) designs += "14.2\n25\n-10\n50\n0.5\n0.25\n3\nY\n";
  designs.pop_back();
  for (const HangupCase& c : HANGUP_CASES) {
    SCOPED_TRACE(c.name);
    for (int run = 0; run < HANGUP_RUNS; ++run) {
      SCOPED_TRACE(run);
      PtySession session;
      ASSERT_TRUE(session.wait_for_tail(FREQUENCY_PROMPT)) << session.output();
      if (c.moment == HangupMoment::AtAPrompt) {
        session.type_line("14.2");
        ASSERT_TRUE(session.wait_for_tail(RESISTANCE_PROMPT)) << session.output();
      } else {
        session.type_line(designs);
        ASSERT_TRUE(session.wait_for_tail(FREQUENCY_PROMPT)) << session.output();
      }
      session.hang_up();
      const ProgramResult result = session.finish();
      EXPECT_EQ(result.err,
                "runlib: error (200): program aborting due to window-CLOSE event\r\r\n");
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exit_status, 2);
    }
  }
}

// A terminal hung up before the run that is not the program's controlling
// terminal: no hangup signal comes, and after the short wait for one the
// transfer's own fault is reported.
struct UnsignalledHangupCase {
  const char* name;
  bool input;  // the terminal is standard input, else standard output
  int status;
  std::string message;
};

const UnsignalledHangupCase UNSIGNALLED_HANGUP_CASES[] = {
    {"read", true, 24, END_OF_FILE_LINE},
    {"write", false, 38, "runlib: Input/output error\r\n" + WRITE_ERROR_LINE},
};

TEST(TerminalHangup, WithoutItsSignalTheTransferFaultIsReported) {
  for (const UnsignalledHangupCase& c : UNSIGNALLED_HANGUP_CASES) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    ::close(master);
    int out_pipe[2] = {-1, -1};
    if (c.input) {
      ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
    }
    LiveProgram program = c.input
                              ? start_program(terminal, out_pipe[1], out_pipe[0])
                              : start_program(::open("/dev/null", O_RDONLY | O_CLOEXEC), terminal);
    const ProgramResult result = finish_program(program);
    EXPECT_EQ(result.out, c.input ? std::string(BANNER) : "");
    EXPECT_EQ(result.exit_status, c.status);
    expect_message_and_traceback(result.err, c.message, IMAGE);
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
