// The omega match: its input impedance against a second route through the
// public formulas, the two capacitors that match, the rods that take no
// omega, the shortest rod, the capacitors' duty, and a reading run back.
#include "gamma_match/tune/model/omega_match.h"

#include <gamma_match/engine/gamma_engine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/model_inverse.h"

namespace gamma_match::tune {
namespace {

constexpr double PI = std::numbers::pi;

// The omega's input impedance written out from the textbook formulas, with
// no call into the model: the rod and element a shorted two-wire line of
// Z0 (j Z0 tan(beta l)) across the stepped-up antenna, the product over the
// sum; the series capacitor's -j / (w Cs) added; the shunt capacitor's
// -j / (w Cp) in parallel with that, again as product over sum. The
// constants are the engine's, as the model takes them, so that the two
// routes differ by their arithmetic alone.
Impedance second_route(const LineGeometry& g, const OmegaBuild& b, double f_mhz, Impedance za) {
  const double pi = engine::PI_SINGLE;
  const double wavelength_m = double{engine::SPEED_OF_LIGHT} / (f_mhz * 1e6);
  const double rod_m = b.rod_length_in * double{engine::CM_PER_INCH} / 100.0;
  const double beta_l = 2.0 * pi * rod_m / wavelength_m;
  const double w = 2.0 * pi * f_mhz * 1e6;
  const double farads_per_pf = 1.0 / double{engine::PICOFARADS_PER_FARAD};
  const Impedance rod(0.0, g.section_impedance * std::tan(beta_l));
  const Impedance stepped = g.step_up * za;
  const Impedance section = stepped * rod / (stepped + rod);
  const Impedance series = section + Impedance(0.0, -1.0 / (w * b.series_pf * farads_per_pf));
  const Impedance shunt(0.0, -1.0 / (w * b.shunt_pf * farads_per_pf));
  return series * shunt / (series + shunt);
}

// Designs from 160 m to 6 m; the omega's rod a fraction of the gamma's.
struct Case {
  engine::DesignInputs inputs;
  double rod_fraction;
};

const Case CASES[] = {
    {{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f}, 0.76},
    {{14.2f, 12.0f, 0.0f, 50.0f, 1.0f, 0.5f, 4.0f}, 0.8},
    {{1.85f, 12.0f, -35.0f, 50.0f, 2.0f, 0.75f, 8.0f}, 0.85},
    {{7.1f, 30.0f, 12.0f, 50.0f, 1.0f, 0.375f, 4.0f}, 0.7},
    {{21.3f, 12.0f, 8.0f, 75.0f, 0.75f, 0.25f, 2.5f}, 0.9},
    {{28.5f, 20.0f, -25.0f, 50.0f, 0.5f, 0.375f, 4.0f}, 0.8},
    {{50.1f, 30.0f, 0.0f, 50.0f, 0.5f, 0.5f, 1.0f}, 0.75},
};

Impedance antenna_of(const engine::DesignInputs& in) {
  return {in.feed_resistance, in.feed_reactance};
}

// The designed capacitors, put into the second route, match the line: the
// omega's own model and the textbook's agree, and both give 50 + j0.
TEST(OmegaModel, DesignedCapacitorsMatchByTheSecondRoute) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.inputs.frequency_mhz);
    const EngineDesign design = run_engine_design(c.inputs);
    ASSERT_TRUE(design.matched());
    const LineGeometry g = geometry_of(design);
    const double rod = c.rod_fraction * designed_match(design).rod_length_in;
    const double f = c.inputs.frequency_mhz;
    const double zf = c.inputs.line_impedance;
    const OmegaCapacitors caps = omega_capacitors(g, rod, f, antenna_of(c.inputs), zf);
    ASSERT_EQ(caps.fit, OmegaFit::Fits);
    EXPECT_GT(caps.series_pf, 0.0);
    EXPECT_GT(caps.shunt_pf, 0.0);
    const OmegaBuild build{rod, caps.series_pf, caps.shunt_pf};
    const Impedance by_hand = second_route(g, build, f, antenna_of(c.inputs));
    EXPECT_NEAR(by_hand.real(), zf, 1e-9 * zf);
    EXPECT_NEAR(by_hand.imag(), 0.0, 1e-9 * zf);
    const Impedance model = evaluate_omega(g, build, f, antenna_of(c.inputs)).input;
    EXPECT_NEAR(model.real(), zf, 1e-9 * zf);
    EXPECT_NEAR(model.imag(), 0.0, 1e-9 * zf);
  }
}

