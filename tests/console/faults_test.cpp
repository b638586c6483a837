// The ends of a run, each made in a forked child whose standard output and
// standard error are captured whole, with its exit status.
#include <gamma_match/console/faults.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfenv>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <gamma_match/console/console_events.h>
#include <gamma_match/console/settings.h>

#include "console/fault_expectations.h"
#include "console/traceback.h"
#include "support/child.h"
#include "support/scratch_dir.h"

namespace gamma_match::console {
namespace {

using testing::expect_message_and_traceback;

// The image name expected for this program's own frames.
// ActiveFramesStartInTheCallerAndNameTheProgram compares it with a live frame, so it has to follow
// the name of the test binary.
constexpr std::string_view TEST_IMAGE = "faults_test";

using ChildEnd = testing::ProgramResult;
using testing::announce_ready;
using testing::CHILD_BODY_RETURNED;
using testing::ChildSetup;
using testing::run_child;

// ---------------------------------------------------------------------------
// Transfer faults: the message line, its doubled carriage return, the
// traceback block and the fault number as the exit status.

struct TransferCase {
  // Serves twice: passed to the report and expected back as the child's exit status.
  FaultNumber number;
  int unit;
  std::string_view file;
  std::string_view message;
};

// The number in parentheses, the unit and the file text all come from the row itself. Unit -1 is
// printed with its sign, and a path is printed as fully as a console name.
const TransferCase TRANSFER_CASES[] = {
    {FAULT_RECORD_TOO_LONG, 5, "CONIN$",
     "runlib: severe (22): input record too long, unit 5, file CONIN$\r\r\n"},
    {FAULT_END_OF_FILE, 5, "CONIN$",
     "runlib: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n"},
    {FAULT_WRITE_ERROR, -1, "CONOUT$",
     "runlib: severe (38): error during write, unit -1, file CONOUT$\r\r\n"},
    {FAULT_READ_ERROR, 5, "/home/op/answers.txt",
     "runlib: severe (39): error during read, unit 5, file /home/op/answers.txt\r\r\n"},
    {FAULT_SYNTAX, 5, "CONIN$",
     "runlib: severe (59): list-directed I/O syntax error, unit 5, file CONIN$\r\r\n"},
    {FAULT_CONVERSION, 5, "CONIN$",
     "runlib: severe (64): input conversion error, unit 5, file CONIN$\r\r\n"},
};

TEST(TransferFaultMessage, LineTracebackAndStatusForEveryFault) {
  for (const TransferCase& c : TRANSFER_CASES) {
    SCOPED_TRACE(c.number);
    // The last argument is the system error. Zero means there is none, so the expected text starts
    // directly with the severe line and not with a system line.
    const ChildEnd end = run_child([&](int) { report_fatal_fault(c.number, c.unit, c.file, 0); });
    EXPECT_EQ(end.exit_status, c.number);
    EXPECT_EQ(end.out, "");
    expect_message_and_traceback(end.err, c.message, TEST_IMAGE);
  }
}

struct SystemLineCase {
  FaultNumber number;
  int system_error;
  // Ends in a single carriage return and line feed, unlike the doubled one of the message line.
  // The row for code 100000 has no line end at all.
  std::string_view system_line;
};

// The system's text comes first, on a line of its own; a code the system
// has no text for gives the fixed text with no line end, so the message
// line continues it.
const SystemLineCase SYSTEM_LINE_CASES[] = {
    {FAULT_READ_ERROR, EISDIR, "runlib: Is a directory\r\n"},
    {FAULT_WRITE_ERROR, EPIPE, "runlib: Broken pipe\r\n"},
    {FAULT_WRITE_ERROR, ENOSPC, "runlib: No space left on device\r\n"},
    {FAULT_READ_ERROR, 100000, "runlib: FormatMessage failed for sysmem message number 100000"},
};

TEST(TransferFaultMessage, SystemTextComesFirst) {
  for (const SystemLineCase& c : SYSTEM_LINE_CASES) {
    SCOPED_TRACE(c.system_error);
    const ChildEnd end =
        run_child([&](int) { report_fatal_fault(c.number, 5, "CONIN$", c.system_error); });
    EXPECT_EQ(end.exit_status, c.number);
    // The table holds just two fault numbers, so a two-way choice is enough. A row with a third
    // number would need its own line here.
    const std::string line =
        c.number == FAULT_WRITE_ERROR
            ? "runlib: severe (38): error during write, unit 5, file CONIN$\r\r\n"
            : "runlib: severe (39): error during read, unit 5, file CONIN$\r\r\n";
    // Plain concatenation covers both forms. For code 100000 the expected text runs on as
    // "...message number 100000runlib: severe (39): error during read...", with nothing between
    // the two parts.
    expect_message_and_traceback(end.err, std::string(c.system_line) + line, TEST_IMAGE);
  }
}

struct OpenLineCase {
  const char* name;
  bool shared_with_error;  // standard output and standard error are one open file
  // What the registered callback answers when the fault asks whether a prompt is still waiting on
  // its line.
  bool line_open;
  std::string_view out;  // before the message when shared, else standard output alone
};

// The line feed is expected in the first row, where a message would otherwise start behind the
// prompt text on the same stream. With separate streams, standard output stays empty even though
// its line is open.
const OpenLineCase OPEN_LINE_CASES[] = {
    {"shared and open", true, true, "\n"},
    {"shared, line ended", true, false, ""},
    {"separate and open", false, true, ""},
};

TEST(TransferFaultMessage, OpenPromptLineEndedOnlyOnSharedOutput) {
  const std::string_view message =
      "runlib: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n";
  for (const OpenLineCase& c : OPEN_LINE_CASES) {
    SCOPED_TRACE(c.name);
    ChildSetup setup;
    setup.stderr_to_stdout = c.shared_with_error;
    // Without the traceback, whose addresses vary, the output can be compared whole with a plain
    // equality.
    setup.env = {{SETTING_NO_TRACEBACK, "1"}};
    const ChildEnd end = run_child(
        [&](int) {
          // Registration has to precede the report, because the report ends the child and consults
          // the callback on the way.
          register_dialog_output(STDOUT_FILENO, [&] { return c.line_open; });
          report_fatal_fault(FAULT_END_OF_FILE, 5, "CONIN$", 0);
        },
        setup);
    EXPECT_EQ(end.exit_status, 24);
    // With a shared stream everything arrives in end.out, so the line feed and the message are
    // checked as one string, which also fixes their order.
    if (c.shared_with_error) {
      EXPECT_EQ(end.out, std::string(c.out) + std::string(message));
    } else {
      EXPECT_EQ(end.out, c.out);
      EXPECT_EQ(end.err, message);
    }
  }
}

// ---------------------------------------------------------------------------
// Math failures: an empty line, the error number line and the function
// line, each ending in a doubled carriage return; traceback; status 3.

struct MathCase {
  const char* function;
  // Selects both the number and the word: Domain gives M6201 and DOMAIN, Singularity gives M6202
  // and SING.
  engine::MathFaultKind kind;
  std::string_view message;
};

// The function log appears with both kinds, which shows that the number follows the kind and not
// the function.
const MathCase MATH_CASES[] = {
    {"tan", engine::MathFaultKind::Domain,
     "\r\r\nrun-time error M6201: MATH\r\r\n- tan: DOMAIN error\r\r\n"},
    {"sqrt", engine::MathFaultKind::Domain,
     "\r\r\nrun-time error M6201: MATH\r\r\n- sqrt: DOMAIN error\r\r\n"},
    {"log", engine::MathFaultKind::Domain,
     "\r\r\nrun-time error M6201: MATH\r\r\n- log: DOMAIN error\r\r\n"},
    {"log", engine::MathFaultKind::Singularity,
     "\r\r\nrun-time error M6202: MATH\r\r\n- log: SING error\r\r\n"},
    {"cos", engine::MathFaultKind::Domain,
     "\r\r\nrun-time error M6201: MATH\r\r\n- cos: DOMAIN error\r\r\n"},
};

TEST(MathFailureMessage, LinesTracebackAndStatus) {
  for (const MathCase& c : MATH_CASES) {
    SCOPED_TRACE(std::string(c.message));
    const ChildEnd end = run_child([&](int) { report_math_fault({c.function, c.kind}); });
    // The status is 3 for either kind, unlike transfer faults, where the fault number is the
    // status.
    EXPECT_EQ(end.exit_status, 3);
    EXPECT_EQ(end.out, "");
    expect_message_and_traceback(end.err, c.message, TEST_IMAGE);
  }
}

// ---------------------------------------------------------------------------
// Console events: the fault 200 line alone and the event's status.

struct EventCase {
  ConsoleEvent event;
  // Used by the tests that send a real signal. The direct handler test passes the event instead.
  int signal;
  std::string_view message;
  // An interrupt ends with 0, so a zero status alone does not tell an aborted run from a normal
  // one. The tests therefore check the message as well.
  int status;
};

// Later tests index this table: row 0 must stay the interrupt and row 1 the break.
const EventCase EVENT_CASES[] = {
    {ConsoleEvent::Interrupt, SIGINT,
     "runlib: error (200): program aborting due to control-C event\r\r\n", 0},
    {ConsoleEvent::Break, SIGQUIT,
     "runlib: error (200): program aborting due to control-BREAK event\r\r\n", 1},
    {ConsoleEvent::WindowClose, SIGHUP,
     "runlib: error (200): program aborting due to window-CLOSE event\r\r\n", 2},
};

// Calls the handler directly, with no thread or signal involved. Comparing standard error whole
// also shows that no traceback follows, although no setting turns it off.
TEST(ConsoleEventEnd, HandlerWritesOneLineAndEnds) {
  for (const EventCase& c : EVENT_CASES) {
    SCOPED_TRACE(c.status);
    const ChildEnd end = run_child([&](int) { on_console_event(c.event); });
    EXPECT_EQ(end.err, c.message);
    EXPECT_EQ(end.exit_status, c.status);
  }
}

TEST(ConsoleEventEnd, OtherEventsAreDeclinedSilently) {
  const ChildEnd end = run_child([](int) {
    // This status is reached when the handler returns false, so it shows that the handler came
    // back and declined the event instead of ending the process.
    if (!on_console_event(ConsoleEvent::Other)) ::_exit(CHILD_BODY_RETURNED + 2);
  });
  EXPECT_EQ(end.err, "");
  EXPECT_EQ(end.exit_status, CHILD_BODY_RETURNED + 2);
}

// The main thread waits in a read that never completes, as at a prompt;
// the event thread takes the signal and ends the whole process.
void wait_in_read_after_events_start(int ready_fd) {
  // The thread must be running before readiness is announced. The parent sends its signal on that
  // announcement, and a signal arriving earlier could meet the default action and kill the child
  // without a message.
  start_console_event_thread();
  announce_ready(ready_fd);
  // This process keeps the write end open and writes nothing to it, so the read blocks and sees no
  // end of file.
  int never[2];
  if (::pipe(never) != 0) return;
  char byte;
  // Only a result of 0 would leave the loop. A read that fails with -1, for example when
  // interrupted, is simply tried again.
  while (::read(never[0], &byte, 1) != 0) {
  }
}

TEST(ConsoleEventSignals, EachSignalEndsTheBlockedRun) {
  for (const EventCase& c : EVENT_CASES) {
    SCOPED_TRACE(c.status);
    ChildSetup setup;
    setup.when_ready = [&](pid_t pid) { ::kill(pid, c.signal); };
    const ChildEnd end = run_child(wait_in_read_after_events_start, setup);
    // Zero here means that the child exited by itself through the handler and was not killed by
    // the signal.
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exit_status, c.status);
    EXPECT_EQ(end.err, c.message);
  }
}

// The opposite outcome to the handled signals: SIGTERM is reported as the cause of death, and
// nothing is written.
TEST(ConsoleEventSignals, OtherSignalsKeepTheirDefault) {
  ChildSetup setup;
  setup.when_ready = [](pid_t pid) { ::kill(pid, SIGTERM); };
  const ChildEnd end = run_child(wait_in_read_after_events_start, setup);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(end.err, "");
}

TEST(ConsoleEventSignals, SignalIgnoredAtStartStaysIgnored) {
  // Signals pending together are taken lowest number first, so a SIGHUP
  // that was not ignored would end the run as window-CLOSE.
  ChildSetup setup;
  setup.when_ready = [](pid_t pid) {
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGINT);
  };
  const ChildEnd end = run_child(
      [](int ready_fd) {
        ::signal(SIGHUP, SIG_IGN);
        // SIGHUP must already be ignored when the event thread starts, since the disposition found
        // at that moment is what the test expects to be kept.
        wait_in_read_after_events_start(ready_fd);
      },
      setup);
  // Status 0 with the control-C line shows that SIGINT ended the run. Had SIGHUP been taken, the
  // status would be 2 with the window-CLOSE line.
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.err, EVENT_CASES[0].message);
}

