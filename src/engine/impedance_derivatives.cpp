#include "impedance_derivatives.h"

#include "checked_math.h"
#include "complex_arithmetic.h"
#include "precision.h"

namespace gamma_match::engine {

Complex compute_impedance_slope(float theta_stored, Complex input_impedance,
                                const WaveQuantities& wave, const GammaSection& section) {
  const double theta = theta_stored;
  const double pi = wave.pi;
  const double wavelength_in = wave.wavelength_in;
  const double zr = input_impedance.re;
  const double zi = input_impedance.im;

  // a = -j k / Z0, formed as (2 pi, 0) / j / Zline / lambda.
  const Complex c = store(quotient({pi * 2, 0.0}, wide(COMPLEX_J)));
  Complex a = complex_quotient(c, section.section_impedance);
  a.re = store(wide(a.re) / wavelength_in);
  a.im = store(wide(a.im) / wavelength_in);

  // B = dY/dL = -a / sin^2(theta). Each sin^2 is the double sine times a
  // stored copy of the same sine; B.im stays in double.
  const double sin_theta = checked_sin(theta);
  const double s1 = store(sin_theta);
  const double b_re = store(-(wide(a.re) / (sin_theta * s1)));
  const double t = store((zr * zr - zi * zi) * b_re);
  const double s2 = store(sin_theta);
  const double b_im = -(wide(a.im) / (sin_theta * s2));

  // W = -Zin^2 B, with Zin^2 by the product form (Zin times itself).
  Complex w;
  w.im = store(-((zr * zr - zi * zi) * b_im + (zr * zi + zi * zr) * b_re));
  w.re = store((zr * zi + zi * zr) * b_im - t);
  return w;
}

float compute_resistance_curvature(float theta_stored, Complex input_impedance,
                                   Complex impedance_slope, const WaveQuantities& wave) {
  const double theta = theta_stored;
  const double pi = wave.pi;
  const double wavelength_in = wave.wavelength_in;
  const double w_re = impedance_slope.re;
  const double w_im = impedance_slope.im;

  // Re(2 W^2 / Zin), with W^2 by the power-two form and not stored.
  const Complex p = store(quotient({2.0, 0.0}, wide(input_impedance)));
  const double w2_re = (w_re + w_im) * (w_re - w_im);
  const double w2_im = w_re * w_im + w_re * w_im;
  const double t1 = store(w2_re * wide(p.re) - w2_im * wide(p.im));

  // Minus Re(2 (cos / sin) k W), with 2 cos(theta) stored.
  const double c1 = store(checked_cos(theta) * 2);
  return store(t1 - c1 / checked_sin(theta) * 2 * pi / wavelength_in * w_re);
}

}  // namespace gamma_match::engine
