#include "gamma_match/tune/model/tune_model.h"

#include <gamma_match/engine/gamma_engine.h>

#include <cmath>

namespace gamma_match::tune {

namespace {

// The engine's constants as it holds them, widened: the model then lands on
// the engine's design at the design frequency instead of a hair beside it.
constexpr double SPEED_OF_LIGHT = engine::SPEED_OF_LIGHT;
constexpr double PI = engine::PI_SINGLE;
constexpr double CM_PER_INCH = engine::CM_PER_INCH;
constexpr double PICOFARADS_PER_FARAD = engine::PICOFARADS_PER_FARAD;
constexpr double HZ_PER_MHZ = 1e6;

}  // namespace

double wavelength_in(double frequency_mhz) {
  const double wavelength_m = SPEED_OF_LIGHT / (frequency_mhz * HZ_PER_MHZ);
  return wavelength_m * 100.0 / CM_PER_INCH;
}

double capacitor_reactance(double frequency_mhz, double capacitance_pf) {
  const double omega = 2.0 * PI * frequency_mhz * HZ_PER_MHZ;
  return -PICOFARADS_PER_FARAD / (omega * capacitance_pf);
}

ModelPoint evaluate_model(const LineGeometry& geometry, const BuiltMatch& built,
                          double frequency_mhz, Impedance antenna) {
  ModelPoint point;
  point.frequency_mhz = frequency_mhz;
  point.wavelength_in = wavelength_in(frequency_mhz);
  point.theta = 2.0 * PI * built.rod_length_in / point.wavelength_in;
  point.shunt_reactance = geometry.section_impedance * std::tan(point.theta);
  point.stepped_up = antenna * geometry.step_up;
  // The parallel connection as a sum of admittances: a rod of infinite
  // reactance then simply drops out, and one of zero reactance shorts the
  // feed, instead of both giving 0/0.
  const Impedance rod_admittance(0.0, -1.0 / point.shunt_reactance);
  const Impedance antenna_admittance = 1.0 / point.stepped_up;
  point.rod_section = 1.0 / (antenna_admittance + rod_admittance);
  point.capacitor_reactance = capacitor_reactance(frequency_mhz, built.capacitance_pf);
  point.input = point.rod_section + Impedance(0.0, point.capacitor_reactance);
  return point;
}

Mismatch mismatch_against(Impedance input, double line_impedance) {
  Mismatch m;
  m.reflection = (input - line_impedance) / (input + line_impedance);
  const double magnitude = std::abs(m.reflection);
  // A load without resistance reflects everything, though |G| computed for
  // a pure reactance may come out a unit in the last place below 1. Both
  // tests are written so that a NaN input keeps a NaN SWR.
  const bool total = input.real() <= 0.0 || magnitude >= 1.0;
  m.swr = total ? INFINITY : (1.0 + magnitude) / (1.0 - magnitude);
  m.return_loss_db = -20.0 * std::log10(magnitude);
  return m;
}

}  // namespace gamma_match::tune
