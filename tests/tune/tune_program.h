// gamma_tune run as a program by the tests: the worked design's command
// line, a run with everything captured, and scratch files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace gamma_match::tune {

inline const std::string FIXTURES = TUNE_FIXTURES;

// The worked design's seven values.
inline const std::vector<std::string> WORKED = {
    "--frequency",        "14.2", "--resistance",   "25",   "--reactance", "-10", "--line", "50",
    "--element-diameter", "0.5",  "--rod-diameter", "0.25", "--spacing",   "3"};

// The worked design without R and X, for runs that find them elsewhere.
inline const std::vector<std::string> WORKED_GEOMETRY = {
    "--frequency", "14.2",           "--line", "50",        "--element-diameter",
    "0.5",         "--rod-diameter", "0.25",   "--spacing", "3"};

inline std::vector<std::string> joined(std::vector<std::string> args,
                                       const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

inline std::vector<std::string> worked(const std::vector<std::string>& more) {
  return joined(WORKED, more);
}

// The arguments with the value of one option replaced.
inline std::vector<std::string> replaced(std::vector<std::string> args, const std::string& option,
                                         const std::string& value) {
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == option) args[i + 1] = value;
  }
  return args;
}

// The worked design with one of its values replaced.
inline std::vector<std::string> worked_with(const std::string& option, const std::string& value) {
  return replaced(WORKED, option, value);
}

inline gamma_match::testing::ProgramResult run_tune(const std::vector<std::string>& args,
                                                    std::string program = GAMMA_TUNE_BINARY) {
  gamma_match::testing::RunOptions options;
  options.program = std::move(program);
  options.args = args;
  return gamma_match::testing::run_program("", gamma_match::testing::InputMode::File, options);
}

// A run refused before any output: its exit status, and its one line on
// standard error.
inline void expect_refused(const std::vector<std::string>& args, int status,
                           const std::string& line) {
  const gamma_match::testing::ProgramResult result = run_tune(args);
  EXPECT_EQ(result.exit_status, status);
  EXPECT_EQ(result.err, line + "\n");
  EXPECT_EQ(result.out, "");
}

inline std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("gamma_tune_test_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// A double as text that reads back as the same double.
inline std::string exact(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The program of that name on the PATH, or "" when there is none.
inline std::string find_tool(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

inline std::string read_all(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out;
  out << file.rdbuf();
  return out.str();
}

}  // namespace gamma_match::tune
