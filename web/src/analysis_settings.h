// The page's settings for the analysis of a design as built: what the
// builder made, the capacitor's tube, a reading at the gamma's input and
// the band to sweep. Each is read from the text of its field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::web {

struct AnalysisSettings {
  // The unit of D, d and S and of every length below; the engine's design
  // does not depend on it, the model's rod length and the tube do.
  tune::LengthUnit unit = tune::LengthUnit::Inch;
  std::optional<double> rod_length;      // as built, in unit; none: the design's
  std::optional<double> capacitance_pf;  // as built; none: the design's
  double power_w = 100.0;
  std::optional<double> tube_bore;      // the capacitor tube's inside diameter, in unit
  std::optional<double> capacitor_rod;  // the rod inside the tube, in unit; none: d
  std::string dielectric = "air";       // a named material, or "custom"
  std::optional<double> permittivity;   // of a custom dielectric
  std::optional<double> measured_r;     // a reading at the gamma's input, ohms
  std::optional<double> measured_x;
  // The analyzer file holds readings at the gamma's input as built, not the
  // antenna's impedance (gamma_tune's --measured-file, not --antenna).
  bool file_is_readings = false;
  // The band to match across (gamma_tune's --band), in MHz; both or none.
  std::optional<double> band_from_mhz;
  std::optional<double> band_to_mhz;
  bool tuning_chart = false;  // the SWR over strap and capacitor around the build
  // The sweep range as typed, in MHz; all three empty: no range given.
  std::string sweep_from, sweep_to, sweep_step;
};

// A field the page marks, with the reason.
struct SettingProblem {
  std::string key;
  std::string message;
};

struct SettingsRead {
  AnalysisSettings settings;
  std::vector<SettingProblem> problems;  // the settings refused keep their defaults
};

// Lines "key=value": unit (in, cm, mm, m), L (rod length), C (pF), P (W),
// tube, crod, diel (a material or "custom"), er, mr, mx (ohms), from, to,
// step (MHz), holds (antenna or readings: what the analyzer file holds),
// bfrom, bto (MHz: the band to match across), chart (yes or no). An empty value is no
// value; unknown keys are ignored. Numbers are decimal (blanks around them allowed); L, C, P, tube
// and crod must be above 0, er at least 1.
SettingsRead read_settings(std::string_view text);

}  // namespace gamma_match::web
