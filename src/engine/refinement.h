// Newton refinement of the rod length with the analytic derivatives of the
// input impedance: toward R(L) = Zf after a match, toward dR/dL = 0 after a
// resistance peak. Each pass evaluates the new length exactly once.
//
// No bound is placed on L and no sign of a derivative is checked; a zero
// slope or curvature gives an undefined length, whose tangent ends the run
// at the next evaluation.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

namespace gamma_match::engine {

// The test of both refinements: met at equality with NEWTON_TOLERANCE, never
// met by NaN.
constexpr bool meets_tolerance(float test_value) {
  return test_value <= NEWTON_TOLERANCE;
}

// One pass toward R(L) = Zf: the Newton step from the current point, the
// evaluation at the new length, and the returned match_error |Zf - R| there.
float match_pass(float line_impedance, float& length, RodPoint& point, const WaveQuantities& wave,
                 const GammaSection& section);

// One pass toward dR/dL = 0 from the current point, whose slope is `slope`
// on entry: the Newton step, the evaluation at the new length, and the slope
// there, left in `slope`. Returns slope_magnitude |R'| at the new length.
float peak_pass(Complex& slope, float& length, RodPoint& point, const WaveQuantities& wave,
                const GammaSection& section);

// Up to NEWTON_ITERATIONS match passes from the stopping step's length and
// point, which are updated in place; returns converged.
bool refine_match_point(float line_impedance, float& length, RodPoint& point,
                        const WaveQuantities& wave, const GammaSection& section);

// Up to NEWTON_ITERATIONS peak passes from the stopping step's length and
// point, which are updated in place; returns the resistance at the final
// length, met tolerance or not.
float refine_resistance_peak(float& length, RodPoint& point, const WaveQuantities& wave,
                             const GammaSection& section);

}  // namespace gamma_match::engine
