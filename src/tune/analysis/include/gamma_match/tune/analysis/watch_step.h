// One step of the tuning loop: what a sweep of the build as it stands says
// (the SWR at the design frequency and its 2:1 band), the next move, and
// how the SWR changed since the sweep before. Built from the one report of
// the sweep, so that the loop says what the report says.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/model/build_fit.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/sweep/bandwidth.h"

namespace gamma_match::tune {

struct WatchStep {
  int sweep = 0;               // the sweep's number, from 1
  std::string time;            // when it was taken: "20:45:12 UTC"
  std::string device;          // the analyzer's port
  bool readings = false;       // the sweep is of the gamma's input, not the bare element
  BuiltMatch build;            // the build swept (readings) or as given
  double frequency_mhz = 0.0;  // the design frequency
  double swr = 0.0;            // of the build, there
  SwrBand band;                // the build's 2:1 band across the sweep
  // The move to the match the antenna found needs; none when no gamma of
  // this geometry matches it (largest_line then says what would).
  std::optional<BuildChange> move;
  double largest_line = 0.0;
  // What the builds swept so far say of the model's spacing (two builds or
  // more); when it is used, the move comes from the fitted model.
  std::optional<SpacingFit> fit;
  // The sweep before's, for the change.
  std::optional<double> swr_before;
  std::optional<SwrBand> band_before;
};

// The step of a sweep's report. The report is of a gamma: its readings
// (correction) or its antenna file, as the run gave them.
WatchStep watch_step(const TuneReport& report);

}  // namespace gamma_match::tune
