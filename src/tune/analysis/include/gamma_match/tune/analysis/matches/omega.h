// The omega match of a run: the two capacitors for the rod as built (the
// strap fixed), or why this rod takes no omega; the shortest rod whose
// capacitors stay within the limit; the match as built; the sensitivity
// to each capacitor; and the correction from a reading by the two
// capacitors alone.
#pragma once

#include <optional>
#include <string>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/sweep_report.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

struct AnalysisRequest;
struct TuneReport;
struct CoaxReport;
struct MeasuredAntenna;

// An omega match in place of the gamma: the rod as built (the request's
// rod_length_in, the strap fixed) with the series capacitor (its
// capacitance_pf) and a shunt capacitor across the feed, each as built or,
// when absent, designed.
struct OmegaMatchRequest {
  std::optional<double> shunt_capacitance_pf;
  double capacitor_limit_pf = OMEGA_CAPACITOR_LIMIT_PF;  // for the shortest rod
};

// What a run asks of the omega. The rod length as built is the run's own
// --rod-length; the capacitors as built, when absent, are the designed ones.
struct OmegaRequest {
  double limit_pf = OMEGA_CAPACITOR_LIMIT_PF;
  std::optional<double> series_pf;
  std::optional<double> shunt_pf;
};

// The two capacitors that the reading's antenna needs, the strap where it is.
struct OmegaCorrection {
  Impedance reading;          // at the omega's input, at the design frequency
  std::string readings_path;  // the file of readings; empty for one reading
  Impedance antenna;          // the antenna impedance behind it
  OmegaCapacitors needed;
  OmegaPoint corrected;  // the corrected build on that antenna, when the capacitors fit
  // For that antenna: the gamma alone (from the engine's design, when it
  // matches) and the shortest omega rod, for when the strap must move.
  std::optional<double> gamma_rod_in;
  std::optional<double> gamma_capacitance_pf;
  ShortestOmega shortest;
};

struct OmegaReport {
  double limit_pf = 0.0;
  double rod_length_in = 0.0;
  Impedance design_antenna;  // the R + jX the capacitors are designed for
  OmegaCapacitors designed;
  // The designed capacitors' reactances at the design frequency, when
  // they fit.
  double designed_series_reactance = 0.0;
  double designed_shunt_reactance = 0.0;
  // The rod the gamma alone needs, from the engine, when it finds a match.
  std::optional<double> gamma_rod_in;
  std::optional<double> gamma_capacitance_pf;
  ShortestOmega shortest;
  // The match as built, when there is one: the designed capacitors fit,
  // or both were given.
  bool evaluated = false;
  OmegaBuild build;
  bool series_designed = false;
  bool shunt_designed = false;
  Impedance antenna;  // as the run knows it at the design frequency
  OmegaPoint point;
  Mismatch mismatch;
  double power_w = 0.0;
  OmegaDuty duty;
  OmegaSensitivity sensitivity;
  std::optional<OmegaCorrection> correction;
};

// The omega for a rod of rod_length_in on a design whose line model is
// `geometry`, at f MHz on a line of line_impedance ohms: designed for
// design_antenna, evaluated as built on `antenna`. gamma_rod_in and
// gamma_capacitance_pf are left for the caller, which has the engine's
// design.
OmegaReport omega_report(const OmegaRequest& request, const LineGeometry& geometry,
                         double rod_length_in, double frequency_mhz, double line_impedance,
                         Impedance design_antenna, Impedance antenna, double power_w);

// The correction from a reading whose antenna impedance is `antenna`;
// gamma_rod_in and gamma_capacitance_pf are left for the caller.
OmegaCorrection omega_correction(const OmegaReport& omega, const LineGeometry& geometry,
                                 double frequency_mhz, double line_impedance, Impedance reading,
                                 Impedance antenna);

// One line on why the designed capacitors do not fit this rod, for a
// message or the report: "the rod of 40.00 in is too long for an omega at
// 14.2 MHz: ...", lengths in `unit`.
std::string omega_misfit_text(const OmegaReport& omega, double frequency_mhz, double line_impedance,
                              LengthUnit unit);

// The same for the capacitors a reading asks for.
std::string omega_misfit_text(const OmegaCorrection& correction, const OmegaReport& omega,
                              double frequency_mhz, double line_impedance, LengthUnit unit);

// What NEC-2 is given of the omega as built: its rod, both capacitors and
// the deck's comments; and the omega's input and capacitors beside NEC-2's.
nec::NecMatch kind_nec_match(const OmegaReport& omega, const TuneReport& report,
                             const nec::NecElement& element);

// An omega's coaxial capacitor is its series one: as built, or as its
// reading asks, with its peak voltage there at power_w. True: `coax` is
// the omega's.
bool kind_coax(const OmegaReport& omega, double power_w, CoaxReport& coax);

// The omega swept: as built, or with the two capacitors its reading asks
// for.
void kind_swept_build(const OmegaReport& omega, SweepReport& sweep);

// The omega on the rod as built, designed for the engine's R + jX and
// evaluated on the antenna as the run knows it; with a reading, corrected
// by the two capacitors alone: the report's match.
void kind_part(const OmegaMatchRequest& omega, TuneReport& report, const MeasuredAntenna* measured);

SweptMatch swept_match(const OmegaMatchRequest& omega);

// An omega's reading, and a file of them, less its shunt capacitor as
// built, are its gamma section's.
Impedance kind_section_reading(const OmegaMatchRequest& omega, Impedance reading,
                               double frequency_mhz);
AntennaTable kind_section_readings(const OmegaMatchRequest& omega, const AntennaTable& readings);

// An omega designs its capacitors for the rod as built, which it always
// has: none when the gamma alone does not match either.
std::optional<std::string> kind_design_refusal(const OmegaMatchRequest& omega,
                                               const AnalysisRequest& q, Impedance antenna,
                                               const EngineDesign& design);

// What an omega needs of the request beyond every match's needs: its rod
// as built and, with a reading, its shunt capacitor. Empty when it has
// them.
std::string kind_refusal(const OmegaMatchRequest& omega, const AnalysisRequest& q);

// The refusal of an omega whose designed capacitors do not fit the rod and
// whose build was not given; none when it was evaluated.
std::optional<std::string> kind_misfit(const OmegaReport& omega, const AnalysisRequest& q);

}  // namespace gamma_match::tune
