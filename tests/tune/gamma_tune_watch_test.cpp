// gamma_tune --watch on the simulated analyzer: one block a sweep, the
// builder's moves typed between sweeps reaching the match, and an interrupt
// ending the loop cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gamma_match/tune/model/feed_line.h"
#include "support/scratch_dir.h"
#include "tune/analyzer_simulator.h"
#include "tune/tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::GENEROUS_WAIT;
using gamma_match::testing::LiveProgram;
using gamma_match::testing::ProgramResult;
using gamma_match::testing::RunOptions;

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> blocks_of(const std::string& out) {
  std::vector<std::string> blocks;
  for (std::size_t at = 0, end; (end = out.find("\n\n", at)) != std::string::npos; at = end + 2) {
    blocks.push_back(out.substr(at, end + 1 - at));
  }
  return blocks;
}

// gamma_tune --watch with its standard input and output on pipes.
class Watch {
 public:
  explicit Watch(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    RunOptions options;
    options.program = GAMMA_TUNE_BINARY;
    options.args = args;
    program_ = gamma_match::testing::start_program(in[0], out[1], out[0], options);
    typing_ = in[1];
  }
  ~Watch() {
    if (program_.pid > 0) {
      ::kill(program_.pid, SIGKILL);
      finish();
    }
  }

