// What an analyzer would read at the gamma's input: an antenna table taken
// through the model of a build, point by point.
#pragma once

#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

inline AntennaTable simulated_readings(const LineGeometry& geometry, const BuiltMatch& built,
                                       const AntennaTable& antenna) {
  std::vector<AntennaPoint> readings;
  for (const AntennaPoint& p : antenna.points()) {
    readings.push_back(
        {p.frequency_mhz, evaluate_model(geometry, built, p.frequency_mhz, p.impedance).input});
  }
  return AntennaTable(std::move(readings));
}

}  // namespace gamma_match::tune
