// Characteristic impedance and step-up ratio of the gamma section.

#include "line_model.h"

#include <gamma_match/engine/gamma_engine.h>

#include "checked_math.h"
#include "precision.h"

namespace gamma_match::engine {

float half_diameter_sum(float element_diameter, float rod_diameter) {
  const double D = element_diameter;
  const double d = rod_diameter;
  return store(D / 2 + d / 2);
}

bool spacing_accepted(float element_diameter, float rod_diameter, float rod_spacing) {
  const double D = element_diameter;
  const double d = rod_diameter;
  const double S = rod_spacing;
  // The bound stays in double. Written as "not at or below" so that a NaN on
  // either side, which makes every ordered comparison false, accepts.
  return !(D / 2 + d / 2 >= S);
}

float acosh_by_log(float argument) {
  const double x = argument;
  const double w = x * x - 1;
  const double r = checked_sqrt(w);
  return store(checked_log(r + x));
}

GammaSection compute_gamma_section(const DesignInputs& inputs, const WaveQuantities& wave) {
  const double R = inputs.feed_resistance;
  const double X = inputs.feed_reactance;
  const double D = inputs.element_diameter;
  const double d = inputs.rod_diameter;
  const double S = inputs.rod_spacing;
  const double pi = wave.pi;

  GammaSection g;
  g.half_diameter_sum = half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);

  // Characteristic impedance of two parallel round conductors:
  // 188.365/pi * acosh((4S^2 - D^2 - d^2) / (2Dd)), about 59.958 ohms times
  // the inverse hyperbolic cosine.
  g.spacing_arg = store((S * S * 4 - D * D - d * d) / (D * 2 * d));
  g.spacing_acosh = acosh_by_log(g.spacing_arg);
  g.section_impedance.re = store(wide(HALF_FREE_SPACE_IMPEDANCE) / pi * wide(g.spacing_acosh));
  g.section_impedance.im = 0.0f;

  // Step-up ratio (1 + rod side / element side)^2. An element argument stored
  // as exactly 1 divides by a zero inverse cosine: an infinite (or, with a
  // zero rod side too, undefined) ratio.
  g.rod_arg = store((d * d + (S * S * 4 - D * D)) / (S * 4 * d));
  g.element_arg = store((S * S * 4 + D * D - d * d) / (S * 4 * D));
  g.rod_acosh = acosh_by_log(g.rod_arg);
  g.element_acosh = acosh_by_log(g.element_arg);
  const double t = wide(g.rod_acosh) / wide(g.element_acosh) + 1;
  g.step_up = store(t * t);

  g.stepped_up_impedance.re = store(R * wide(g.step_up));
  g.stepped_up_impedance.im = store(X * wide(g.step_up));
  return g;
}

}  // namespace gamma_match::engine
