// Everything gamma_tune reports, computed once and rendered as text, JSON,
// CSV or SVG by the writers beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/feed_line_report.h"
#include "gamma_match/tune/analysis/omega_report.h"
#include "gamma_match/tune/analysis/tune_options.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/coax_capacitor.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/sensitivity.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

// The gamma match as built, at the design frequency, on the antenna as the
// run knows it: the --antenna file's impedance there, the impedance behind
// the reading, or else the design's R + jX.
struct AsBuilt {
  BuiltMatch built;
  Impedance antenna;
  bool rod_length_designed = false;   // the rod length is the design's
  bool capacitance_designed = false;  // the capacitor is the design's
  ModelPoint point;
  Mismatch mismatch;
  double power_w = 0.0;
  double capacitor_current_a = 0.0;       // RMS, sqrt(P / Rin)
  double capacitor_voltage_v = 0.0;       // RMS, I * |Xc|
  double capacitor_voltage_peak_v = 0.0;  // sqrt(2) times the RMS voltage
};

// The capacitor's RMS current, sqrt(P / Rin), and its RMS and peak voltage
// at a point of the model: it is in series with the feed, so it carries the
// feed current.
struct CapacitorDuty {
  double current_a = 0.0;
  double voltage_v = 0.0;
  double voltage_peak_v = 0.0;
};

CapacitorDuty capacitor_duty(const ModelPoint& point, double power_w);

// The antenna as readings at the gamma's input give it, for the build as
// given.
struct MeasuredAntenna {
  Impedance reading;          // at the design frequency (between a file's readings, interpolated)
  Impedance antenna;          // the antenna impedance behind it
  std::string readings_path;  // the file of readings; empty for one reading
  AntennaTable inferred;      // the file's readings run backwards (a file only)
};

// What the build needs: the correction at the design frequency and, from a
// file, one at each reading's frequency.
struct CorrectionReport {
  Impedance reading;
  std::string readings_path;
  Correction at_design;
  ModelPoint corrected;  // the corrected build on the antenna found (when matched)
  std::vector<Correction> each;
};

// The series capacitor built as a coaxial capacitor: the corrected one when
// a reading asks for a change, else the one as built.
struct CoaxReport {
  CoaxCapacitorBuild build;
  CoaxCapacitor capacitor;
  bool corrected = false;
  double gamma_rod_in = 0.0;     // the gamma rod it sits on, as built or corrected
  bool longer_than_rod = false;  // the rod inside the tube would be longer than the gamma rod
};

struct TuneReport {
  TuneOptions options;
  EngineDesign design;
  LineGeometry geometry;
  AsBuilt as_built;
  Sensitivity sensitivity;
  std::optional<CorrectionReport> correction;
  std::optional<CoaxReport> coax;
  std::optional<SweepReport> sweep;
  std::optional<FeedLineReport> feed_line;  // the readings were taken through a feed line
  // With --omega: the omega match, of which as_built is the gamma section
  // alone (the rod and series capacitor, without the shunt capacitor).
  std::optional<OmegaReport> omega;
};

// The report of a design. A design without a match needs rod_length_in and
// capacitance_pf in the options; antenna is the --antenna table or nullptr,
// measured the antenna found behind the readings or nullptr (not both).
// With a reading the sweep is of the corrected build, when there is one.
TuneReport build_tune_report(const TuneOptions& options, const EngineDesign& design,
                             const AntennaTable* antenna,
                             const MeasuredAntenna* measured = nullptr);

}  // namespace gamma_match::tune
