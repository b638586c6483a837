// Input impedance of the gamma section as a function of rod length.
//
// The rod and the element form a shorted stub of reactance Xg = Z0 tan(theta)
// that lies in parallel with the stepped-up antenna impedance Zs at the feed
// end. The scan and both refinements evaluate every rod length through here.
#pragma once

#include "engine/gamma_engine.h"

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

}  // namespace gamma_match::engine
