// gamma_tune reading the simulated analyzer on a pseudo-terminal: the same
// report as the file of the same sweep, and every bad device ending with a
// message that names it, status 2, no record of a spoiled sweep and the
// port as it was found.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tune/analyzer_simulator.h"
#include "tune/tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

// The worked design as built, with its own rod and capacitor.
const std::vector<std::string> BUILT =
    joined(WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22"});

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class AnalyzerTest : public gamma_match::testing::ScratchDir {
 protected:
  std::string control(const std::string& text) { return file("control", text); }
};

// The bar: the device's sweep and the file it was recorded in give one
// report, byte for byte, whichever way the firmware gives its points and
// however many device sweeps the band takes.
TEST_F(AnalyzerTest, SweepGivesTheReportOfItsFile) {
  struct Case {
    const char* control;
    const char* sweep;
    std::vector<std::string> more;
  };
  const std::vector<Case> cases = {
      {"rod 31.67\ncap 158.22\n", "14:14.3:0.05", {}},
      {"rod 31.67\ncap 158.22\nfault old-firmware\n", "13.9:14.5:0.005", {}},
      {"rod 31.67\ncap 158.22\n", "14:14.3:0.01", {"--json"}},
      // The V2 family's registers: 601 points in three FIFO reads.
      {"rod 31.67\ncap 158.22\nprotocol v2\n", "14:14.3:0.05", {"--analyzer-protocol", "v2"}},
      {"rod 31.67\ncap 158.22\nprotocol v2\n",
       "13.9:14.5:0.001",
       {"--analyzer-protocol", "v2", "--json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const std::string dir = path(std::string("records") + std::to_string(&c - cases.data()));
    std::filesystem::create_directory(dir);
    const SimulatedAnalyzer analyzer(control(c.control));
    const ProgramResult live = run_tune(joined(
        BUILT, joined({"--measured-analyzer", analyzer.path(), "--sweep", c.sweep, "--record", dir},
                      c.more)));
    ASSERT_EQ(live.exit_status, 0) << live.err;
    EXPECT_EQ(live.err, "");
    const std::vector<std::string> records = files_in(dir);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_NE(records[0].find("-001-rod-31.67in-cap-158.22pF.s1p"), std::string::npos)
        << records[0];
    const ProgramResult file = run_tune(
        joined(BUILT, joined({"--measured-file", records[0], "--sweep", c.sweep}, c.more)));
    ASSERT_EQ(file.exit_status, 0) << file.err;
    EXPECT_EQ(live.out, replaced_all(file.out, records[0], analyzer.path()));
  }
}

TEST_F(AnalyzerTest, BareElementStandsForTheAntennaFile) {
  const std::string dir = path("records");
  std::filesystem::create_directory(dir);
  const SimulatedAnalyzer analyzer(control(""));
  const ProgramResult live =
      run_tune(joined(WORKED_GEOMETRY, {"--antenna-analyzer", analyzer.path(), "--sweep",
                                        "14:14.35:0.05", "--record", dir}));
  ASSERT_EQ(live.exit_status, 0) << live.err;
  const std::vector<std::string> records = files_in(dir);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_NE(records[0].find("-001-antenna.s1p"), std::string::npos) << records[0];
  const std::string record = read_file(records[0]);
  EXPECT_NE(record.find("# Hz S RI R 50\n14000000 "), std::string::npos) << record;
  const ProgramResult file =
      run_tune(joined(WORKED_GEOMETRY, {"--antenna", records[0], "--sweep", "14:14.35:0.05"}));
  ASSERT_EQ(file.exit_status, 0) << file.err;
  EXPECT_EQ(live.out, replaced_all(file.out, records[0], analyzer.path()));
  // Without --sweep: the design frequency +/- 5 %, and the antenna there.
  const ProgramResult around =
      run_tune(joined(WORKED_GEOMETRY, {"--antenna-analyzer", analyzer.path()}));
  ASSERT_EQ(around.exit_status, 0) << around.err;
  EXPECT_NE(around.out.find("antenna 25.00 -10.00j ohms"), std::string::npos) << around.out;
}

// Every bad device: a message naming it and what it said, status 2, nothing
// on standard output, no record, and the port's settings as they were.
TEST_F(AnalyzerTest, BadDevicesEndWithAMessage) {
  struct Case {
    const char* fault;
    const char* said;  // in the message after the device's name
  };
  const std::vector<Case> cases = {
      {"wrong-device", " gave no prompt \"ch> \" within 1 s (it said \"$GPGGA,"},
      {"silent",
       " stopped answering \"scan 14000000 14300000 7 3\": no prompt \"ch> \" within 1 s"},
      {"unplugged", " went away during \"scan 14000000 14300000 7 3\": it hung up (unplugged?)"},
      {"garbage", " answered \"scan 14000000 14300000 7 3\" with \"\\x7f\\x1b[2J#@!~ binary noise"},
      {"short", " gave 3 points for the device sweep of 7 points from 14 MHz to 14.3 MHz"},
      {"nan", " answered \"scan 14000000 14300000 7 3\" with \"14250000 nan -nan\": S11's real"},
      {"above-one",
       " gave |S11| 1.2083 at 14.15 MHz (\"14150000 1.100000000 0.500000000\"), above 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string dir = path(std::string("records-") + c.fault);
    std::filesystem::create_directory(dir);
    const SimulatedAnalyzer analyzer(
        control(std::string("rod 31.67\ncap 158.22\nfault ") + c.fault));
    const termios before = analyzer.settings();
    const ProgramResult run =
        run_tune(joined(BUILT, {"--measured-analyzer", analyzer.path(), "--sweep", "14:14.3:0.05",
                                "--record", dir, "--analyzer-time-limit", "1"}));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("gamma_tune: " + analyzer.path() + c.said, 0), 0U) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(files_in(dir).empty());
    if (std::string(c.fault) != "unplugged") {
      const termios after = analyzer.settings();
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
  }
}

// The V2 family's faults, and a device of the other protocol on the port:
// each a line naming the device and what it gave, status 2, no record.
TEST_F(AnalyzerTest, BadRegisterDevicesEndWithAMessage) {
  struct Case {
    const char* control;
    std::vector<std::string> options;
    std::string said;  // in the message after the device's name
  };
  const std::string v2 = "--analyzer-protocol";
  const std::string read = "the read of 7 values of the sweep from 14000000 Hz";
  const std::vector<Case> cases = {
      {"", {v2, "v2"}, " answered INDICATE with 00 (\"\\x00"},
      {"protocol v2\n", {}, " gave no prompt \"ch> \" within 1 s (it said \"2\")"},
      {"protocol v2\nfault silent\n",
       {v2, "v2"},
       " stopped answering " + read + ": 96 of 224 bytes within 1 s ("},
      {"protocol v2\nfault unplugged\n",
       {v2, "v2"},
       " went away during " + read + ": it hung up (unplugged?)"},
      {"protocol v2\nfault garbage\n", {v2, "v2"}, " gave a value of the point 14 in a sweep of 7"},
      {"protocol v2\nfault zero-reference\n",
       {v2, "v2"},
       " gave no reference wave at the point 5 ("},
      {"protocol v2\nfault above-one\n", {v2, "v2"}, " gave |S11| 1.2083 at 14.15 MHz"},
  };
  // The text shell is told at its first byte (the echo of a NOP), however
  // much of its answer has come.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control + std::string(" ") + (c.options.empty() ? "shell" : "v2"));
    const std::string dir = path("records-" + std::to_string(&c - cases.data()));
    std::filesystem::create_directory(dir);
    const SimulatedAnalyzer analyzer(control(std::string("rod 31.67\ncap 158.22\n") + c.control));
    const ProgramResult run = run_tune(
        joined(BUILT, joined({"--measured-analyzer", analyzer.path(), "--sweep", "14:14.3:0.05",
                              "--record", dir, "--analyzer-time-limit", "1"},
                             c.options)));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("gamma_tune: " + analyzer.path() + c.said, 0), 0U) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(files_in(dir).empty());
  }
}

TEST_F(AnalyzerTest, NoDeviceOrNotASerialPort) {
  expect_refused(joined(BUILT, {"--measured-analyzer", path("ttyACM9")}), 2,
                 "gamma_tune: cannot open " + path("ttyACM9") +
                     ": No such file or directory (is the analyzer plugged in? its port is one of "
                     "ls /dev/ttyACM*)");
  expect_refused(joined(BUILT, {"--measured-analyzer", file("plain", "")}), 2,
                 "gamma_tune: " + path("plain") +
                     " is not a serial port (the analyzer's is a device such as /dev/ttyACM0)");
  expect_refused(joined(BUILT, {"--measured-analyzer", "/dev/ttyACM0", "--measured-file", "f.csv"}),
                 2,
                 "gamma_tune: --measured-analyzer stands for --antenna or --measured-file: not "
                 "with --measured-file");
  expect_refused(worked({"--cable-measure", "open.s1p", "short.s1p"}), 2,
                 "gamma_tune: --cable-measure needs --cable-length, the cable's length");
  expect_refused(joined(BUILT, {"--measured", "55.94,-3.24", "--cable-measure", "open.s1p",
                                "short.s1p", "--cable-length", "400", "--cable-vf", "0.66"}),
                 2, "gamma_tune: --cable-measure excludes --cable-vf: it measures them");
  expect_refused(worked({"--record", dir()}), 2,
                 "gamma_tune: --record needs the analyzer: give --antenna-analyzer, "
                 "--measured-analyzer or --cable-measure");
}

}  // namespace
}  // namespace gamma_match::tune
