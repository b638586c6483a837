// The command line's options of the analyzer on its serial port, in their
// own group of --help: the device in place of an antenna file or a file of
// readings, the records, the time limit and the loop.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "gamma_match/tune/cli/tune_options.h"

namespace gamma_match::tune {

// The options the analyzer's options need.
struct AnalyzerOptionPeers {
  CLI::Option* rod_length = nullptr;   // --rod-length
  CLI::Option* capacitance = nullptr;  // --capacitance
  // The check of a whole number's text (--watch-count), as every whole
  // number option's; none: the parser's own.
  const CLI::Validator* whole_number = nullptr;
};

void add_analyzer_options(CLI::App& app, TuneOptions& o, const AnalyzerOptionPeers& peers);

// Why the analyzer options cannot go together; empty when they can.
std::string check_analyzer_options(const TuneOptions& o);

}  // namespace gamma_match::tune
