/*
 * Gives the rod's input impedance, or its whole state at one length, by first inverting the
 * stepped-up impedance, which does not depend on rod length.
 */
#include "input_impedance.h"

#include "checked_math.h"
#include "complex_arithmetic.h"
#include "precision.h"

namespace gamma_match::engine {

// For 3 + 4j, k is 1/25 and the result 0.12 - 0.16j; a zero impedance gives NaN in both parts.
Complex stepped_up_admittance(Complex stepped_up_impedance) {
  return complex_quotient(COMPLEX_ONE, stepped_up_impedance);
}

Complex input_impedance_at(float shunt_reactance, Complex stepped_up_impedance) {
  return input_impedance_from_admittance(shunt_reactance,
                                         stepped_up_admittance(stepped_up_impedance));
}

RodPoint evaluate_at_length(float rod_length, const WaveQuantities& wave,
                            const GammaSection& section) {
  return evaluate_at_length(rod_length, wave, section,
                            stepped_up_admittance(section.stepped_up_impedance));
}

}  // namespace gamma_match::engine