  void type(const std::string& text) {
    ASSERT_EQ(::write(typing_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Reads until a whole block that holds `text` has arrived after `from`
  // bytes; the block, or "" when the wait runs out.
  std::string block_with(const std::string& text, std::size_t from) {
    const auto deadline = std::chrono::steady_clock::now() + GENEROUS_WAIT;
    for (;;) {
      for (std::size_t at = out_.find(text, from); at != std::string::npos;) {
        const std::size_t start = out_.rfind("Sweep ", at);
        const std::size_t end = out_.find("\n\n", at);
        if (end == std::string::npos) break;
        read_to_ = end + 2;
        return out_.substr(start, end + 1 - start);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd pfd{program_.out_fd, POLLIN, 0};
      if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) return {};
      char buffer[4096];
      const ssize_t n = ::read(program_.out_fd, buffer, sizeof buffer);
      if (n <= 0) return {};
      out_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::size_t read_to() const { return read_to_; }

  // Reads standard error until it ends with text; false when the wait runs
  // out first.
  bool err_ends_with(const std::string& text) {
    gamma_match::testing::read_until(program_.err_fd, err_,
                                     std::chrono::steady_clock::now() + GENEROUS_WAIT, text);
    return std::string_view(err_).ends_with(text);
  }

  void interrupt() { ::kill(program_.pid, SIGINT); }
  int pid() const { return program_.pid; }
  ProgramResult finish() {
    ::close(typing_);
    ProgramResult result = gamma_match::testing::finish_program(program_);
    program_.pid = -1;
    result.err = err_ + result.err;
    result.out = out_ + result.out;
    return result;
  }

 private:
  LiveProgram program_;
  int typing_ = -1;
  std::string out_;
  std::string err_;
  std::size_t read_to_ = 0;
};

class WatchTest : public gamma_match::testing::ScratchDir {};

// Into a pipe each sweep is one block, or with --json one document a line:
// the report --json gives of that sweep's record.
TEST_F(WatchTest, OneBlockOrDocumentASweep) {
  const SimulatedAnalyzer analyzer(file("control", "rod 28\ncap 120\n"));
  const std::vector<std::string> built =
      joined(WORKED_GEOMETRY,
             {"--rod-length", "28", "--capacitance", "120", "--measured-analyzer", analyzer.path(),
              "--sweep", "14:14.3:0.05", "--watch", "--watch-count", "3"});
  const ProgramResult text = run_tune(built);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  const std::vector<std::string> blocks = blocks_of(text.out);
  ASSERT_EQ(blocks.size(), 3U) << text.out;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(blocks[i].starts_with("Sweep " + std::to_string(i + 1) + " at ")) << blocks[i];
    EXPECT_NE(blocks[i].find(" from " + analyzer.path() +
                             ": rod 28.00 in, capacitor 120.00 pF\n"
                             "  SWR at 14.2 MHz                1.89"),
              std::string::npos)
        << blocks[i];
    EXPECT_NE(blocks[i].find("  Next: move the strap 3.67 in away from the feed point (rod 31.67 "
                             "in).\n        Set the capacitor to 158.22 pF (38.22 pF more than "
                             "built).\n"),
              std::string::npos)
        << blocks[i];
    EXPECT_EQ(blocks[i].find("before)") != std::string::npos, i > 0) << blocks[i];
  }

  const std::string dir = path("records");
  std::filesystem::create_directory(dir);
  const ProgramResult json = run_tune(joined(built, {"--json", "--record", dir}));
  ASSERT_EQ(json.exit_status, 0) << json.err;
  std::istringstream lines(json.out);
  const std::vector<std::string> records = files_in(dir);
  ASSERT_EQ(records.size(), 3U);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_LT(count, records.size());
    const ProgramResult once = run_tune(
        joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120", "--measured-file",
                                 records[count], "--sweep", "14:14.3:0.05", "--json"}));
    std::string expected = nlohmann::json::parse(once.out).dump();
    for (std::size_t at; (at = expected.find(records[count])) != std::string::npos;) {
      expected.replace(at, records[count].size(), analyzer.path());
    }
    EXPECT_EQ(nlohmann::json::parse(line).dump(), expected);
  }
  EXPECT_EQ(count, 3U);
}

// The builder's loop: each move as printed, made on the antenna and typed
// between sweeps, on a rod whose true spacing is 10 % wider than the one
// typed; three adjustments reach SWR 1.1, and from the second build on the
// model's spacing is fitted to the builds, within 1 % of the true one. An interrupt then ends the
// loop with status 0, every record whole and the port as it was found.
TEST_F(WatchTest, ThreeAdjustmentsReachTheMatch) {
  const std::string control = file("control", "rod 28\ncap 120\nspacing 3.3\n");
  const SimulatedAnalyzer analyzer(control);
  const termios before = analyzer.settings();
  const std::string dir = path("records");
  std::filesystem::create_directory(dir);
  Watch watch(
      joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120", "--measured-analyzer",
                               analyzer.path(), "--watch", "--record", dir}));
  std::string build = "rod 28.00 in, capacitor 120.00 pF\n";
  std::vector<double> swr;
  const std::regex move(
      R"(\(rod ([0-9.]+) in\)\.\n +(?:Set the capacitor to|Leave the capacitor at) ([0-9.]+) pF)");
  const std::regex swr_line(R"(SWR at 14\.2 MHz +([0-9.]+))");
  const std::regex model(R"(Model: spacing ([0-9.]+) in fitted to [0-9]+ builds \(3 in typed\))");
  for (int adjustment = 0; adjustment <= 3; ++adjustment) {
    const std::string block = watch.block_with(build, watch.read_to());
    ASSERT_FALSE(block.empty()) << "no block for " << build;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(block, found, swr_line)) << block;
    swr.push_back(std::stod(found[1]));
    // From the second build on, the builds teach the model its spacing.
    std::smatch fitted;
    const bool taught = std::regex_search(block, fitted, model);
    EXPECT_EQ(taught, adjustment > 0) << block;
    if (taught) {
      EXPECT_NEAR(std::stod(fitted[1]), 3.3, 0.033) << block;
    }
    if (adjustment == 3) break;
    ASSERT_TRUE(std::regex_search(block, found, move)) << block;
    const std::string rod = found[1];
    const std::string cap = found[2];
    // The strap and the capacitor moved on the antenna, then typed.
    SimulatedAnalyzer::set_control(control, "rod " + rod + "\ncap " + cap + "\nspacing 3.3\n");
    watch.type("rod " + rod + "\ncap " + cap + "\n");
    build = "rod " + rod + " in, capacitor " + cap + " pF\n";
  }
  EXPECT_GT(swr[0], 1.5);
  EXPECT_LE(swr[3], 1.1) << swr[0] << ' ' << swr[1] << ' ' << swr[2] << ' ' << swr[3];
  watch.interrupt();
  const ProgramResult end = watch.finish();
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.err, "");
  const termios after = analyzer.settings();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  const std::vector<std::string> records = files_in(dir);
  ASSERT_GE(records.size(), 4U);
  for (const std::string& record : records) {
    const std::string text = read_file(record);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 101) << record;
  }
}

// The build from a file that the loop reads again before each sweep.
TEST_F(WatchTest, BuildFromAFile) {
  const std::string control = file("control", "rod 28\ncap 120\n");
  const SimulatedAnalyzer analyzer(control);
  const std::string build = path("build");
  Watch watch(
      joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120", "--measured-analyzer",
                               analyzer.path(), "--watch", "--watch-build", build}));
  ASSERT_FALSE(watch.block_with("rod 28.00 in, capacitor 120.00 pF\n", 0).empty());
  SimulatedAnalyzer::set_control(control, "rod 31.67\ncap 158.22\n");
  SimulatedAnalyzer::set_control(build, "rod 31.67\ncap 158.22\n");
  const std::string block = watch.block_with("rod 31.67 in, capacitor 158.22 pF\n", 0);
  ASSERT_FALSE(block.empty());
  EXPECT_NE(block.find("Leave the capacitor at 158.22 pF."), std::string::npos) << block;
  watch.interrupt();
  const ProgramResult end = watch.finish();
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.err, "");
}

