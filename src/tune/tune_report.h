// Everything gamma_tune reports, computed once and rendered as text, JSON,
// CSV or SVG by the writers beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "antenna_table.h"
#include "bandwidth.h"
#include "coax_capacitor.h"
#include "correction.h"
#include "design.h"
#include "sensitivity.h"
#include "sweep.h"
#include "tune_model.h"
#include "tune_options.h"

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

// Where the sweep's antenna impedance comes from.
enum class SweepAntenna {
  Held,      // held at one impedance across the band
  File,      // the --antenna file
  Readings,  // the --measured-file readings, run back through the build
  Nec,       // NEC-2's bare element at each frequency
};

struct SweepReport {
  SweepRange range;
  SweepAntenna source = SweepAntenna::Held;
  std::string antenna_path;  // the file of the antenna or of the readings; empty when held
  Impedance held;            // the impedance held across the band
  BuiltMatch built;          // the build swept
  bool corrected = false;    // the build is the correction, not the build as given
  std::vector<SweepPoint> points;
  SwrMinimum minimum;            // refined between the grid points
  std::vector<SolvedPoint> nec;  // the match as built in NEC-2, at the same frequencies
  SwrBand swr_2;
  SwrBand swr_1_5;
  // The match at the design frequency, evaluated there, when the sweep
  // reaches it.
  std::optional<SweepPoint> at_design;
  // The match at the lowest SWR and at each band edge found inside the
  // sweep, in increasing frequency: the points between the grid's that the
  // pictures' curves pass through.
  std::vector<SweepPoint> refined;
};

// The sweep's points with the refined ones and the one at the design
// frequency put in their places, for a curve that passes through its
// marks; a point on a frequency of the grid is not repeated. The sweep's
// points as they stand when their frequencies do not increase.
std::vector<SweepPoint> points_with_refined(const SweepReport& sweep);

// What the sweep's antenna impedance is, for a picture's caption: held at
// a value, from a file, behind readings or NEC-2's (saying which curve is
// which), and whether the build is the correction.
std::string antenna_caption(const SweepReport& sweep);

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
};

// The report of a design. A design without a match needs rod_length_in and
// capacitance_pf in the options; antenna is the --antenna table or nullptr,
// measured the antenna found behind the readings or nullptr (not both).
// With a reading the sweep is of the corrected build, when there is one.
TuneReport build_tune_report(const TuneOptions& options, const EngineDesign& design,
                             const AntennaTable* antenna,
                             const MeasuredAntenna* measured = nullptr);

}  // namespace gamma_match::tune
