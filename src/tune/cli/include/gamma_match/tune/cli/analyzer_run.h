// The analyzer of a run (--antenna-analyzer, --measured-analyzer): its port
// opened and the device made sure of, and each sweep taken as a table of
// the same kind an antenna file gives, kept in --record's folder.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analyzer/analyzer.h"
#include "gamma_match/tune/analyzer/serial_port.h"
#include "gamma_match/tune/cli/tune_options.h"
#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

// The status of a run that an interrupt ended before its one sweep was
// whole (128 + SIGINT, as a shell reports it).
inline constexpr int EXIT_INTERRUPTED = 130;

struct AnalyzerSweep {
  std::optional<AntennaFile> file;  // the sweep, whole
  std::string error;                // or why there is none, naming the device
  bool interrupted = false;
  bool record_failed = false;  // the sweep is whole, but its record could not be written
  std::string record_path;     // where it was kept, with --record
  std::string time;            // when it was taken: "20:45:12 UTC"
  bool ok() const { return file.has_value(); }
};

class AnalyzerSession {
 public:
  explicit AnalyzerSession(const TuneOptions& options) : options_(options) {}

  // Opens the port and makes sure an analyzer answers on it; false with the
  // message in error.
  bool open(std::string& error, bool& interrupted);
  // Closes the port, put back as it was found.
  void close();
  bool is_open() const { return analyzer_ != nullptr; }
  // Takes one sweep of the band (--sweep's, else the design frequency +/-
  // 5 %) and keeps it with --record; build: what the readings are of (none:
  // the bare element).
  AnalyzerSweep sweep(const std::optional<BuiltMatch>& build);
  // The number of sweeps taken.
  int sweeps() const { return sweeps_; }

 private:
  const TuneOptions& options_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<Analyzer> analyzer_;
  std::string identity_;
  int sweeps_ = 0;
};

// The one sweep of a run without --watch, put into the request as its
// antenna or its readings. 0, or the exit status with the message in error.
int take_analyzer_sweep(const TuneOptions& options, AnalysisRequest& request, std::string& error);

}  // namespace gamma_match::tune
