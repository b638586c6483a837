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
  explicit AnalyzerSession(const TuneOptions& options)
      : options_(options), device_(options.analyzer()) {}
  // The analyzer on another port than the options' (--cable-measure's).
  AnalyzerSession(const TuneOptions& options, std::string device)
      : options_(options), device_(std::move(device)) {}

  // Opens the port and makes sure an analyzer answers on it; false with the
  // message in error.
  bool open(std::string& error, bool& interrupted);
  // Closes the port, put back as it was found.
  void close();
  bool is_open() const { return analyzer_ != nullptr; }
  // Takes one sweep of the band (--sweep's, else the design frequency +/-
  // 5 %) and keeps it with --record; build: what the readings are of (none:
  // what `label` names, the bare element unless told).
  AnalyzerSweep sweep(const std::optional<BuiltMatch>& build, const std::string& label = "antenna");
  // The number of sweeps taken.
  int sweeps() const { return sweeps_; }

 private:
  const TuneOptions& options_;
  std::string device_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<Analyzer> analyzer_;
  std::string identity_;
  int sweeps_ = 0;
};

// The one sweep of a run without --watch, put into the request as its
// antenna or its readings. 0, or the exit status with the message in error.
int take_analyzer_sweep(const TuneOptions& options, AnalysisRequest& request, std::string& error);

// --cable-measure OPEN SHORT: the feed line measured from the open and the
// shorted sweep (each a file, or a sweep of the analyzer on that port,
// taken when the builder presses Enter), its figures told in `note` as the
// --cable-* options that give them and, when the run has readings taken
// through it, put into the options. 0, or the exit status with the
// message in error.
int measure_cable_option(TuneOptions& options, std::string& note, std::string& error);

}  // namespace gamma_match::tune
