// The simulated analyzer (analyzer_simulator.cpp) run for a test: started
// with its control file, its terminal's path read from its first line, and
// ended when the test is done with it.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/program.h"
#include "support/scratch_dir.h"

namespace gamma_match::tune {

class SimulatedAnalyzer {
 public:
  explicit SimulatedAnalyzer(const std::string& control) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    gamma_match::testing::RunOptions options;
    options.program = ANALYZER_SIMULATOR;
    options.args = {control};
    program_ = gamma_match::testing::start_program(in[0], out[1], out[0], options);
    stdin_ = in[1];
    gamma_match::testing::read_until(
        program_.out_fd, path_,
        std::chrono::steady_clock::now() + gamma_match::testing::GENEROUS_WAIT, "\n");
    if (path_.empty() || path_.back() != '\n') throw std::runtime_error("no simulator terminal");
    path_.pop_back();
  }
  ~SimulatedAnalyzer() {
    ::close(stdin_);
    (void)gamma_match::testing::finish_program(program_);
  }
  SimulatedAnalyzer(const SimulatedAnalyzer&) = delete;
  SimulatedAnalyzer& operator=(const SimulatedAnalyzer&) = delete;

  // Replaces the control file whole (a new file renamed over it), so that
  // the simulator never reads it half written.
  static void set_control(const std::string& path, const std::string& text) {
    std::ofstream(path + ".new", std::ios::binary) << text;
    std::filesystem::rename(path + ".new", path);
  }

  // The device's path, as a user names it to gamma_tune.
  const std::string& path() const { return path_; }

  // The terminal settings of the device as any program opening it finds them.
  termios settings() const {
    termios now{};
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
      (void)::tcgetattr(fd, &now);
      ::close(fd);
    }
    return now;
  }

 private:
  gamma_match::testing::LiveProgram program_;
  int stdin_ = -1;
  std::string path_;
};

}  // namespace gamma_match::tune
