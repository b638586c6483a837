// The builds teach the model: readings of one antenna at two or more
// builds each imply an antenna impedance (the model run backwards). With
// the right line model they all imply the same antenna; where they
// disagree, the model's free figure, the rod's effective spacing S, is
// fitted so that they agree best, and what no spacing explains is left as
// the residual.
//
// The disagreement at a spacing is the RMS, over the frequencies every
// build's readings cover (those of the first build's points) and over the
// builds, of the distance in ohms between each build's antenna impedance
// and their mean there. The fitted spacing is used when the disagreement at
// the typed spacing is beyond the readings' scatter: more than twice the
// residual and more than FIT_SCATTER_FLOOR_OHM.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include <cstddef>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

// A 10 % error in S moves the antenna impedances that builds of the worked
// design imply by a few tenths of an ohm apart: the fit needs readings of
// less scatter than that, and below this floor no disagreement counts.
inline constexpr double FIT_SCATTER_FLOOR_OHM = 0.01;

// The readings at the gamma's input taken at one build.
struct BuildReadings {
  BuiltMatch build;
  AntennaTable readings;
};

struct SpacingFit {
  std::size_t builds = 0;       // the distinct builds compared
  double typed_spacing = 0.0;   // S as given, in the unit of D and d
  double fitted_spacing = 0.0;  // the spacing at which the builds agree best
  double typed_disagreement_ohm = 0.0;
  double residual_ohm = 0.0;  // the disagreement at the fitted spacing
  bool used = false;          // the typed spacing disagrees beyond the scatter
  double factor() const { return fitted_spacing / typed_spacing; }
};

// The line model of the design's geometry with the spacing S (in the unit
// of D and d).
LineGeometry geometry_at_spacing(const engine::DesignInputs& inputs, double spacing);

// The disagreement of the builds' antenna impedances at a spacing; infinite
// where a reading is explained by no antenna there.
double build_disagreement(const engine::DesignInputs& inputs,
                          const std::vector<BuildReadings>& builds, double spacing);

// The fit of the spacing to builds of at least two distinct rod lengths or
// capacitors (fewer: builds < 2, nothing fitted). The spacing is sought
// from just above D/2 + d/2, and from half the typed one, to twice the
// typed one.
SpacingFit fit_spacing(const engine::DesignInputs& inputs,
                       const std::vector<BuildReadings>& builds);

}  // namespace gamma_match::tune
