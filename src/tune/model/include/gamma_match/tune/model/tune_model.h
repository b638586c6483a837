// The gamma match as built, evaluated in double precision at any frequency.
//
// The rod and the element form a two-wire line shorted at the strap; its
// reactance j * Z0 * tan(theta) lies in parallel with the stepped-up antenna
// impedance, and the series capacitor adds -1 / (2 pi f C). Z0 and the
// step-up ratio depend on the geometry only, so one LineGeometry serves the
// whole band; the antenna impedance is given per frequency.
//
// Nothing here writes, throws or checks: a rod of a quarter wave, a zero
// capacitor or a zero line impedance give infinities and NaN, which the
// callers print as they come.
#pragma once

#include <complex>

namespace gamma_match::tune {

using Impedance = std::complex<double>;

// The frequency-independent line model of the gamma section.
struct LineGeometry {
  double section_impedance = 0.0;  // Z0 of rod and element as a two-wire line, ohms
  double step_up = 0.0;            // SU, by which the antenna impedance is multiplied
};

// What is built: the rod length up to the strap and the series capacitor.
struct BuiltMatch {
  double rod_length_in = 0.0;
  double capacitance_pf = 0.0;
};

// The gamma match at one frequency.
struct ModelPoint {
  double frequency_mhz = 0.0;
  double wavelength_in = 0.0;
  double theta = 0.0;                // electrical length of the rod, radians
  double shunt_reactance = 0.0;      // Z0 * tan(theta), ohms
  Impedance stepped_up;              // antenna impedance times SU
  Impedance rod_section;             // stepped_up in parallel with j * shunt_reactance
  double capacitor_reactance = 0.0;  // -1 / (2 pi f C), ohms
  Impedance input;                   // rod_section + j * capacitor_reactance
};

// The free-space wavelength in inches at f MHz.
double wavelength_in(double frequency_mhz);

// The reactance of a capacitor of C pF at f MHz (negative for positive C).
double capacitor_reactance(double frequency_mhz, double capacitance_pf);

// The gamma match built as `built` at f MHz, where the antenna's feed-point
// impedance is `antenna`.
ModelPoint evaluate_model(const LineGeometry& geometry, const BuiltMatch& built,
                          double frequency_mhz, Impedance antenna);

// How well an input impedance matches a line of real impedance Zf.
struct Mismatch {
  std::complex<double> reflection;  // (Zin - Zf) / (Zin + Zf)
  double swr = 0.0;                 // (1 + |G|) / (1 - |G|); infinite once |G| reaches 1
  double return_loss_db = 0.0;      // -20 log10 |G|; infinite for a perfect match
};

Mismatch mismatch_against(Impedance input, double line_impedance);

// The SWR of mismatch_against alone, without the return loss.
double swr_against(Impedance input, double line_impedance);

// What the model needs at one frequency that no build changes: for many
// builds on the same antenna at the same frequencies (a band's worst case).
struct ModelFrequency {
  double frequency_mhz = 0.0;
  double wavelength_in = 0.0;
  double angular_frequency = 0.0;  // 2 pi f, radians per second
  Impedance antenna_admittance;    // 1 / (antenna * SU)
};

ModelFrequency model_frequency(const LineGeometry& geometry, double frequency_mhz,
                               Impedance antenna);

// The input impedance of evaluate_model at that frequency, the same bits.
Impedance model_input(const LineGeometry& geometry, const BuiltMatch& built,
                      const ModelFrequency& at);

// model_input in two steps, for many capacitors on one rod: the rod
// section (the stepped-up antenna beside the rod), then the capacitor.
Impedance model_rod_section(const LineGeometry& geometry, double rod_length_in,
                            const ModelFrequency& at);
Impedance model_input_of_section(Impedance rod_section, double capacitance_pf,
                                 const ModelFrequency& at);

}  // namespace gamma_match::tune
