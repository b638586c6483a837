// Input impedance of the gamma section as a function of rod length.
//
// The rod and the element form a shorted stub of reactance Xg = Z0 tan(theta)
// that lies in parallel with the stepped-up antenna impedance Zs at the feed
// end. The scan and both refinements evaluate every rod length through here.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include "checked_math.h"
#include "complex_arithmetic.h"
#include "precision.h"

namespace gamma_match::engine {

// Zs in parallel with j * Xg, as the reciprocal of the sum of the two
// admittances 1/Zs and (1/j)/Xg. The admittance sum stays in double. Xg = 0
// gives NaN parts; an infinite Xg gives the reciprocal of the stored 1/Zs.
Complex input_impedance_at(float shunt_reactance, Complex stepped_up_impedance);

// theta, tan(theta), Xg, Zin and R at rod length L inches. Ends the run
// through the math fault handler when theta is infinite or NaN; a finite
// theta of any size is evaluated.
RodPoint evaluate_at_length(float rod_length, const WaveQuantities& wave,
                            const GammaSection& section);

// 1/Zs, both parts stored: the admittance of the stepped-up antenna
// impedance, the same at every rod length of a design.
Complex stepped_up_admittance(Complex stepped_up_impedance);

// Zin from Xg and the stored 1/Zs: the admittance sum yj / Xg + ys stays in
// double, and its reciprocal is stored.
inline Complex input_impedance_from_admittance(float shunt_reactance, Complex ys) {
  const double xg = shunt_reactance;
  const Complex yj = complex_quotient(COMPLEX_ONE, COMPLEX_J);  // (0, -1)
  // For R = X = 0, ys is already undefined (an infinite k times a zero part).
  const WideComplex y{wide(yj.re) / xg + wide(ys.re), wide(yj.im) / xg + wide(ys.im)};
  return store(quotient(wide(COMPLEX_ONE), y));
}

// evaluate_at_length with 1/Zs formed once by the caller. The scan evaluates
// up to SCAN_STEPS lengths of one design; written here, the whole evaluation
// of a step stays in the scan's loop, in registers, and one step's tangent
// overlaps the previous step's divisions.
inline RodPoint evaluate_at_length(float rod_length, const WaveQuantities& wave,
                                   const GammaSection& section, Complex ys) {
  const double L = rod_length;
  const double pi = wave.pi;
  const double wavelength_in = wave.wavelength_in;
  const double z0 = section.section_impedance.re;
  RodPoint p;
  p.theta = store(pi * 2 * L / wavelength_in);
  p.tan_theta = store(checked_tan(wide(p.theta)));
  p.shunt_reactance = store(z0 * wide(p.tan_theta));
  p.input_impedance = input_impedance_from_admittance(p.shunt_reactance, ys);
  p.input_resistance = p.input_impedance.re;
  return p;
}

}  // namespace gamma_match::engine
