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

double angular_frequency(double frequency_mhz) {
  return 2.0 * PI * frequency_mhz * HZ_PER_MHZ;
}

double reactance_at(double angular_frequency, double capacitance_pf) {
  return -PICOFARADS_PER_FARAD / (angular_frequency * capacitance_pf);
}

double rod_theta(double rod_length_in, double wavelength_in) {
  return 2.0 * PI * rod_length_in / wavelength_in;
}

// The parallel connection as a sum of admittances: a rod of infinite
// reactance then simply drops out, and one of zero reactance shorts the
// feed, instead of both giving 0/0.
Impedance rod_section_of(Impedance antenna_admittance, double shunt_reactance) {
  const Impedance rod_admittance(0.0, -1.0 / shunt_reactance);
  return 1.0 / (antenna_admittance + rod_admittance);
}

}  // namespace

double wavelength_in(double frequency_mhz) {
  const double wavelength_m = SPEED_OF_LIGHT / (frequency_mhz * HZ_PER_MHZ);
  return wavelength_m * 100.0 / CM_PER_INCH;
}

double capacitor_reactance(double frequency_mhz, double capacitance_pf) {
  return reactance_at(angular_frequency(frequency_mhz), capacitance_pf);
}

ModelPoint evaluate_model(const LineGeometry& geometry, const BuiltMatch& built,
                          double frequency_mhz, Impedance antenna) {
  ModelPoint point;
  point.frequency_mhz = frequency_mhz;
  point.wavelength_in = wavelength_in(frequency_mhz);
  point.theta = rod_theta(built.rod_length_in, point.wavelength_in);
  point.shunt_reactance = geometry.section_impedance * std::tan(point.theta);
  point.stepped_up = antenna * geometry.step_up;
  point.rod_section = rod_section_of(1.0 / point.stepped_up, point.shunt_reactance);
  point.capacitor_reactance = capacitor_reactance(frequency_mhz, built.capacitance_pf);
  point.input = point.rod_section + Impedance(0.0, point.capacitor_reactance);
  return point;
}

namespace {

double swr_of(Impedance input, double magnitude) {
  // A load without resistance reflects everything, though |G| computed for
  // a pure reactance may come out a unit in the last place below 1. Both
  // tests are written so that a NaN input keeps a NaN SWR.
  const bool total = input.real() <= 0.0 || magnitude >= 1.0;
  return total ? INFINITY : (1.0 + magnitude) / (1.0 - magnitude);
}

}  // namespace

Mismatch mismatch_against(Impedance input, double line_impedance) {
  Mismatch m;
  m.reflection = (input - line_impedance) / (input + line_impedance);
  const double magnitude = std::abs(m.reflection);
  m.swr = swr_of(input, magnitude);
  m.return_loss_db = -20.0 * std::log10(magnitude);
  return m;
}

double swr_against(Impedance input, double line_impedance) {
  return swr_of(input, std::abs((input - line_impedance) / (input + line_impedance)));
}

ModelFrequency model_frequency(const LineGeometry& geometry, double frequency_mhz,
                               Impedance antenna) {
  return {frequency_mhz, wavelength_in(frequency_mhz), angular_frequency(frequency_mhz),
          1.0 / (antenna * geometry.step_up)};
}

Impedance model_rod_section(const LineGeometry& geometry, double rod_length_in,
                            const ModelFrequency& at) {
  const double shunt_reactance =
      geometry.section_impedance * std::tan(rod_theta(rod_length_in, at.wavelength_in));
  return rod_section_of(at.antenna_admittance, shunt_reactance);
}

Impedance model_input_of_section(Impedance rod_section, double capacitance_pf,
                                 const ModelFrequency& at) {
  return rod_section + Impedance(0.0, reactance_at(at.angular_frequency, capacitance_pf));
}

Impedance model_input(const LineGeometry& geometry, const BuiltMatch& built,
                      const ModelFrequency& at) {
  return model_input_of_section(model_rod_section(geometry, built.rod_length_in, at),
                                built.capacitance_pf, at);
}

}  // namespace gamma_match::tune
