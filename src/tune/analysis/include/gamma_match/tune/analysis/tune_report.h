// Everything gamma_tune reports, computed once from a request and rendered
// as text, JSON, CSV or SVG by the writers beside it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analysis/feed_line_report.h"
#include "gamma_match/tune/analysis/matches/gamma.h"
#include "gamma_match/tune/analysis/matches/omega.h"
#include "gamma_match/tune/analysis/matches/t_match.h"
#include "gamma_match/tune/analysis/matches/tower.h"
#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/build_fit.h"
#include "gamma_match/tune/model/coax_capacitor.h"
#include "gamma_match/tune/model/correction.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/sensitivity.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/band_match.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/sweep/sweep_report.h"
#include "gamma_match/tune/sweep/tuning_chart.h"

namespace gamma_match::tune {

// The gamma match as built, at the design frequency, on the antenna as the
// run knows it: the --antenna file's impedance there, the impedance behind
// the reading, or else (a file that does not reach the design frequency
// too) the design's R + jX.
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
  // The peak voltage is above what a common air variable is rated for.
  bool above_air_variable = false;
  // From a transmitter of power_w into the match's SWR: the power is the
  // transmitter's into a matched line, of which the match takes
  // power_w (1 - |reflection|^2); the capacitor's current and voltages at
  // that power. transmitter_told where they differ from the figures
  // above: the SWR, as the report gives it, above 1.00.
  bool transmitter_told = false;
  double transmitter_delivered_w = 0.0;
  double transmitter_current_a = 0.0;
  double transmitter_voltage_v = 0.0;
  double transmitter_voltage_peak_v = 0.0;
};

// Where the figures at a transmitter's power are told beside those at the
// power into the match: an SWR that shows above 1.00.
inline constexpr double TRANSMITTER_TOLD_SWR = 1.005;

// The peak voltage a common air variable capacitor, of plates about 1 mm
// apart, is rated for: above it the capacitor wants a transmitting type of
// wider spacing, a vacuum capacitor or a coaxial one (--capacitor-tube).
inline constexpr double AIR_VARIABLE_PEAK_V = 1000.0;

// The capacitor's RMS current, sqrt(P / Rin), and its RMS and peak voltage
// at a point of the model: it is in series with the feed, so it carries the
// feed current.
struct CapacitorDuty {
  double current_a = 0.0;
  double voltage_v = 0.0;
  double voltage_peak_v = 0.0;
};

CapacitorDuty capacitor_duty(const ModelPoint& point, double power_w);

// The as-built figures from a transmitter of a.power_w into a.mismatch
// (AsBuilt's transmitter_ members), from those at a.power_w.
void transmitter_figures(AsBuilt& a);

// A reading at the gamma's input reflecting at least this SWR against the
// line is nearly all reactance: an open or a short, not an antenna.
inline constexpr double SUSPECT_READING_SWR = 20.0;
// An antenna behind the reading of less resistance than this (ohms) is no
// element's: the build itself must be at fault.
inline constexpr double SUSPECT_ANTENNA_OHMS = 1.0;

// Why a reading, with the antenna the model finds behind it, cannot be an
// antenna's through a sound gamma; empty when it can be.
std::string reading_check(Impedance reading, Impedance antenna, double line_impedance);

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
  // Why the reading cannot be of an antenna with a sound gamma, so that the
  // strap, the capacitor and the connector are to be checked before the
  // correction is followed; empty for a reading an antenna can give.
  std::string reading_check;
  Correction at_design;
  ModelPoint corrected;  // the corrected build on the antenna found (when matched)
  std::vector<Correction> each;
  // With readings of other builds: what the builds say of the model's
  // spacing; when it is used, the correction comes from the fitted model.
  std::optional<SpacingFit> fit;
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

// Where the antenna impedance the design is for comes from.
enum class ImpedanceSource {
  Given,        // R + jX as given
  AntennaFile,  // the antenna file at the design frequency
  Reading,      // the antenna behind the reading
  Readings,     // the antenna behind the file of readings, at the design frequency
  Nec,          // NEC-2's bare element
};

// The antenna impedance the design is for: the request's R + jX, or what a
// file, a reading or NEC-2 gave in its place.
struct DesignAntenna {
  Impedance impedance;
  ImpedanceSource source = ImpedanceSource::Given;
};

