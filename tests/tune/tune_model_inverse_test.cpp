// The model run backwards: designs by the engine, their input impedance as
// built by the model, and back to the antenna impedance; then the readings
// that no antenna explains.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/model_inverse.h"
#include "tune/simulated_readings.h"

namespace gamma_match::tune {
namespace {

double relative_error(Impedance got, Impedance want) {
  return std::abs(got - want) / std::abs(want);
}

// Bands from 160 m to 2 m, resistive, capacitive and inductive elements,
// thin and thick rods, close and wide spacings.
const engine::DesignInputs DESIGNS[] = {
    {14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f},
    {14.2f, 25.0f, 0.0f, 50.0f, 0.5f, 0.25f, 2.0f},
    {1.85f, 12.0f, -35.0f, 50.0f, 2.0f, 0.75f, 8.0f},
    {3.6f, 18.0f, -30.0f, 50.0f, 1.5f, 0.5f, 6.0f},
    {7.1f, 30.0f, 12.0f, 50.0f, 1.0f, 0.375f, 4.0f},
    {21.3f, 12.0f, 8.0f, 75.0f, 0.75f, 0.25f, 2.5f},
    {28.5f, 20.0f, -25.0f, 50.0f, 0.5f, 0.375f, 4.0f},
    {50.1f, 30.0f, 0.0f, 50.0f, 0.5f, 0.5f, 1.0f},
    {146.0f, 28.0f, -5.0f, 50.0f, 0.375f, 0.1875f, 1.0f},
};

// Each design built as designed and built off (a rod 5 % long with a
// capacitor 20 % small, a rod 8 % short with a capacitor 30 % large), read
// at its frequency and 3 % either side, round trips to 1e-9.
TEST(ModelInverseRoundTrip, AntennaImpedanceBackFromTheInputImpedance) {
  struct Build {
    double rod_factor, capacitor_factor;
  };
  constexpr Build BUILDS[] = {{1.0, 1.0}, {1.05, 0.8}, {0.92, 1.3}};
  for (const engine::DesignInputs& inputs : DESIGNS) {
    SCOPED_TRACE(testing::Message() << inputs.frequency_mhz << " MHz, " << inputs.feed_resistance
                                    << " " << inputs.feed_reactance << "j");
    const EngineDesign design = run_engine_design(inputs);
    ASSERT_TRUE(design.matched());
    const LineGeometry geometry = geometry_of(design);
    const Impedance antenna(inputs.feed_resistance, inputs.feed_reactance);
    for (const Build& b : BUILDS) {
      const BuiltMatch designed = designed_match(design);
      const BuiltMatch built{designed.rod_length_in * b.rod_factor,
                             designed.capacitance_pf * b.capacitor_factor};
      for (const double shift : {0.97, 1.0, 1.03}) {
        const double f = inputs.frequency_mhz * shift;
        const ModelPoint forward = evaluate_model(geometry, built, f, antenna);
        const AntennaInference back = infer_antenna(geometry, built, f, forward.input);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_LT(relative_error(back.antenna, antenna), 1e-9)
            << "rod x" << b.rod_factor << ", capacitor x" << b.capacitor_factor << ", at " << f;
        EXPECT_LT(relative_error(back.rod_section, forward.rod_section), 1e-12);
      }
    }
  }
}

// A rod of a quarter wave drops out, and a rod past it (a negative shunt
// reactance) is run backwards as well.
TEST(ModelInverseRoundTrip, RodsAtAndPastAQuarterWave) {
  const LineGeometry geometry{339.018799, 5.18487883};
  const Impedance antenna(25.0, -10.0);
  for (const double fraction : {0.25, 0.3, 0.45}) {
    const BuiltMatch built{wavelength_in(14.2) * fraction, 158.22};
    const ModelPoint forward = evaluate_model(geometry, built, 14.2, antenna);
    const AntennaInference back = infer_antenna(geometry, built, 14.2, forward.input);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_LT(relative_error(back.antenna, antenna), 1e-9) << fraction;
  }
}

struct RefusedCase {
  const char* what;
  LineGeometry geometry;
  BuiltMatch built;
  double frequency_mhz;
  Impedance measured;
  const char* error;
};

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr LineGeometry WORKED{339.018799, 5.18487883};
constexpr BuiltMatch AS_DESIGNED{31.674963, 158.22};

const RefusedCase REFUSED[] = {
    {"negative resistance",
     WORKED,
     AS_DESIGNED,
     14.2,
     {-3.5, 12.0},
     "the reading -3.50 +12.00j ohms would need a negative antenna resistance"},
    {"no resistance",
     WORKED,
     AS_DESIGNED,
     14.2,
     {0.0, -70.84},
     "the reading 0.00 -70.84j ohms has no resistance: no antenna explains it"},
    {"negative zero",
     WORKED,
     AS_DESIGNED,
     14.2,
     {-0.0, 5.0},
     "the reading 0.00 +5.00j ohms has no resistance: no antenna explains it"},
    {"NaN", WORKED, AS_DESIGNED, 14.2, {NaN, 0.0}, "the reading is not a finite impedance"},
    {"infinite", WORKED, AS_DESIGNED, 14.2, {50.0, INF}, "the reading is not a finite impedance"},
    {"overflow",
     WORKED,
     AS_DESIGNED,
     14.2,
     {1e-300, 1e300},
     "the reading 0.00 +1e+300j ohms gives no finite antenna impedance with a resistance"},
    {"no rod", WORKED, {0.0, 158.22}, 14.2, {50.0, 0.0}, "the rod length as built must be above 0"},
    {"no capacitor",
     WORKED,
     {31.67, 0.0},
     14.2,
     {50.0, 0.0},
     "the capacitor as built must be above 0 pF"},
    {"undefined capacitor",
     WORKED,
     {31.67, NaN},
     14.2,
     {50.0, 0.0},
     "the capacitor as built must be above 0 pF"},
    {"no frequency", WORKED, AS_DESIGNED, 0.0, {50.0, 0.0}, "the frequency must be above 0 MHz"},
    {"shorted section",
     {0.0, 5.18487883},
     AS_DESIGNED,
     14.2,
     {50.0, 0.0},
     "the gamma section's line model is degenerate (Z0 0 ohms, step-up 5.18487883)"},
    {"infinite step-up",
     {339.018799, INF},
     AS_DESIGNED,
     14.2,
     {50.0, 0.0},
     "the gamma section's line model is degenerate (Z0 339.018799 ohms, step-up inf)"},
};

TEST(ModelInverseRefused, ReadingsNoAntennaExplainsAndSingularBuilds) {
  for (const RefusedCase& c : REFUSED) {
    SCOPED_TRACE(c.what);
    const AntennaInference back = infer_antenna(c.geometry, c.built, c.frequency_mhz, c.measured);
    EXPECT_EQ(back.error, c.error);
  }
}

// A file of readings: every point run backwards, or the first one that no
// antenna explains named by its frequency.
TEST(ModelInverseTable, EveryReadingOrTheFirstRefused) {
  const AntennaTable antenna({{13.9, {20.0, -20.0}}, {14.2, {25.0, -10.0}}, {14.5, {30.0, 5.0}}});
  std::vector<AntennaPoint> readings = simulated_readings(WORKED, AS_DESIGNED, antenna).points();
  const InferredAntenna inferred = infer_antenna_table(WORKED, AS_DESIGNED, AntennaTable(readings));
  ASSERT_TRUE(inferred.ok()) << inferred.error;
  ASSERT_EQ(inferred.antenna.points().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(inferred.antenna.points()[i].frequency_mhz, antenna.points()[i].frequency_mhz);
    EXPECT_LT(relative_error(inferred.antenna.points()[i].impedance, antenna.points()[i].impedance),
              1e-9);
  }

  readings[1].impedance = {-1.0, 3.0};
  readings[2].impedance = {0.0, 3.0};
  const InferredAntenna refused = infer_antenna_table(WORKED, AS_DESIGNED, AntennaTable(readings));
  EXPECT_EQ(refused.error,
            "at 14.2 MHz: the reading -1.00 +3.00j ohms would need a negative antenna resistance");
}

}  // namespace
}  // namespace gamma_match::tune
