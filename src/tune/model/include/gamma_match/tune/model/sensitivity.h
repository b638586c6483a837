// Tuning sensitivity: how far the SWR at the design frequency moves when the
// rod length or the capacitor is off by a few percent.
#pragma once

#include <array>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

inline constexpr std::array<double, 6> ROD_LENGTH_CHANGES_PERCENT{-5, -2, -1, 1, 2, 5};
inline constexpr std::array<double, 6> CAPACITANCE_CHANGES_PERCENT{-20, -10, -5, 5, 10, 20};

struct SensitivityEntry {
  double change_percent = 0.0;
  double value = 0.0;  // the changed rod length (inches) or capacitor (pF)
  double swr = 0.0;
};

struct Sensitivity {
  std::vector<SensitivityEntry> rod_length;   // one per ROD_LENGTH_CHANGES_PERCENT
  std::vector<SensitivityEntry> capacitance;  // one per CAPACITANCE_CHANGES_PERCENT
};

// Each entry changes one of the two built values and keeps the other.
Sensitivity tuning_sensitivity(const LineGeometry& geometry, const BuiltMatch& built,
                               double frequency_mhz, Impedance antenna, double line_impedance);

}  // namespace gamma_match::tune