// NEC-2's part of the report: the element, its study and the model's
// figures beside them; the deck of the match as built when it was asked for.
struct NecReport {
  nec::NecElement element;
  nec::NecStudy study;
  nec::ModelSide model;
  std::string deck;
};

// The report's part that only its kind of match has: with an omega, the
// omega, of which as_built is the gamma section alone (the rod and series
// capacitor, without the shunt capacitor); with a T match, the T, of which
// every other section is each half's (see finish_t_match for which figures
// are the whole T's); with a shunt-fed tower, the tower, of which the
// design's rod is the strap height.
using MatchReport = std::variant<GammaReport, OmegaReport, TMatchReport, TowerReport>;

// Which build the report gives the builder to cut and set where NEC-2
// refined the match.
enum class CutFrom {
  Nec,       // NEC-2's refined answer, which its own checks hold
  InDoubt,   // NEC-2 near its limits and its answer not held: a span, no one build
  NoAnswer,  // the refinement's own check misses
};

// The build to cut and set where NEC-2 refined the match: NEC-2's answer
// (the corrected one, with R x AGT, where there is one), and the build the
// model's sections (as built, the sensitivity, the sweep) are of, which is
// where to start.
struct BuildToCut {
  CutFrom from = CutFrom::Nec;
  // NEC-2's answer: the rod (a tower's strap height, a T's each side) and
  // the series capacitor (a T's each), an omega's shunt capacitor.
  BuiltMatch build;
  std::optional<double> shunt_pf;
  bool corrected = false;       // with R x AGT
  double swr = 0.0;             // NEC-2's SWR of the answer (of R x AGT when corrected)
  double line_impedance = 0.0;  // the SWR's (through a T's balun, the same)
  // The model's sections' build, when they have one: its rod and
  // capacitors, and whether the model designed them all.
  std::optional<BuiltMatch> start;
  std::optional<double> start_shunt_pf;
  bool start_designed = false;
  // In doubt: the span of rods and of capacitors, from NEC-2's doubt.
  BuiltMatch low;
  BuiltMatch high;
  bool kernel_holds = true;  // in doubt: the kernel holds, the convergence check does not
};

struct TuneReport : MatchKinds<TuneReport> {
  AnalysisRequest request;  // as given
  DesignAntenna design_antenna;
  EngineDesign design;
  LineGeometry geometry;
  AsBuilt as_built;
  Sensitivity sensitivity;
  std::optional<CorrectionReport> correction;
  std::optional<CoaxReport> coax;
  std::optional<SweepReport> sweep;
  std::optional<NecReport> nec;
  std::optional<BandMatch> band_match;      // --band
  std::optional<TuningChart> tuning_chart;  // --tuning-chart
  std::optional<FeedLineReport> feed_line;  // the readings were taken through a feed line
  // What the user should know of the run: files that disagree with the
  // design's R + jX, lines of a file that looked wrong, a capacitor close
  // to breakdown. In the order found.
  std::vector<std::string> warnings;
  MatchReport match;
  // Where NEC-2 refined the match (gamma_tune's --nec-refine, a tower's
  // refinement), the build to cut and set.
  std::optional<BuildToCut> to_cut;
};

// The model's part of the report of a design for `antenna`. A design
// without a match needs rod_length_in and capacitance_pf in the request;
// table is the antenna across the band (the request's file or NEC-2's bare
// element) or nullptr, measured the antenna found behind the readings or
// nullptr (not both). With a reading the sweep is of the corrected build,
// when there is one. analyse() in analysis.h builds the whole report.
TuneReport build_tune_report(const AnalysisRequest& request, const DesignAntenna& antenna,
                             const EngineDesign& design, const AntennaTable* table,
                             const MeasuredAntenna* measured = nullptr);

// The same for the request's own R + jX.
TuneReport build_tune_report(const AnalysisRequest& request, const EngineDesign& design,
                             const AntennaTable* table, const MeasuredAntenna* measured = nullptr);

// What NEC-2's own check contradicts in the refinement of the report's
// match, whichever kind it is: the run then has no answer. Empty when no
// refinement was asked for or its answer holds.
std::string refinement_miss(const TuneReport& report);

// The build to cut and set of a report whose NEC-2 refined the match;
// none where nothing was refined.
std::optional<BuildToCut> build_to_cut(const TuneReport& report);

// The NEC-2 deck of the match as built that the report holds, whichever
// kind it is; empty when none was asked for.
std::string match_deck(const TuneReport& report);

}  // namespace gamma_match::tune
