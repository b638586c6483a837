// nec2c's failures, each brought on by a stand-in script where the real
// program cannot fail on demand.
#include "gamma_match/tune/nec/nec_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_refine.h"

namespace gamma_match::tune::nec {
namespace {

namespace fs = std::filesystem;

class NecRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nec_run_test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    // A temporary folder whose name a shell would take apart.
    tmp_ = scratch_ / "tmp $(touch x); y";
    fs::create_directories(tmp_);
    old_tmp_ = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmp_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_tmp_.c_str(), 1);
    }
    fs::remove_all(scratch_);
  }

  // A stand-in for nec2c: a shell script given the same -i and -o options.
  std::string fake(const std::string& name, const std::string& body) {
    const fs::path path = scratch_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  // The private folders are gone after every run, and nothing ran a shell
  // over the folder's name.
  void expect_clean() {
    EXPECT_TRUE(fs::is_empty(tmp_));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
  }

  fs::path scratch_;
  fs::path tmp_;
  std::string old_tmp_;
};

const char* const SMALL_DECK =
    "CM dipole\nCE\nGW 1 11 0 -5.1 0 0 5.1 0 0.01\nGE 0\nEX 0 1 6 0 1 0\nFR 0 1 0 0 14 0\n"
    "XQ\nEN\n";

// The output of the stand-in, written where -o asks: "$2" is -o<path>.
std::string writes_output(const std::string& fixture, int status) {
  return "out=${2#-o}\ncp '" + std::string(TUNE_FIXTURES) + "/nec/" + fixture +
         "' \"$out\"\nexit " + std::to_string(status);
}

TEST_F(NecRun, TheRealNec2cSolvesADeck) {
  const NecProgram program;
  ASSERT_TRUE(find_program(program).ok())
      << "these tests run nec2c: install it (Debian: apt install nec2c)";
  const auto run = run_deck(program, SMALL_DECK);
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_NEAR(run.value()[0].input.real(), 70.73, 0.01);
  expect_clean();
}

TEST_F(NecRun, EachFailureIsItsOwnKindAndSaysWhatToDo) {
  struct Case {
    const char* name;
    std::string program;
    NecErrorKind kind;
    const char* in_message;
  };
  const Case cases[] = {
      {"missing from the PATH", "no-such-nec2c-program", NecErrorKind::ProgramMissing,
       "install nec2c"},
      {"a path that is not there", (scratch_ / "absent").string(), NecErrorKind::ProgramMissing,
       "--nec2c PROGRAM"},
      {"an error block", fake("error", writes_output("error.out", 255)),
       NecErrorKind::ProgramFailed, "GEOMETRY DATA CARD ERROR"},
      {"no impedance line", fake("silent", writes_output("no_impedance.out", 0)),
       NecErrorKind::NoImpedance, "no input impedance"},
      {"a failing exit with a whole output", fake("status", writes_output("normal.out", 1)),
       NecErrorKind::ProgramFailed, "exit status 1"},
      {"a message and no output", fake("refuses", "echo 'nec2c: cannot read' >&2; exit 255"),
       NecErrorKind::ProgramFailed, "nec2c: cannot read"},
      {"a crash", fake("crash", "kill -SEGV $$"), NecErrorKind::ProgramFailed, "signal 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NecProgram program;
    program.program = c.program;
    const auto run = run_deck(program, SMALL_DECK);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().kind, c.kind);
    EXPECT_NE(run.error().message.find(c.in_message), std::string::npos) << run.error().message;
    expect_clean();
  }
}

TEST_F(NecRun, AProgramPastItsTimeLimitIsStoppedWithItsChildren) {
  const fs::path pid_file = scratch_ / "sleeper.pid";
  NecProgram program;
  program.program = fake("hangs", "sleep 600 &\necho $! > '" + pid_file.string() + "'\nwait");
  program.time_limit = std::chrono::milliseconds(300);
  const auto start = std::chrono::steady_clock::now();
  const auto run = run_deck(program, SMALL_DECK);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error().kind, NecErrorKind::TimedOut);
  EXPECT_NE(run.error().message.find("was stopped"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // The script's own child went with it: killed, so no longer a process
  // (the shell's zombie aside, which init reaps).
  std::ifstream in(pid_file);
  pid_t sleeper = 0;
  ASSERT_TRUE(in >> sleeper);
  auto state = [sleeper] {
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid, name, st;
    stat >> pid >> name >> st;
    return st;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(state().empty() || state() == "Z") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(state().empty() || state() == "Z") << state();
  expect_clean();
}

TEST_F(NecRun, ASearchThatCannotReachTheLineSaysSo) {
  const NecProgram program;
  ASSERT_TRUE(find_program(program).ok())
      << "these tests run nec2c: install it (Debian: apt install nec2c)";
  DeckRequest r;
  r.element = free_element(384.43, 1.0);
  r.gamma = {0.375, 6.0, 48.58, 79.44};
  r.frequencies = {14.2, 0.0, 1};
  RefineOptions options;
  options.line_impedance = 5000.0;
  const auto refined = refine_match(process_runner(program), r, options);
  ASSERT_FALSE(refined.ok());
  EXPECT_EQ(refined.error().kind, NecErrorKind::NoMatch);
  EXPECT_NE(refined.error().message.find("does not reach 5000 ohms"), std::string::npos)
      << refined.error().message;
  expect_clean();
}

TEST(NecExitStatus, FollowsTheKind) {
  EXPECT_EQ(exit_status_of(NecErrorKind::DeckRefused), 2);
  EXPECT_EQ(exit_status_of(NecErrorKind::NoMatch), 2);
  EXPECT_EQ(exit_status_of(NecErrorKind::ProgramMissing), 3);
  EXPECT_EQ(exit_status_of(NecErrorKind::ProgramFailed), 3);
  EXPECT_EQ(exit_status_of(NecErrorKind::NoImpedance), 3);
  EXPECT_EQ(exit_status_of(NecErrorKind::TimedOut), 4);
}

}  // namespace
}  // namespace gamma_match::tune::nec
