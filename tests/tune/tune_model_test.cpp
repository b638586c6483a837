#include "gamma_match/tune/model/tune_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gamma_match::tune {
namespace {

// The engine's constants as single-precision values, written out.
constexpr double SPEED_OF_LIGHT = 299790016.0;
constexpr double PI = 3.1415927410125732;
constexpr double CM_PER_INCH = 2.5399999618530273;
constexpr double PF_PER_FARAD = 999999995904.0;

// The same line model by another road: the product-over-sum form of two
// impedances in parallel, and the capacitor as 1 / (j w C).
Impedance independent_input(double z0, double su, double l_in, double c_pf, double f_mhz,
                            Impedance antenna, Impedance* rod_section = nullptr) {
  const double lambda_in = SPEED_OF_LIGHT / (f_mhz * 1e6) / CM_PER_INCH * 100.0;
  const Impedance j(0.0, 1.0);
  const Impedance rod = j * z0 * std::tan(2.0 * PI * l_in / lambda_in);
  const Impedance zs = su * antenna;
  const Impedance parallel = zs * rod / (zs + rod);
  if (rod_section != nullptr) *rod_section = parallel;
  return parallel + PF_PER_FARAD / (j * 2.0 * PI * f_mhz * 1e6 * c_pf);
}

void expect_close(Impedance got, Impedance want, double relative) {
  const double scale = std::abs(want);
  EXPECT_NEAR(got.real(), want.real(), relative * scale) << got << " against " << want;
  EXPECT_NEAR(got.imag(), want.imag(), relative * scale) << got << " against " << want;
}

struct ModelCase {
  double f_mhz;
  double z0, su;
  double l_in, c_pf;
  Impedance antenna;
};

// Bands from 80 m to 6 m, short and long rods, capacitive and inductive
// antennas.
constexpr ModelCase MODEL_CASES[] = {
    {3.6, 420.0, 4.0, 120.0, 600.0, {18.0, -30.0}},
    {7.1, 339.018799, 5.18487883, 61.0, 320.0, {25.0, -10.0}},
    {14.2, 339.018799, 5.18487883, 31.674963, 158.22, {25.0, -10.0}},
    {14.35, 339.018799, 5.18487883, 31.674963, 158.22, {27.5, 4.0}},
    {21.3, 289.733734, 5.42083883, 20.0, 90.0, {12.0, 8.0}},
    {50.1, 157.925491, 4.0, 9.5, 40.0, {30.0, 0.0}},
};

TEST(ModelAgainstIndependentFormulas, InputImpedanceAcrossBands) {
  for (const ModelCase& c : MODEL_CASES) {
    SCOPED_TRACE(c.f_mhz);
    const ModelPoint p = evaluate_model({c.z0, c.su}, {c.l_in, c.c_pf}, c.f_mhz, c.antenna);
    Impedance rod_section;
    const Impedance want =
        independent_input(c.z0, c.su, c.l_in, c.c_pf, c.f_mhz, c.antenna, &rod_section);
    expect_close(p.rod_section, rod_section, 1e-12);
    expect_close(p.input, want, 1e-12);
    EXPECT_DOUBLE_EQ(p.stepped_up.real(), c.su * c.antenna.real());
    EXPECT_DOUBLE_EQ(p.rod_section.imag() + p.capacitor_reactance, p.input.imag());
  }
}

TEST(ModelAgainstIndependentFormulas, WavelengthAndCapacitor) {
  // The engine's wavelength at 14.2 MHz is the float nearest this value.
  EXPECT_EQ(static_cast<float>(wavelength_in(14.2)), 831.180054f);
  // 158.22 pF at 14.2 MHz is the worked design's -70.84 ohms.
  EXPECT_NEAR(capacitor_reactance(14.2, 158.22), -70.84, 0.005);
  EXPECT_DOUBLE_EQ(capacitor_reactance(28.4, 158.22), capacitor_reactance(14.2, 158.22) / 2);
}

// The worked design, from its hand-computed engine values: Z0, SU and the
// refined rod length. It is matched at its frequency.
TEST(ModelWorkedDesign, MatchedAtTheDesignFrequency) {
  const LineGeometry geometry{339.018799, 5.18487883};
  const ModelPoint rod_only = evaluate_model(geometry, {31.674963, 1e300}, 14.2, {25.0, -10.0});
  EXPECT_NEAR(rod_only.stepped_up.real(), 129.621964, 1e-5);
  EXPECT_NEAR(rod_only.stepped_up.imag(), -51.8487892, 1e-5);
  EXPECT_NEAR(rod_only.rod_section.real(), 50.0, 0.001);
  EXPECT_NEAR(rod_only.rod_section.imag(), 70.84, 0.005);
  EXPECT_NEAR(rod_only.shunt_reactance, 82.76, 0.005);

  const ModelPoint built = evaluate_model(geometry, {31.674963, 158.22}, 14.2, {25.0, -10.0});
  const Mismatch m = mismatch_against(built.input, 50.0);
  EXPECT_LT(m.swr, 1.005);  // prints as 1.00
  EXPECT_GT(m.return_loss_db, 40.0);
}

struct MismatchCase {
  Impedance input;
  double line;
  double magnitude, swr, return_loss_db;
};

constexpr double INF = std::numeric_limits<double>::infinity();

constexpr MismatchCase MISMATCH_CASES[] = {
    {{50.0, 0.0}, 50.0, 0.0, 1.0, INF},
    {{100.0, 0.0}, 50.0, 1.0 / 3, 2.0, 9.5424250943932485},
    {{25.0, 0.0}, 50.0, 1.0 / 3, 2.0, 9.5424250943932485},
    {{75.0, 0.0}, 50.0, 0.2, 1.5, 13.979400086720377},
    {{50.0, 50.0}, 50.0, 0.44721359549995793, 2.6180339887498949, 6.9897000433601875},
    {{0.0, 0.0}, 50.0, 1.0, INF, 0.0},                    // a short circuit
    {{0.0, 70.0}, 50.0, 1.0, INF, 0.0},                   // a pure reactance
    {{-10.0, 0.0}, 50.0, 1.5, INF, -3.5218251811136247},  // reflects more than it receives
};

TEST(MismatchTable, ReflectionSwrAndReturnLoss) {
  for (const MismatchCase& c : MISMATCH_CASES) {
    SCOPED_TRACE(testing::Message() << c.input);
    const Mismatch m = mismatch_against(c.input, c.line);
    EXPECT_NEAR(std::abs(m.reflection), c.magnitude, 1e-15);
    if (std::isinf(c.swr)) {
      EXPECT_EQ(m.swr, INF);
    } else {
      EXPECT_NEAR(m.swr, c.swr, 1e-14);
    }
    if (std::isinf(c.return_loss_db)) {
      EXPECT_EQ(m.return_loss_db, INF);
    } else {
      EXPECT_NEAR(m.return_loss_db, c.return_loss_db, 1e-13);
    }
  }
}

TEST(MismatchTable, UndefinedInputGivesUndefinedSwr) {
  const Mismatch m = mismatch_against({std::nan(""), 0.0}, 50.0);
  EXPECT_TRUE(std::isnan(m.swr));
}

// A rod of a quarter wave has an infinite reactance: it drops out and
// leaves the stepped-up antenna impedance with the capacitor.
TEST(ModelEdges, QuarterWaveRodDropsOut) {
  const double quarter_wave = wavelength_in(14.2) / 4;
  const ModelPoint p = evaluate_model({300.0, 4.0}, {quarter_wave, 100.0}, 14.2, {25.0, -10.0});
  // The single-precision pi puts theta a hair off pi/2: a rod reactance of
  // some 1e10 ohms, not infinity.
  EXPECT_NEAR(p.rod_section.real(), 100.0, 1e-4);
  EXPECT_NEAR(p.rod_section.imag(), -40.0, 1e-4);
}

}  // namespace
}  // namespace gamma_match::tune