// The bare element in the loop: the build given (or the design's) set
// against the match the element swept needs.
TEST_F(WatchTest, BareElementInTheLoop) {
  const SimulatedAnalyzer analyzer(file("control", ""));
  const ProgramResult run =
      run_tune(joined(WORKED_GEOMETRY, {"--antenna-analyzer", analyzer.path(), "--rod-length", "28",
                                        "--capacitance", "120", "--watch", "--watch-count", "1"}));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("rod 28.00 in, capacitor 120.00 pF (the bare element swept)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  Next: move the strap 3.67 in away from the feed point (rod 31.67 in).\n"
                         "        Set the capacitor to 158.22 pF (38.22 pF more than built).\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Model:"), std::string::npos) << run.out;
}

// In the loop a bad sweep is a message and the loop goes on: the next sweep
// is whole again.
TEST_F(WatchTest, BadSweepIsAMessageAndTheNextSweep) {
  const SimulatedAnalyzer analyzer(file("control", "rod 28\ncap 120\nfault nan\nfault-sweep 2\n"));
  const ProgramResult run =
      run_tune(joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120",
                                        "--measured-analyzer", analyzer.path(), "--sweep",
                                        "14:14.3:0.05", "--watch", "--watch-count", "3"}));
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "gamma_tune: " + analyzer.path() +
                         " answered \"scan 14000000 14300000 7 3\" with \"14250000 nan -nan\": "
                         "S11's real and imaginary parts are not both numbers\n");
  const std::vector<std::string> blocks = blocks_of(run.out);
  ASSERT_EQ(blocks.size(), 2U) << run.out;
  EXPECT_TRUE(blocks[1].starts_with("Sweep 2 at ")) << blocks[1];
}

// At a terminal each block is drawn in place of the one before (the
// screen cleared, the cursor home), and the build is typed there.
TEST_F(WatchTest, AtATerminalTheBlockIsRedrawn) {
  const std::string control = file("control", "rod 28\ncap 120\n");
  const SimulatedAnalyzer analyzer(control);
  RunOptions options;
  options.program = GAMMA_TUNE_BINARY;
  options.args = joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120",
                                          "--measured-analyzer", analyzer.path(), "--watch"});
  gamma_match::testing::PtySession terminal(options);
  ASSERT_TRUE(terminal.wait_for_tail("(38.22 pF more than built).\n")) << terminal.output();
  SimulatedAnalyzer::set_control(control, "rod 31.67\ncap 158.22\n");
  terminal.type_line("rod 31.67");
  terminal.type_line("cap 158.22");
  ASSERT_TRUE(terminal.wait_for_tail("Leave the capacitor at 158.22 pF.\n")) << terminal.output();
  terminal.send_signal(SIGINT);
  const ProgramResult end = terminal.finish();
  EXPECT_EQ(end.exit_status, 0) << end.err;
  EXPECT_EQ(end.err, "");
  const std::string& out = terminal.output();
  const std::string redraw = "\x1b[H\x1b[2JSweep ";
  std::size_t redraws = 0;
  for (std::size_t at = out.find(redraw); at != std::string::npos; at = out.find(redraw, at + 1)) {
    ++redraws;
  }
  std::size_t sweeps = 0;
  for (std::size_t at = out.find("Sweep "); at != std::string::npos;
       at = out.find("Sweep ", at + 1)) {
    ++sweeps;
  }
  EXPECT_GE(sweeps, 2U);
  EXPECT_EQ(redraws, sweeps);
  EXPECT_TRUE(out.starts_with(redraw)) << out;
  EXPECT_EQ(out.find("\n\n"), std::string::npos);
}

