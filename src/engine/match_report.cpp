// The ten values of a matched design's report, all from the refined point.

#include <gamma_match/engine/gamma_engine.h>

#include "precision.h"

namespace gamma_match::engine {

MatchReport build_match_report(const ScanOutcome& outcome, const WaveQuantities& wave,
                               const GammaSection& section) {
  const double lr = outcome.refined_length;
  const double theta = outcome.refined.theta;
  const double xg = outcome.refined.shunt_reactance;
  const double zin_im = outcome.refined.input_impedance.im;
  const double pi = wave.pi;
  const double f_hz = wave.f_hz;

  MatchReport report;
  // The series capacitor cancels the input reactance: C = 1 / (omega Xin),
  // in picofarads. Its sign follows Zin.im and f; Zin.im = 0 gives infinity.
  report.capacitor_pf = store(wide(PICOFARADS_PER_FARAD) / (pi * 2 * f_hz * zin_im));
  // Degrees from the stored theta, not from the length.
  report.length_deg = store(theta * 180 / pi);
  report.length_feet = store(lr / 12);
  report.length_inches = outcome.refined_length;
  report.length_cm = store(lr * wide(CM_PER_INCH));
  report.capacitor_reactance = -outcome.refined.input_impedance.im;
  report.shunt_reactance = outcome.refined.shunt_reactance;
  // L = Xg / omega, in microhenries; numerator and denominator stay in double.
  report.shunt_inductance_uh = store(xg * 1000000 / (pi * 2 * f_hz));
  report.step_up = section.step_up;
  report.stepped_up_impedance = section.stepped_up_impedance;
  return report;
}

}  // namespace gamma_match::engine
