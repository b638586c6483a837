// Everything gamma_tune reports, computed once and rendered as text, JSON,
// CSV or SVG by the writers beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "antenna_table.h"
#include "bandwidth.h"
#include "design.h"
#include "sensitivity.h"
#include "sweep.h"
#include "tune_model.h"
#include "tune_options.h"

namespace gamma_match::tune {

// The gamma match as built, at the design frequency with the design's
// antenna impedance R + jX.
struct AsBuilt {
  BuiltMatch built;
  bool rod_length_designed = false;   // the rod length is the design's
  bool capacitance_designed = false;  // the capacitor is the design's
  ModelPoint point;
  Mismatch mismatch;
  double power_w = 0.0;
  double capacitor_current_a = 0.0;       // RMS, sqrt(P / Rin)
  double capacitor_voltage_v = 0.0;       // RMS, I * |Xc|
  double capacitor_voltage_peak_v = 0.0;  // sqrt(2) times the RMS voltage
};

struct SweepReport {
  SweepRange range;
  std::string antenna_path;       // empty: held at the design's R + jX, or NEC-2's
  bool antenna_from_nec = false;  // the bare element's impedance, from NEC-2
  std::vector<SweepPoint> points;
  std::vector<SolvedPoint> nec;  // the match as built in NEC-2, at the same frequencies
  SwrBand swr_2;
  SwrBand swr_1_5;
};

struct TuneReport {
  TuneOptions options;
  EngineDesign design;
  LineGeometry geometry;
  AsBuilt as_built;
  Sensitivity sensitivity;
  std::optional<SweepReport> sweep;
};

// The report of a design. A design without a match needs rod_length_in and
// capacitance_pf in the options; antenna is the --antenna table or nullptr.
TuneReport build_tune_report(const TuneOptions& options, const EngineDesign& design,
                             const AntennaTable* antenna);

}  // namespace gamma_match::tune