// An interrupt while the one sweep of a run is awaited ends the run with
// status 130, no record and the port as it was found.
TEST_F(WatchTest, InterruptBeforeTheSweepIsWhole) {
  const std::string log = path("sweeps.log");
  const SimulatedAnalyzer analyzer(
      file("control", "rod 28\ncap 120\nfault silent\nlog " + log + "\n"));
  const termios before = analyzer.settings();
  const std::string dir = path("records");
  std::filesystem::create_directory(dir);
  Watch run(
      joined(WORKED_GEOMETRY, {"--rod-length", "28", "--capacitance", "120", "--measured-analyzer",
                               analyzer.path(), "--record", dir, "--analyzer-time-limit", "120"}));
  // The device has been asked for the sweep: the run waits for its answer.
  // (The kernel offers no descriptor to wait on for a file's growth here;
  // the file is read again and again, giving up the processor between
  // reads, as long as the generous bound allows.)
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS_WAIT;
  while (read_file(log).find("sweep 1") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_NE(read_file(log).find("sweep 1"), std::string::npos);
  run.interrupt();
  const ProgramResult end = run.finish();
  EXPECT_EQ(end.exit_status, 130);
  EXPECT_EQ(end.err, "gamma_tune: interrupted while waiting for " + analyzer.path() + "\n");
  EXPECT_EQ(end.out, "");
  EXPECT_TRUE(files_in(dir).empty());
  const termios after = analyzer.settings();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// The note --cable-measure writes, its figures read back.
struct CableNote {
  double impedance = 0.0;
  double velocity_factor = 0.0;
  std::string options;  // the --cable-* options as written
};

CableNote cable_note(const std::string& err) {
  const std::regex note(
      R"(cable measured from [0-9.]+ to [0-9.]+ MHz \([0-9]+ points\): ((--cable-impedance ([0-9.]+) --cable-vf ([0-9.]+) --cable-loss [0-9.e+-]+/100m@[0-9.]+)))");
  std::smatch found;
  if (!std::regex_search(err, found, note)) return {};
  return {std::stod(found[3]), std::stod(found[4]), found[1]};
}

// 20 m of RG-58 as the simulator serves it with the far end open or
// shorted (--cable-length 787.4 in).
const FeedLine RG58{50.0, 0.66, 20.0, 8.0, 30.0};

std::string far_end_csv(double load) {
  std::string csv = "MHz,R,X\n";
  for (int i = 0; i <= 60; ++i) {
    const double f = 13.9 + 0.01 * i;
    const Impedance z = line_input(RG58, f, load);
    csv += exact(f) + ',' + exact(z.real()) + ',' + exact(z.imag()) + '\n';
  }
  return csv;
}

// The cable measured from two files is the line's, and the readings are
// carried back through it as through the --cable-* options it prints.
TEST_F(WatchTest, CableMeasuredFromFilesServesTheReadings) {
  const SimulatedAnalyzer analyzer(file("control", "rod 31.67\ncap 158.22\n"));
  const std::vector<std::string> reading = joined(
      WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22", "--measured-analyzer",
                        analyzer.path(), "--sweep", "14:14.3:0.05", "--cable-length", "787.4"});
  const ProgramResult measured =
      run_tune(joined(reading, {"--cable-measure", file("open.csv", far_end_csv(1e15)),
                                file("short.csv", far_end_csv(0.0))}));
  ASSERT_EQ(measured.exit_status, 0) << measured.err;
  const CableNote note = cable_note(measured.err);
  ASSERT_FALSE(note.options.empty()) << measured.err;
  EXPECT_NEAR(note.impedance, 50.0, 0.01);
  EXPECT_NEAR(note.velocity_factor, 0.66, 1e-4);
  std::vector<std::string> given = reading;
  std::istringstream words(note.options);
  for (std::string word; words >> word;) given.push_back(word);
  const ProgramResult typed = run_tune(given);
  ASSERT_EQ(typed.exit_status, 0) << typed.err;
  EXPECT_EQ(measured.out, typed.out);
  EXPECT_NE(measured.out.find("Feed line"), std::string::npos) << measured.out;
}

// From the analyzer: the builder opens the far end, presses Enter, shorts
// it, presses Enter; both sweeps are kept.
TEST_F(WatchTest, CableMeasuredFromTheAnalyzer) {
  const std::string control = file("control", "load open\n");
  const SimulatedAnalyzer analyzer(control);
  const std::string dir = path("records");
  std::filesystem::create_directory(dir);
  Watch run(worked({"--cable-measure", analyzer.path(), analyzer.path(), "--cable-length", "787.4",
                    "--record", dir}));
  ASSERT_TRUE(run.err_ends_with("gamma_tune: leave the cable's far end open, then press Enter\n"));
  run.type("\n");
  ASSERT_TRUE(run.err_ends_with("gamma_tune: short the cable's far end, then press Enter\n"));
  SimulatedAnalyzer::set_control(control, "load short\n");
  run.type("\n");
  const ProgramResult end = run.finish();
  ASSERT_EQ(end.exit_status, 0) << end.err;
  const CableNote note = cable_note(end.err);
  ASSERT_FALSE(note.options.empty()) << end.err;
  EXPECT_NEAR(note.impedance, 50.0, 0.05);
  EXPECT_NEAR(note.velocity_factor, 0.66, 1e-3);
  const std::vector<std::string> records = files_in(dir);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_TRUE(records[0].ends_with("-001-cable-open.s1p")) << records[0];
  EXPECT_TRUE(records[1].ends_with("-001-cable-short.s1p")) << records[1];
}

}  // namespace
}  // namespace gamma_match::tune
