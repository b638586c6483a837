// gamma_tune --measured-file with --build-readings: readings of two builds
// of one antenna whose rod's true spacing is 10 % wider than the one typed
// teach the model its spacing, and the correction comes from the fitted
// model, as the loop's does.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gamma_match/tune/model/build_fit.h"
#include "support/scratch_dir.h"
#include "tune/simulated_readings.h"
#include "tune/tune_program.h"
#include "tune/worked_design.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

constexpr double TRUE_SPACING = 3.3;

class BuildReadingsTest : public gamma_match::testing::ScratchDir {
 protected:
  // The readings at the build of the worked antenna (the simulated
  // analyzer's dipole) with the rod at the true spacing, as a CSV file.
  std::string readings_file(const std::string& name, const BuiltMatch& build) {
    std::vector<AntennaPoint> antenna;
    for (int i = 0; i <= 60; ++i) {
      const double f = 13.9 + 0.01 * i;
      antenna.push_back(
          {f, Impedance(25.0 * (f / 14.2) * (f / 14.2), -10.0 + 600.0 * (f - 14.2) / 14.2)});
    }
    const AntennaTable readings =
        simulated_readings(geometry_at_spacing(worked_inputs(3.0), TRUE_SPACING), build,
                           AntennaTable(std::move(antenna)));
    std::string text = "MHz,R,X\n";
    for (const AntennaPoint& p : readings.points()) {
      char line[96];
      std::snprintf(line, sizeof line, "%.2f,%.9f,%.9f\n", p.frequency_mhz, p.impedance.real(),
                    p.impedance.imag());
      text += line;
    }
    return file(name, text);
  }

  std::vector<std::string> at_spacing(const std::string& spacing) {
    return replaced(WORKED_GEOMETRY, "--spacing", spacing);
  }
};

TEST_F(BuildReadingsTest, TheBuildsTeachTheModelItsSpacing) {
  const std::string first = readings_file("first.csv", {24.0, 100.0});
  const std::string now = readings_file("now.csv", {30.47, 159.26});
  const std::vector<std::string> this_build = {"--rod-length", "30.47",           "--capacitance",
                                               "159.26",       "--measured-file", now,
                                               "--sweep",      "14:14.4:0.1"};
  const auto correction = [&](const std::vector<std::string>& args) {
    const ProgramResult run = run_tune(joined(args, {"--json"}));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return nlohmann::json::parse(run.out)["correction"];
  };
  const nlohmann::json truth = correction(joined(at_spacing("3.3"), this_build));
  const nlohmann::json typed = correction(joined(at_spacing("3"), this_build));
  const nlohmann::json fitted = correction(
      joined(at_spacing("3"), joined(this_build, {"--build-readings", "24", "100", first})));
  EXPECT_TRUE(typed["spacing_fit"].is_null());
  const nlohmann::json& fit = fitted["spacing_fit"];
  EXPECT_EQ(fit["builds"], 2);
  EXPECT_EQ(fit["used"], true);
  EXPECT_EQ(fit["typed_spacing"], 3.0);
  EXPECT_NEAR(fit["fitted_spacing"].get<double>(), TRUE_SPACING, 0.01 * TRUE_SPACING);
  EXPECT_LT(fit["residual_ohm"].get<double>(), 0.5 * fit["typed_disagreement_ohm"].get<double>());
  // The move comes from the fitted model: nearly the true one, where the
  // typed spacing's rod is well off it (the capacitor the match needs
  // hardly depends on the spacing).
  for (const char* member : {"rod_length_in", "capacitance_pf"}) {
    SCOPED_TRACE(member);
    const double want = truth[member].get<double>();
    EXPECT_NEAR(fitted[member].get<double>(), want, 0.003 * want);
  }
  const double rod = truth["rod_length_in"].get<double>();
  EXPECT_GT(std::abs(typed["rod_length_in"].get<double>() - rod),
            5.0 * std::abs(fitted["rod_length_in"].get<double>() - rod));

  // The text report tells the fit in the correction, as the loop does.
  const ProgramResult text = run_tune(
      joined(at_spacing("3"), joined(this_build, {"--build-readings", "24", "100", first})));
  ASSERT_EQ(text.exit_status, 0) << text.err;
  const std::size_t model = text.out.find("  Model: spacing 3.");
  ASSERT_NE(model, std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" in fitted to 2 builds (3 in typed), residual ", model),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.rfind("Correction for the readings in " + now, model),
            text.out.rfind("Correction", model))
      << text.out;
}

TEST_F(BuildReadingsTest, RefusedWithoutReadingsOfThisBuildOrWithABadBuild) {
  const std::string first = readings_file("first.csv", {24.0, 100.0});
  expect_refused(joined(WORKED, {"--rod-length", "30.47", "--capacitance", "159.26", "--measured",
                                 "55.94,-3.24", "--build-readings", "24", "100", first}),
                 2,
                 "gamma_tune: readings of other builds teach the model of a gamma match: they go "
                 "with the readings of this build (--measured-file or --measured-analyzer, with "
                 "--rod-length and --capacitance)");
  const std::string now = readings_file("now.csv", {30.47, 159.26});
  const std::vector<std::string> this_build = {"--rod-length", "30.47",           "--capacitance",
                                               "159.26",       "--measured-file", now};
  expect_refused(
      joined(WORKED_GEOMETRY, joined(this_build, {"--build-readings", "24", "-1", first})), 2,
      "gamma_tune: --build-readings 24 -1 " + first +
          ": the rod length (inches) and the capacitor (pF) of that build are numbers "
          "above 0");
  expect_refused(joined(WORKED_GEOMETRY,
                        {"--rod-length", "30.47", "--capacitance", "159.26", "--measured-analyzer",
                         "/dev/ttyACM0", "--watch", "--build-readings", "24", "100", first}),
                 2,
                 "gamma_tune: --build-readings does not go with --watch: the loop's own builds "
                 "teach the model");
  expect_refused(
      joined(WORKED_GEOMETRY, joined(this_build, {"--build-readings", "24", "100", path("none")})),
      2, "gamma_tune: cannot read " + path("none") + ": No such file or directory");
}

}  // namespace
}  // namespace gamma_match::tune
