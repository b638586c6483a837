// The command line of gamma_tune.
#pragma once

#include <string>
#include <vector>

#include "gamma_match/tune/cli/output_file.h"
#include "gamma_match/tune/cli/tune_options.h"

namespace gamma_match::tune {

// Exit status of a refused command line or input file.
inline constexpr int EXIT_USAGE = 2;

struct OptionsParse {
  bool run = false;  // false: exit with exit_status after writing out and err
  TuneOptions options;
  int exit_status = 0;
  std::string out;  // --help and --version text
  std::string err;  // one line naming the option at fault
};

// Parses and checks the command line. Never writes and never exits.
OptionsParse parse_options(int argc, const char* const* argv);

// The files the run writes and the files it reads, each with the option
// that names it (empty paths included): every option that names a file is
// in one of the two lists, so that no output can be another output or an
// input.
std::vector<NamedFile> output_files(const TuneOptions& options);
std::vector<NamedFile> input_files(const TuneOptions& options);

}  // namespace gamma_match::tune