// ---------------------------------------------------------------------------
// The settings that change where messages go and what they hold.

constexpr std::string_view END_OF_FILE_LINE =
    "runlib: severe (24): end-of-file during read, unit 5, file CONIN$\r\r\n";

// The unused parameter is the ready descriptor, there so that the function can be passed to
// run_child as a body.
void end_of_input_fault(int) {
  report_fatal_fault(FAULT_END_OF_FILE, 5, "CONIN$", 0);
}
// EPIPE adds the system line, so the tests using this body cover a two-part message.
void broken_pipe_fault(int) {
  report_fatal_fault(FAULT_WRITE_ERROR, -1, "CONOUT$", EPIPE);
}

TEST(MessageSettings, NoTracebackLeavesTheMessageAlone) {
  ChildSetup setup;
  setup.env = {{SETTING_NO_TRACEBACK, "1"}};
  EXPECT_EQ(run_child(end_of_input_fault, setup).err, END_OF_FILE_LINE);
  const ChildEnd math = run_child(
      [](int) {
        report_math_fault({"sqrt", engine::MathFaultKind::Domain});
      },
      setup);
  EXPECT_EQ(math.err, "\r\r\nrun-time error M6201: MATH\r\r\n- sqrt: DOMAIN error\r\r\n");
  EXPECT_EQ(math.exit_status, 3);
}

