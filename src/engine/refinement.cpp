#include "refinement.h"

#include <cstdlib>

#include "impedance_derivatives.h"
#include "input_impedance.h"
#include "precision.h"

namespace gamma_match::engine {

float match_pass(float line_impedance, float& length, RodPoint& point, const WaveQuantities& wave,
                 const GammaSection& section) {
  const double zf = line_impedance;
  const Complex slope = compute_impedance_slope(point.theta, point.input_impedance, wave, section);
  // The Newton step and the sum with L are rounded once, so a step below
  // half a unit of L rounds away and the length stays where it is.
  length = store((zf - wide(point.input_resistance)) / wide(slope.re) + wide(length));
  point = evaluate_at_length(length, wave, section);
  return store(std::abs(zf - wide(point.input_resistance)));
}

float peak_pass(Complex& slope, float& length, RodPoint& point, const WaveQuantities& wave,
                const GammaSection& section) {
  const float curvature =
      compute_resistance_curvature(point.theta, point.input_impedance, slope, wave);
  length = store((0.0 - wide(slope.re)) / wide(curvature) + wide(length));
  point = evaluate_at_length(length, wave, section);
  slope = compute_impedance_slope(point.theta, point.input_impedance, wave, section);
  return store(std::abs(wide(slope.re)));
}

bool refine_match_point(float line_impedance, float& length, RodPoint& point,
                        const WaveQuantities& wave, const GammaSection& section) {
  for (int pass_number = 1; pass_number <= NEWTON_ITERATIONS; ++pass_number) {
    const float match_error = match_pass(line_impedance, length, point, wave, section);
    if (meets_tolerance(match_error)) return true;
  }
  // Near a steep slope no representable length may bring R within the
  // tolerance; the point of the last pass stands.
  return false;
}

float refine_resistance_peak(float& length, RodPoint& point, const WaveQuantities& wave,
                             const GammaSection& section) {
  // The slope at the end of a pass is the slope at the start of the next.
  Complex slope = compute_impedance_slope(point.theta, point.input_impedance, wave, section);
  for (int pass_number = 1; pass_number <= NEWTON_ITERATIONS; ++pass_number) {
    const float slope_magnitude = peak_pass(slope, length, point, wave, section);
    if (meets_tolerance(slope_magnitude)) break;
  }
  return point.input_resistance;
}

}  // namespace gamma_match::engine
