#include "engine/input_impedance.h"

#include "engine/checked_math.h"
#include "engine/complex_arithmetic.h"
#include "engine/precision.h"

namespace gamma_match::engine {

Complex input_impedance_at(float shunt_reactance, Complex stepped_up_impedance) {
  const double xg = shunt_reactance;
  const Complex ys = complex_quotient(COMPLEX_ONE, stepped_up_impedance);
  const Complex yj = complex_quotient(COMPLEX_ONE, COMPLEX_J);  // (0, -1)
  // The admittance Y = yj / Xg + ys is not stored. For R = X = 0, ys is
  // already undefined (an infinite k times a zero part).
  const WideComplex y{wide(yj.re) / xg + wide(ys.re), wide(yj.im) / xg + wide(ys.im)};
  return store(quotient(wide(COMPLEX_ONE), y));
}

RodPoint evaluate_at_length(float rod_length, const WaveQuantities& wave,
                            const GammaSection& section) {
  const double L = rod_length;
  const double pi = wave.pi;
  const double wavelength_in = wave.wavelength_in;
  const double z0 = section.section_impedance.re;
  RodPoint p;
  p.theta = store(pi * 2 * L / wavelength_in);
  p.tan_theta = store(checked_tan(wide(p.theta)));
  p.shunt_reactance = store(z0 * wide(p.tan_theta));
  p.input_impedance = input_impedance_at(p.shunt_reactance, section.stepped_up_impedance);
  p.input_resistance = p.input_impedance.re;
  return p;
}

}  // namespace gamma_match::engine
