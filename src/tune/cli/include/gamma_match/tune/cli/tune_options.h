// What one run of gamma_tune is asked to do, as its command line gives it:
// the options parsed and checked, before any file is read. The run turns
// them once into an analysis request (tune_request.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/model/tapered_element.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/sweep/sweep.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

struct TuneOptions {
  // The seven design values, as the dialog asks them. R and X may be left
  // out when a file, a reading or NEC-2 gives the antenna impedance.
  double frequency_mhz = 0.0;
  double resistance = 0.0;
  double reactance = 0.0;
  bool impedance_given = true;  // false: neither --resistance nor --reactance was given
  double line_impedance = 0.0;
  double element_diameter = 0.0;  // D, d and S in `unit`
  double rod_diameter = 0.0;
  double spacing = 0.0;
  // Every length of the command line and of the report is in this unit;
  // the rod lengths below are held in inches whatever it is.
  LengthUnit unit = LengthUnit::Inch;
  // As built; when absent, the design's own values.
  std::optional<double> rod_length_in;
  std::optional<double> capacitance_pf;
  double power_w = 100.0;
  std::optional<SweepRange> sweep;
  std::string antenna_path;  // empty: the antenna impedance is held at R + jX
  // What an analyzer reads at the gamma's input, as built: one reading at
  // the design frequency, or a file of readings across the band.
  std::optional<Impedance> measured;
  std::string measured_path;
  // An analyzer on a serial port in place of a file: the bare element's
  // impedance (--antenna-analyzer) or the readings at the gamma's input
  // (--measured-analyzer); each sweep kept as a Touchstone file in
  // record_dir; the time limit of each of its replies; and the loop of
  // sweeps (watch), ended by an interrupt or after watch_count sweeps.
  std::string antenna_analyzer;
  std::string measured_analyzer;
  std::string record_dir;
  double analyzer_time_limit_s = 10.0;
  // The analyzer's protocol: "shell" (the NanoVNA family's text shell) or
  // "v2" (the V2 family's binary registers).
  std::string analyzer_protocol = "shell";
  bool watch = false;
  std::optional<int> watch_count;  // none: until interrupted
  std::string watch_build_path;    // the build's file, read again before each sweep
  // The feed line between the analyzer and the point that --measured,
  // --measured-file or --antenna was read at: a named cable, or a cable's
  // figures (impedance, velocity factor, matched loss in dB per 100 m at a
  // frequency), and its length in inches; or the cable's own two-port file.
  std::string cable;
  std::optional<double> cable_impedance;
  std::optional<double> cable_velocity_factor;
  std::optional<double> cable_length_in;
  std::optional<double> cable_loss_db_per_100m;
  double cable_loss_mhz = 0.0;
  std::string cable_loss_text;  // --cable-loss as given
  std::string cable_s2p_path;
  // --cable-measure OPEN SHORT: the line measured from its open and shorted
  // sweeps (files, or the analyzer's port); empty, or the two.
  std::vector<std::string> cable_measure;
  // --build-readings ROD CAP FILE, each: readings at another build.
  std::vector<std::vector<std::string>> build_readings;
  // --band FROM:TO (MHz): the match with the lowest worst-case SWR across it.
  std::string band_text;
  std::optional<double> band_from_mhz;
  std::optional<double> band_to_mhz;
  std::string tuning_chart_path;  // --tuning-chart
  // The coaxial capacitor: the tube's bore, the inner conductor (default:
  // the gamma rod), both in inches, and the dielectric by name or by its
  // permittivity.
  std::optional<double> capacitor_tube_in;
  std::optional<double> capacitor_rod_in;
  std::string dielectric;
  std::optional<double> permittivity;
  std::string csv_path;
  std::string svg_path;
  std::string smith_path;
  std::string rx_plot_path;
  std::string csv_summary_path;
  bool json = false;
  // The element for NEC-2, lengths in inches: its length, or a deck of the
  // array and the tag of its driven wire.
  std::optional<double> element_length_in;
  // Or a tapered element: --element-taper as given, and its tubes from the
  // centre out.
  std::string element_taper_text;
  std::vector<TubeSection> element_taper_in;
  std::optional<double> height_in;  // over the ground (average unless given); none: free space
  std::string ground;               // --ground's name; empty: none given
  std::optional<double> ground_permittivity;
  std::optional<double> ground_conductivity;        // S/m
  std::optional<double> strap_diameter_in;          // of the NEC-2 deck's strap
  std::string capacitor_position = "feed";          // in the NEC-2 deck: feed or inside
  std::optional<double> capacitor_tube_outside_in;  // inside: the tube itself, this thick
  std::optional<double> capacitor_tube_length_in;   // inside: none, the rod inside it
  std::string nec_base_path;
  int driven_tag = 0;
  std::string nec_deck_path;
  bool nec_verify = false;
  bool nec_refine = false;
  std::string nec2c = "nec2c";
  double nec_time_limit_s = 120.0;
  // The omega match: the rod as built (--rod-length) with the series
  // capacitor (--capacitance) and a shunt capacitor across the feed; the
  // capacitors as built default to the designed ones, which stay within
  // the limit for the shortest rod.
  bool omega = false;
  std::optional<double> shunt_capacitance_pf;
  double capacitor_limit_pf = OMEGA_CAPACITOR_LIMIT_PF;
  // The T match, fed balanced: through a balun of this impedance ratio
  // from the feed line, or from a balanced line of --line ohms (ratio 1).
  bool t_match = false;
  double balun_ratio = T_MATCH_BALUN_RATIO;
  // The shunt-fed tower: its height (the element's diameter is its
  // equivalent diameter) and the radials NEC-2 models beneath it.
  std::optional<double> tower_height_in;
  int radials = 0;
  std::optional<double> radial_length_in;

  // The device of --antenna-analyzer or --measured-analyzer; empty: none.
  const std::string& analyzer() const {
    return antenna_analyzer.empty() ? measured_analyzer : antenna_analyzer;
  }

  bool feed_line() const {
    return !cable.empty() || cable_velocity_factor.has_value() || !cable_s2p_path.empty();
  }

  // The element alone, straight or tapered, not a base deck's.
  bool lone_element() const { return element_length_in.has_value() || !element_taper_in.empty(); }
  bool nec_element() const { return lone_element() || !nec_base_path.empty(); }

  double rod_diameter_in() const { return to_inches(rod_diameter, unit); }
};

}  // namespace gamma_match::tune
