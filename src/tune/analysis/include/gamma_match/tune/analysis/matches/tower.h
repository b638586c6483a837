// The shunt-fed tower: a grounded vertical fed by a gamma wire strapped to
// it at a height, against its ground system.
//
// The tower with its image in the ground is a dipole of twice its base
// impedance, and the gamma wire with its image a T match on it, whose
// balanced input is twice the feed's; by the T's model (matches/t_match.h)
// the feed then sees the gamma's line model on the tower's own base
// impedance Zb. So the strap height and the capacitor are the engine's
// gamma design for Zb, with the tower's equivalent diameter as D, the
// gamma wire's as d and its spacing from the tower's axis as S; the strap
// must then lie below the tower's top.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gamma_match/tune/analysis/matches/gamma.h"
#include "gamma_match/tune/analysis/stage.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/nec/tower_deck.h"
#include "gamma_match/tune/sweep/sweep_report.h"

namespace gamma_match::tune {

struct AnalysisRequest;
struct AnalysisTools;
struct TuneReport;

// A shunt-fed tower in place of the element: a grounded vertical of
// height_in, its equivalent diameter the request's element_diameter, fed by
// the gamma wire (rod_diameter, spacing) strapped at a height. Its base
// impedance is the request's R + jX or, without them, NEC-2's over the
// ground (average ground unless given), with `radials` radials of
// radial_length_in when there are any.
struct TowerRequest {
  double height_in = 0.0;
  int radials = 0;
  double radial_length_in = 0.0;
  bool verify = false;  // check the shunt feed as built in NEC-2
  bool refine = false;  // the strap and capacitor that NEC-2 says match
  bool deck = false;    // give the deck of the shunt feed as built
  std::optional<nec::Ground> ground = std::nullopt;  // none: average ground
};

// The strap and capacitor that NEC-2 says match the line, its check of
// them, and the model's design against them: the model's error, in percent
// of NEC-2's answer.
struct TowerRefined {
  double strap_height_in = 0.0;
  double capacitance_pf = 0.0;
  Impedance input;  // NEC-2's verification of this strap and capacitor
  double swr = 0.0;
  // The tower model's spread: the answer of a cage of twice the wires, and
  // how far it lies from this one; none for the tower as one wire.
  std::optional<int> spread_cage_wires;
  double spread_strap_in = 0.0;
  double spread_capacitance_pf = 0.0;
  double strap_spread_percent = 0.0;
  double capacitance_spread_percent = 0.0;
  int runs = 0;
  int most_runs = 0;
  std::string miss;                 // what NEC-2's own check contradicts; empty: the answer holds
  std::optional<BuiltMatch> model;  // the design, when there is one
  // The model's design less NEC-2's answer, and in percent of NEC-2's.
  double strap_error_in = 0.0;
  double capacitance_error_pf = 0.0;
  double strap_error_percent = 0.0;
  double capacitance_error_percent = 0.0;
  // The capacitor's RMS current, RMS and peak voltage at the power, from
  // NEC-2's input resistance.
  double capacitor_current_a = 0.0;
  double capacitor_voltage_v = 0.0;
  double capacitor_voltage_peak_v = 0.0;
  bool above_air_variable = false;  // the peak is above AIR_VARIABLE_PEAK_V
};

// NEC-2's base impedance of the tower settles with its segments when the
// run with segments half as long lies within this of it, in percent of
// its magnitude.
inline constexpr double TOWER_BASE_SETTLED_PERCENT = 10.0;

// How far apart two base impedances lie, in percent of the first's
// magnitude.
double tower_base_spread_percent(Impedance base, Impedance finer);

struct TowerReport {
  double height_in = 0.0;
  double height_wavelengths = 0.0;
  Impedance base;              // the tower as a monopole, at its base
  bool base_from_nec = false;  // NEC-2's; else the request's R + jX
  // NEC-2's with segments half as long, how far it lies from `base` in
  // percent of its magnitude, and whether that is within
  // TOWER_BASE_SETTLED_PERCENT.
  std::optional<Impedance> base_finer;
  double base_spread_percent = 0.0;
  bool base_settled = true;
  int radials = 0;
  double radial_length_in = 0.0;
  double strap_height_in = 0.0;  // the gamma wire's strap, as built
  double strap_fraction = 0.0;   // of the tower's height
  double strap_percent = 0.0;    // the same in percent
  // NEC-2's input impedance of the shunt feed as built, and its SWR, when
  // checked.
  std::optional<Impedance> nec_input;
  double nec_swr = 0.0;
  std::string ground = "average ground";  // under the tower, as the report names it
  std::optional<TowerRefined> refined;
  std::string deck;  // NEC-2's deck of the feed as built, when asked
};

// Where the base impedance came from, as the reports say it: "given",
// "NEC-2, over average ground" or "NEC-2, 60 radials of 130.00 ft over
// average ground", lengths in `unit`.
std::string tower_base_source_text(const TowerReport& tower, LengthUnit unit);

// How far NEC-2's base with segments halved lies from the first:
// " (1.2 % apart)", ": does not settle" added past
// TOWER_BASE_SETTLED_PERCENT; empty without it.
std::string tower_base_spread_text(const TowerReport& tower);

// "16 wires: 793.91 in, 311.15 pF (+1.2 %, -1.2 %)": the other cage's
// strap and capacitor and their departures, lengths in `unit` (the
// capacitor "nan" where that cage's reactance is capacitive).
std::string tower_spread_text(const TowerRefined& refined, LengthUnit unit);

// Empty when the design fits on the tower, else why not and what would
// help: no gamma match of the tower's base impedance, or a strap above its
// top. `unit` for the lengths.
std::string tower_misfit_text(const TowerRequest& tower, double frequency_mhz, Impedance base,
                              const EngineDesign& design, LengthUnit unit);

SweptMatch swept_match(const TowerRequest& tower);

// Without R + jX, its base as NEC-2 gives it (tower_base).
Stage<std::optional<OwnElement>> kind_element(const TowerRequest& tower, const AnalysisRequest& q,
                                              const AnalysisTools& tools);

// The strap on the tower (tower_misfit); on NEC-2's base (element), with
// the least taller tower that NEC-2 says this gamma wire matches, run
// through tools.nec.
std::optional<AnalysisFailure> kind_design_misfit(const TowerRequest& tower,
                                                  const AnalysisRequest& q, Impedance antenna,
                                                  const EngineDesign& design,
                                                  const std::optional<OwnElement>& element,
                                                  const AnalysisTools& tools);

// The tower's part of the report (tower_analysis) for the capacitor as
// built.
std::optional<AnalysisFailure> kind_finish(const TowerRequest& tower, const AnalysisRequest& q,
                                           const EngineDesign& design,
                                           const std::optional<OwnElement>& element,
                                           TuneReport& report, const AnalysisTools& tools);

// What NEC-2's check contradicts in the tower's refinement; empty when
// none was asked for or its answer holds.
std::string kind_refinement_miss(const TowerReport& tower);

// The deck of the shunt feed as built, when asked for.
std::string kind_deck(const TowerReport& tower);

// What a tower needs of the request beyond every match's needs: to be the
// only element given to NEC-2. Empty when it is.
std::string kind_refusal(const TowerRequest& tower, const AnalysisRequest& q);

// The tower of the request as NEC-2 models it.
nec::TowerModel tower_model(const AnalysisRequest& q, const TowerRequest& tower);

// The tower's base impedance as NEC-2 gives it, a monopole over its ground,
// in place of R + jX; and again with segments half as long, whose
// departure is the figure's spread (the warning when they lie further
// apart than TOWER_BASE_SETTLED_PERCENT).
Stage<OwnElement> tower_base(const AnalysisRequest& q, const TowerRequest& tower,
                             const nec::NecRunner& runner);

// The strap must lie on the tower: none when it does, else the refusal of
// a design that puts it above the top or finds no match, with what would
// help.
std::optional<AnalysisFailure> tower_misfit(const AnalysisRequest& q, const TowerRequest& tower,
                                            Impedance base, const EngineDesign& design);

// The tower's part of the report, for a base impedance (NEC-2's, with its
// spread, when nec_base is given) and the capacitor as built: NEC-2's
// check, deck and refinement as asked, run through `runner`, the
// refinement's progress told to `progress`.
Stage<TowerReport> tower_analysis(const AnalysisRequest& q, const TowerRequest& tower,
                                  const EngineDesign& design, Impedance base,
                                  const std::optional<OwnElement>& nec_base, double capacitance_pf,
                                  const nec::NecRunner& runner,
                                  const std::function<void(int, int)>& progress);

}  // namespace gamma_match::tune
