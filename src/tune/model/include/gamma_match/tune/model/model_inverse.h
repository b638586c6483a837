// The antenna impedance behind a reading at the gamma's input: the line
// model of tune_model run backwards.
//
// For a fixed rod and capacitor the model maps the antenna impedance Za to
// the input impedance by
//   Zin = j Xc + 1 / (1 / (SU Za) + 1 / (j Xg)),   Xg = Z0 tan(theta),
// a bilinear map, so the inverse is closed:
//   Za = 1 / (SU (1 / (Zin - j Xc) - 1 / (j Xg))).
// Rod and capacitor are lossless, so the antenna's resistance has the sign
// of the reading's: a reading with no resistance, or a negative one, is
// explained by no antenna, and says so. Nothing here writes or throws.
#pragma once

#include <string>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

struct AntennaInference {
  Impedance antenna;      // the antenna impedance that gives the reading
  Impedance rod_section;  // the reading less the capacitor's reactance
  std::string error;      // empty when an antenna impedance explains the reading
  bool ok() const { return error.empty(); }
};

// The antenna impedance that makes evaluate_model(geometry, built,
// frequency_mhz, antenna).input equal `measured`. Refused, with a message
// that names what is wrong: a reading that is not finite, has no resistance
// or a negative one; a rod length, capacitor, frequency, Z0 or step-up that
// is not a finite positive number (the map is then singular or undefined);
// and a reading so extreme that the antenna impedance overflows.
AntennaInference infer_antenna(const LineGeometry& geometry, const BuiltMatch& built,
                               double frequency_mhz, Impedance measured);

// Readings at the gamma's input across a band, run backwards point by point.
struct InferredAntenna {
  AntennaTable antenna;  // the antenna impedance at each reading's frequency
  std::string error;     // the first reading that no antenna explains, by frequency
  bool ok() const { return error.empty(); }
};

// One inference per reading, at the reading's frequency. The first reading
// refused names the whole outcome: "at 14.25 MHz: the reading ...".
InferredAntenna infer_antenna_table(const LineGeometry& geometry, const BuiltMatch& built,
                                    const AntennaTable& readings);

}  // namespace gamma_match::tune
