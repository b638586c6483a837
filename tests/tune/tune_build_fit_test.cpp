// The spacing fitted to readings at several builds of one antenna.
#include <gtest/gtest.h>

#include <vector>

#include "gamma_match/tune/model/build_fit.h"
#include "tune/simulated_readings.h"
#include "tune/worked_design.h"

namespace gamma_match::tune {
namespace {

// A dipole near 14.2 MHz, every 10 kHz from 13.9 to 14.5 MHz.
AntennaTable dipole() {
  std::vector<AntennaPoint> points;
  for (int i = 0; i <= 60; ++i) {
    const double f = 13.9 + 0.01 * i;
    points.push_back(
        {f, Impedance(25.0 * (f / 14.2) * (f / 14.2), -10.0 + 600.0 * (f - 14.2) / 14.2)});
  }
  return AntennaTable(std::move(points));
}

std::vector<BuildReadings> readings_at(double true_spacing, const std::vector<BuiltMatch>& builds) {
  const LineGeometry truth = geometry_at_spacing(worked_inputs(3.0), true_spacing);
  std::vector<BuildReadings> readings;
  for (const BuiltMatch& b : builds)
    readings.push_back({b, simulated_readings(truth, b, dipole())});
  return readings;
}

const std::vector<BuiltMatch> THREE_BUILDS = {{24.0, 100.0}, {30.47, 159.26}, {36.0, 200.0}};

// The true spacing 10 % off the typed one, from either side, is found to
// 1 % by two builds or three; the residual is what rounding leaves.
TEST(BuildFit, FindsTheTrueSpacing) {
  for (const double truth : {3.3, 2.7}) {
    for (const std::size_t count : {std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(testing::Message() << truth << " from " << count << " builds");
      const std::vector<BuiltMatch> builds(THREE_BUILDS.begin(), THREE_BUILDS.begin() + count);
      const SpacingFit fit = fit_spacing(worked_inputs(3.0), readings_at(truth, builds));
      EXPECT_EQ(fit.builds, count);
      EXPECT_TRUE(fit.used);
      EXPECT_NEAR(fit.fitted_spacing, truth, 0.01 * truth);
      EXPECT_GT(fit.typed_disagreement_ohm, 0.2);
      EXPECT_LT(fit.residual_ohm, 0.001);
    }
  }
}

// Builds that agree with the typed spacing, or one build swept twice, teach
// nothing: the typed spacing stays.
TEST(BuildFit, AgreeingOrRepeatedBuildsKeepTheTypedSpacing) {
  const SpacingFit agreeing = fit_spacing(worked_inputs(3.0), readings_at(3.0, THREE_BUILDS));
  EXPECT_EQ(agreeing.builds, 3U);
  EXPECT_FALSE(agreeing.used);
  EXPECT_EQ(agreeing.fitted_spacing, 3.0);
  EXPECT_LT(agreeing.typed_disagreement_ohm, 0.01);

  const SpacingFit repeated =
      fit_spacing(worked_inputs(3.0), readings_at(3.3, {THREE_BUILDS[0], THREE_BUILDS[0]}));
  EXPECT_EQ(repeated.builds, 1U);
  EXPECT_FALSE(repeated.used);
  EXPECT_EQ(repeated.fitted_spacing, 3.0);
}

// Readings whose scatter (here 0.5 ohm either way, the same at every
// build) hides the builds' disagreement keep the typed spacing.
TEST(BuildFit, ScatterHidesTheDisagreement) {
  std::vector<BuildReadings> readings = readings_at(3.3, THREE_BUILDS);
  unsigned state = 12345;
  const auto noise = [&state] {
    state = state * 1103515245U + 12345U;
    return static_cast<double>((state >> 16) % 1001) / 1000.0 - 0.5;
  };
  for (BuildReadings& b : readings) {
    std::vector<AntennaPoint> points = b.readings.points();
    for (AntennaPoint& p : points) p.impedance += Impedance(noise(), noise());
    b.readings = AntennaTable(std::move(points));
  }
  const SpacingFit fit = fit_spacing(worked_inputs(3.0), readings);
  EXPECT_FALSE(fit.used) << fit.fitted_spacing << ' ' << fit.typed_disagreement_ohm;
  EXPECT_EQ(fit.fitted_spacing, 3.0);
}

}  // namespace
}  // namespace gamma_match::tune
