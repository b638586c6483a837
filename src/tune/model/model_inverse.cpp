#include "gamma_match/tune/model/model_inverse.h"

#include <cmath>

#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

bool finite_positive(double value) {
  return std::isfinite(value) && value > 0.0;
}

// A reading as the report shows one, to the hundredth of an ohm ("2.00
// +300.00j ohms"), whether typed or carried back through a feed line; a
// part beyond any antenna's in the shortest form that gives it.
std::string reading_text(Impedance z) {
  const auto part = [](double value) {
    return std::fabs(value) < 1e9 ? fixed_cell(value, 2) : shortest(value);
  };
  const std::string x = part(z.imag());
  return part(z.real()) + ' ' + (x.starts_with('-') || x == "nan" ? "" : "+") + x + "j ohms";
}

// Why the build cannot be run backwards, or empty when it can.
std::string build_fault(const LineGeometry& geometry, const BuiltMatch& built,
                        double frequency_mhz) {
  if (!finite_positive(frequency_mhz)) return "the frequency must be above 0 MHz";
  if (!finite_positive(built.rod_length_in)) return "the rod length as built must be above 0";
  if (!finite_positive(built.capacitance_pf)) return "the capacitor as built must be above 0 pF";
  if (!finite_positive(geometry.section_impedance) || !finite_positive(geometry.step_up)) {
    return "the gamma section's line model is degenerate (Z0 " +
           shortest(geometry.section_impedance) + " ohms, step-up " + shortest(geometry.step_up) +
           ")";
  }
  return {};
}

}  // namespace

AntennaInference infer_antenna(const LineGeometry& geometry, const BuiltMatch& built,
                               double frequency_mhz, Impedance measured) {
  AntennaInference inference;
  inference.error = build_fault(geometry, built, frequency_mhz);
  if (!inference.ok()) return inference;
  if (!std::isfinite(measured.real()) || !std::isfinite(measured.imag())) {
    inference.error = "the reading is not a finite impedance";
    return inference;
  }
  const std::string reading = "the reading " + reading_text(measured);
  if (measured.real() < 0.0) {
    inference.error = reading + " would need a negative antenna resistance";
    return inference;
  }
  if (measured.real() == 0.0) {
    inference.error = reading + " has no resistance: no antenna explains it";
    return inference;
  }

  // The forward model's own steps, undone in reverse order and written as
  // it writes them, so that a round trip returns the antenna impedance to
  // within a few units in the last place. A rod of infinite reactance (a
  // quarter wave) has no admittance and drops out here as there.
  const ModelPoint rod_only = evaluate_model(geometry, built, frequency_mhz, Impedance(1.0, 0.0));
  inference.rod_section = measured - Impedance(0.0, rod_only.capacitor_reactance);
  const Impedance rod_admittance(0.0, -1.0 / rod_only.shunt_reactance);
  const Impedance antenna_admittance = 1.0 / inference.rod_section - rod_admittance;
  inference.antenna = 1.0 / antenna_admittance / geometry.step_up;

  // A positive reading's resistance survives the lossless network, but a
  // reading near the limits of a double can overflow or vanish on the way.
  if (!std::isfinite(inference.antenna.real()) || !std::isfinite(inference.antenna.imag()) ||
      !(inference.antenna.real() > 0.0)) {
    inference.error = reading + " gives no finite antenna impedance with a resistance";
  }
  return inference;
}

InferredAntenna infer_antenna_table(const LineGeometry& geometry, const BuiltMatch& built,
                                    const AntennaTable& readings) {
  InferredAntenna inferred;
  std::vector<AntennaPoint> points;
  points.reserve(readings.points().size());
  for (const AntennaPoint& reading : readings.points()) {
    const AntennaInference one =
        infer_antenna(geometry, built, reading.frequency_mhz, reading.impedance);
    if (!one.ok()) {
      inferred.error = "at " + shortest(reading.frequency_mhz) + " MHz: " + one.error;
      return inferred;
    }
    points.push_back({reading.frequency_mhz, one.antenna});
  }
  inferred.antenna = AntennaTable(std::move(points));
  return inferred;
}

}  // namespace gamma_match::tune
