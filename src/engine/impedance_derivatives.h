// The exact analytic first and second derivatives of the input impedance
// with respect to rod length, in the fixed order of complex operations the
// refinement uses.
//
// With k = 2 pi / lambda, theta = k L and Zin = 1 / (1/Zs - j cot(theta) / Z0):
//   dY/dL = j k / (Z0 sin^2 theta),  W = dZin/dL = -Zin^2 dY/dL,
//   d2Zin/dL2 = 2 W^2 / Zin - 2 (cos theta / sin theta) k W.
// A zero sin(theta) or an infinite Z0 gives infinite or undefined values,
// which flow on; only the sine and cosine examine their argument.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

namespace gamma_match::engine {

// W = dZin/dL at theta and Zin, ohms per inch; R' = W.re.
Complex compute_impedance_slope(float theta, Complex input_impedance, const WaveQuantities& wave,
                                const GammaSection& section);

// R'' = d2R/dL2 at theta and Zin with slope W, ohms per square inch.
float compute_resistance_curvature(float theta, Complex input_impedance, Complex impedance_slope,
                                   const WaveQuantities& wave);

}  // namespace gamma_match::engine