// Off the design too, the model's input impedance is the second route's:
// each capacitor and the rod off by a different amount, and the antenna
// at another frequency.
TEST(OmegaModel, InputImpedanceAgreesWithTheSecondRouteOffDesign) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.inputs.frequency_mhz);
    const EngineDesign design = run_engine_design(c.inputs);
    const LineGeometry g = geometry_of(design);
    const double rod = c.rod_fraction * designed_match(design).rod_length_in;
    const double f = c.inputs.frequency_mhz;
    const OmegaCapacitors caps =
        omega_capacitors(g, rod, f, antenna_of(c.inputs), c.inputs.line_impedance);
    for (const double scale : {0.7, 1.0, 1.3}) {
      const OmegaBuild build{rod * (2.0 - scale) * 0.9, caps.series_pf * scale,
                             caps.shunt_pf / scale};
      const double f_off = f * (0.97 + 0.02 * scale);
      const Impedance za = antenna_of(c.inputs) * Impedance(scale, 0.3 * scale);
      const Impedance want = second_route(g, build, f_off, za);
      const Impedance got = evaluate_omega(g, build, f_off, za).input;
      EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-9) << scale;
    }
  }
}

// A rod whose section alone reaches the line's resistance takes no omega;
// the gamma's own rod sits on that edge, and a rod well short of the
// series capacitor's need is refused too.
TEST(OmegaModel, RodsThatTakeNoOmega) {
  const engine::DesignInputs in{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
  const EngineDesign design = run_engine_design(in);
  const LineGeometry g = geometry_of(design);
  const double gamma_rod = designed_match(design).rod_length_in;
  const auto fit_at = [&](double rod, Impedance za) {
    return omega_capacitors(g, rod, 14.2, za, 50.0).fit;
  };
  EXPECT_EQ(fit_at(gamma_rod * 1.01, antenna_of(in)), OmegaFit::RodTooLong);
  EXPECT_EQ(fit_at(gamma_rod * 0.99, antenna_of(in)), OmegaFit::Fits);
  EXPECT_EQ(fit_at(wavelength_in(14.2) / 4.0 * 1.01, antenna_of(in)), OmegaFit::RodTooLong);
  // A resistive 3-ohm antenna: its section on a 24-inch rod is not
  // inductive enough for a series capacitor to finish the match.
  EXPECT_EQ(fit_at(24.0, {3.0, 0.0}), OmegaFit::RodTooShort);
  EXPECT_EQ(fit_at(0.0, antenna_of(in)), OmegaFit::Degenerate);
}

// The shortest rod: one capacitor is at the limit there, a rod a little
// shorter breaks the limit, and a lower limit asks for a longer rod.
TEST(OmegaModel, ShortestRodPutsACapacitorAtTheLimit) {
  const engine::DesignInputs in{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
  const LineGeometry g = geometry_of(run_engine_design(in));
  double previous = 0.0;
  for (const double limit : {1000.0, 500.0, 300.0}) {
    SCOPED_TRACE(limit);
    const ShortestOmega s = shortest_omega_rod(g, 14.2, antenna_of(in), 50.0, limit);
    ASSERT_TRUE(s.found);
    EXPECT_NEAR(std::max(s.capacitors.series_pf, s.capacitors.shunt_pf), limit, 1e-3 * limit);
    const OmegaCapacitors shorter =
        omega_capacitors(g, s.rod_length_in - 0.01, 14.2, antenna_of(in), 50.0);
    EXPECT_GT(std::max(shorter.series_pf, shorter.shunt_pf), limit);
    EXPECT_GT(s.rod_length_in, previous);
    previous = s.rod_length_in;
  }
}

// The duty: the power into the input is the power into the gamma section
// (the capacitors are lossless), and the shunt capacitor carries the
// input voltage.
TEST(OmegaModel, CapacitorDutyConservesThePower) {
  const engine::DesignInputs in{14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
  const LineGeometry g = geometry_of(run_engine_design(in));
  const OmegaBuild build{24.0, 300.0, 200.0};  // not matched
  const OmegaPoint p = evaluate_omega(g, build, 14.2, antenna_of(in));
  const OmegaDuty duty = omega_duty(p, 1500.0);
  const double series_power = duty.series.current_a * duty.series.current_a * p.gamma.input.real();
  EXPECT_NEAR(series_power, 1500.0, 1e-9 * 1500.0);
  EXPECT_NEAR(duty.shunt.current_a, duty.shunt.voltage_v * 2e-12 * PI * 14.2e6 * 200.0,
              1e-6 * duty.shunt.current_a);
  EXPECT_NEAR(duty.series.voltage_peak_v, std::sqrt(2.0) * duty.series.voltage_v, 1e-9);
}

// A reading at the omega's input, less the shunt capacitor, run back
// through the gamma's inverse, gives the antenna back.
TEST(OmegaModel, ReadingRunsBackToTheAntenna) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.inputs.frequency_mhz);
    const LineGeometry g = geometry_of(run_engine_design(c.inputs));
    const double f = c.inputs.frequency_mhz;
    const Impedance za = antenna_of(c.inputs) * Impedance(1.2, -0.1);
    const OmegaBuild build{20.0 / f * 14.2, 150.0 * 14.2 / f, 120.0 * 14.2 / f};
    const Impedance reading = evaluate_omega(g, build, f, za).input;
    const AntennaInference back =
        infer_antenna(g, {build.rod_length_in, build.series_pf}, f,
                      reading_without_shunt(reading, f, 120.0 * 14.2 / f));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_LT(std::abs(back.antenna - za) / std::abs(za), 1e-9);
  }
}

}  // namespace
}  // namespace gamma_match::tune