using MessageFileSettings = testing::ScratchDir;

TEST_F(MessageFileSettings, LogReceivesTheSameBytesAppended) {
  const std::string log = path("messages.log");
  write_file(log, "earlier run\n");
  ChildSetup setup;
  setup.env = {{SETTING_MESSAGE_LOG, log}};
  const ChildEnd end = run_child(broken_pipe_fault, setup);
  EXPECT_EQ(end.exit_status, 38);
  expect_message_and_traceback(
      end.err,
      "runlib: Broken pipe\r\nrunlib: severe (38): error during write, unit -1, file CONOUT$\r\r\n",
      TEST_IMAGE);
  // The file must equal its old content plus exactly what standard error received, traceback
  // included. That proves both appending and identical bytes without knowing the addresses.
  EXPECT_EQ(read_file(log), "earlier run\n" + end.err);
}

TEST_F(MessageFileSettings, NoMessagesStillLogs) {
  const std::string log = path("messages.log");
  ChildSetup setup;
  setup.env = {{SETTING_NO_MESSAGES, "1"}, {SETTING_MESSAGE_LOG, log}, {SETTING_NO_TRACEBACK, "1"}};
  const ChildEnd end = run_child(end_of_input_fault, setup);
  EXPECT_EQ(end.err, "");
  EXPECT_EQ(end.exit_status, 24);
  EXPECT_EQ(read_file(log), END_OF_FILE_LINE);
  // The same setup is used again, so the event line must obey the same settings and land behind
  // the first run's line in the log.
  const ChildEnd event = run_child([](int) { on_console_event(ConsoleEvent::Break); }, setup);
  EXPECT_EQ(event.err, "");
  EXPECT_EQ(event.exit_status, 1);
  EXPECT_EQ(read_file(log), std::string(END_OF_FILE_LINE) + std::string(EVENT_CASES[1].message));
}

TEST_F(MessageFileSettings, StandardErrorRedirectedAndAppended) {
  const std::string file = path("stderr.txt");
  write_file(file, "before\n");
  ChildSetup setup;
  setup.env = {{SETTING_STDERR_FILE, file}};
  const ChildEnd end = run_child(broken_pipe_fault, setup);
  EXPECT_EQ(end.err, "");
  EXPECT_EQ(end.exit_status, 38);
  const std::string text = read_file(file);
  // Fatal on failure because the next step drops the first 7 characters, the length of "before\n",
  // and substr throws when the text is shorter than that.
  ASSERT_TRUE(text.starts_with("before\n")) << text;
  expect_message_and_traceback(
      std::string_view(text).substr(7),
      "runlib: Broken pipe\r\nrunlib: severe (38): error during write, unit -1, file CONOUT$\r\r\n",
      TEST_IMAGE);
}

// The child starts with both outputs shared and a prompt line open, the case that otherwise yields
// a line feed. Once standard error goes to a file, standard output must stay empty, so sharing has
// to be judged after the redirection.
TEST_F(MessageFileSettings, RedirectedErrorNoLongerSharesTheDialogOutput) {
  const std::string file = path("stderr.txt");
  ChildSetup setup;
  setup.stderr_to_stdout = true;
  setup.env = {{SETTING_STDERR_FILE, file}, {SETTING_NO_TRACEBACK, "1"}};
  const ChildEnd end = run_child(
      [](int) {
        register_dialog_output(STDOUT_FILENO, [] { return true; });
        end_of_input_fault(0);
      },
      setup);
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(read_file(file), END_OF_FILE_LINE);
}

// ---------------------------------------------------------------------------
// The traceback block's layout, from frames given directly.

TEST(TracebackBlock, ColumnsCutPaddedAndClosed) {
  // The third name is cut to 17 characters, an empty name becomes Unknown, and addresses are
  // padded to 8 upper-case hexadecimal digits. The one frame marked as in the program brings the
  // blank line and closing note.
  const CallFrame frames[] = {
      {"gamma_match", 0x00001A2Bu, true},
      {"libc.so.6", 0x0002724Au, false},
      {"libverylongname_abc.so.1", 0xDEADBEEFu, false},
      {"", 0x00000010u, false},
  };
  std::string block;
  append_traceback_block(block, frames);
  EXPECT_EQ(block,
            "Image              PC        Routine            Line        Source             \n"
            "gamma_match        00001A2B  Unknown               Unknown  Unknown\n"
            "libc.so.6          0002724A  Unknown               Unknown  Unknown\n"
            "libverylongname_a  DEADBEEF  Unknown               Unknown  Unknown\n"
            "Unknown            00000010  Unknown               Unknown  Unknown\n"
            "\n"
            "Incrementally linked image--PC correlation disabled.\n");
}

TEST(TracebackBlock, NoClosingNoteWithoutProgramFramesAndAtMostTwentyLines) {
  // Five frames more than the block prints, none in the program, so the expected text stops after
  // 20 lines with neither blank line nor note.
  const std::vector<CallFrame> frames(25, CallFrame{"libc.so.6", 0x10u, false});
  std::string block;
  append_traceback_block(block, frames);
  std::string expected =
      "Image              PC        Routine            Line        Source             \n";
  for (int i = 0; i < 20; ++i) {
    expected += "libc.so.6          00000010  Unknown               Unknown  Unknown\n";
  }
  EXPECT_EQ(block, expected);
}

TEST(TracebackBlock, ActiveFramesStartInTheCallerAndNameTheProgram) {
  CallFrame frames[TRACEBACK_FRAME_LIMIT];
  const std::size_t count = active_call_frames(frames);
  // Fatal on failure, so that frames[0] is not read unless it was filled.
  ASSERT_GE(count, 2u);
  EXPECT_EQ(frames[0].image, TEST_IMAGE);
  EXPECT_TRUE(frames[0].in_program);
  bool library_frame = false;
  for (std::size_t i = 0; i < count; ++i) library_frame = library_frame || !frames[i].in_program;
  EXPECT_TRUE(library_frame) << "the start-up code lies in the C library";
}

// ---------------------------------------------------------------------------
// The floating-point environment: set from a hostile one.

TEST(FloatingPointEnvironment, NearestNoTrapsNoFlush) {
  // Run in a child so that the altered environment does not leak into other tests. Each failed
  // check sets its own bit, and the sum, at most 63, fits in an exit status.
  const ChildEnd end = run_child([](int) {
    std::fesetround(FE_UPWARD);
    ::feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#if defined(__x86_64__) || defined(__i386__)
    // Sets the flush-to-zero bit (0x8000) and the denormals-are-zero bit (0x0040), which the
    // checks with subnormal numbers must find cleared.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
    set_floating_point_environment();
    int failures = 0;
    if (std::fegetround() != FE_TONEAREST) failures |= 1;
    if (::fegetexcept() != 0) failures |= 2;
    // Volatile keeps the compiler from folding the arithmetic at build time, where the run-time
    // environment would have no effect.
    volatile float zero = 0.0f;
    volatile float one = 1.0f;
    volatile float infinite = one / zero;  // would trap if division by zero were unmasked
    if (infinite != std::bit_cast<float>(0x7f800000u)) failures |= 4;
    volatile float smallest_normal = std::bit_cast<float>(0x00800000u);
    volatile float half = 0.5f;
    // Half of the smallest normal number, 2^-126, is 2^-127, a subnormal with the bits 0x00400000.
    // Flushing would give 0.
    if (std::bit_cast<std::uint32_t>(static_cast<float>(smallest_normal * half)) != 0x00400000u) {
      failures |= 8;  // flushed to zero
    }
    volatile float smallest_subnormal = std::bit_cast<float>(0x00000001u);
    volatile float two = 2.0f;
    // Twice the smallest subnormal is the next one, bits 0x00000002. An operand read as zero would
    // give 0.
    if (std::bit_cast<std::uint32_t>(static_cast<float>(smallest_subnormal * two)) != 0x00000002u) {
      failures |= 16;  // subnormal operand read as zero
    }
    volatile double one_double = 1.0;
    volatile double three = 3.0;
    // One third lies just above this value, so the upward rounding set earlier would end in ...56
    // instead of ...55.
    if (std::bit_cast<std::uint64_t>(one_double / three) != 0x3fd5555555555555u) {
      failures |= 32;  // not rounded to nearest
    }
    ::_exit(failures);
  });
  // An unmasked trap would have killed the child with a signal before it could report its bits.
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_status, 0);
}

}  // namespace
}  // namespace gamma_match::console
