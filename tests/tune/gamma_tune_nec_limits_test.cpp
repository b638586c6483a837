// gamma_tune with NEC-2 where its thin-wire model is near its limits: VHF
// arrays whose segments are a few radii of wires of several radii, where
// NEC-2's extended kernel can fail; the real program and the real nec2c.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "support/program.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

const std::string NEC_FIXTURES = std::string(TUNE_FIXTURES) + "/nec";

// The 4-element 144.1 MHz Yagi of the one measured build: 12 mm driver and
// rod at 38 mm, the parasitic elements 6 mm.
const std::vector<std::string> YAGI_144 = {"--unit",
                                           "mm",
                                           "--frequency",
                                           "144.1",
                                           "--line",
                                           "50",
                                           "--element-diameter",
                                           "12",
                                           "--rod-diameter",
                                           "12",
                                           "--spacing",
                                           "38",
                                           "--nec-base",
                                           NEC_FIXTURES + "/yagi144.nec",
                                           "--driven-tag",
                                           "2"};

// A 3-element 146 MHz array of a 10 mm driver and 4 mm parasitic elements,
// the driver 27.8 +j17.5 ohms in NEC-2, with a 6 mm rod at 30 mm: the
// model's rod lies 60 % from NEC-2's answer and the extended kernel fails.
const std::vector<std::string> YAGI_146 = {"--unit",
                                           "mm",
                                           "--frequency",
                                           "146",
                                           "--line",
                                           "50",
                                           "--element-diameter",
                                           "10",
                                           "--rod-diameter",
                                           "6",
                                           "--spacing",
                                           "30",
                                           "--nec-base",
                                           NEC_FIXTURES + "/yagi146.nec",
                                           "--driven-tag",
                                           "2"};

nlohmann::json json_of(const std::vector<std::string>& args, ProgramResult& result) {
  result = run_tune(joined(args, {"--json"}));
  return nlohmann::json::parse(result.out, nullptr, false);
}

// What makes a solution none, at the edges of each test.
TEST(NecLimits, AnUnsoundSolutionIsNamedWithoutItsFigure) {
  struct Case {
    const char* name;
    std::complex<double> input;
    double agt;
    bool agt_asked;
    const char* fault;
  };
  const Case cases[] = {
      {"sound", {50.0, 10.0}, 1.0, true, ""},
      {"a resistance of zero", {0.0, 10.0}, 1.0, true, ""},
      {"a negative resistance", {-0.01, 10.0}, 1.0, true, "a negative input resistance"},
      {"no resistance printed", {NAN, 0.0}, 1.0, true, "a negative input resistance"},
      {"the AGT at its lowest", {50.0, 0.0}, 0.8, true, ""},
      {"the AGT at its highest", {50.0, 0.0}, 1.25, true, ""},
      {"the AGT below", {50.0, 0.0}, 0.79, true, "an average gain test outside 0.8 to 1.25"},
      {"the AGT above", {50.0, 0.0}, 1.26, true, "an average gain test outside 0.8 to 1.25"},
      {"the AGT negative", {50.0, 0.0}, -11.6, true, "an average gain test outside 0.8 to 1.25"},
      {"no AGT formed", {50.0, 0.0}, NAN, true, "no average gain test formed"},
      {"over ground the AGT is no test", {50.0, 0.0}, 4.2, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nec::unsound_solution({144.1, c.input, c.agt}, c.agt_asked), c.fault);
  }
  // A quarter of the plain kernel's input apart, and no further.
  const nec::NecPoint plain{144.1, {56.35, 98.70}, 1.01};
  const double size = std::abs(plain.input);
  EXPECT_FALSE(nec::kernels_disagree({144.1, plain.input + 0.24 * size, 1.0}, plain));
  EXPECT_TRUE(nec::kernels_disagree({144.1, plain.input - 0.26 * size, 1.0}, plain));
  EXPECT_TRUE(nec::kernels_disagree({144.1, {-6.37, 81.71}, -11.6}, plain));
}

// An array refines wherever its element alone does: the element's wires
// re-cut as the element alone would be, whatever rod the search tries.
TEST(NecLimits, ArraysRefineWhereTheElementAloneDoes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"the 4-element 144.1 MHz array", YAGI_144},
      {"its driver alone",
       {"--unit", "mm", "--frequency", "144.1", "--line", "50", "--element-diameter", "12",
        "--rod-diameter", "12", "--spacing", "38", "--element-length", "997.52"}},
      {"the 3-element 146 MHz array", YAGI_146},
      {"its driver alone",
       {"--unit", "mm", "--frequency", "146", "--line", "50", "--element-diameter", "10",
        "--rod-diameter", "6", "--spacing", "30", "--element-length", "970"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramResult result;
    const nlohmann::json j = json_of(joined(c.args, {"--nec-refine"}), result);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    ASSERT_TRUE(j.is_object());
    const nlohmann::json& refine = j["nec"]["refine"];
    EXPECT_EQ(refine["verified"], true) << refine["miss"];
    EXPECT_NEAR(refine["raw"]["nec"]["input_impedance"]["r_ohm"].get<double>(), 50.0, 0.1);
    EXPECT_LE(refine["runs"].get<int>(), 2 * nec::MAX_T_MATCH_REFINE_RUNS);
  }
}

// The extended kernel's failures on the 4-element array (wires of 12 and
// 6 mm, segments of 2.1 radii): a negative resistance at a 130 mm rod, an
// average gain test of 4.2 at 136 mm. Neither reaches a report: each is
// solved again with the plain kernel, which the report names.
TEST(NecLimits, TheExtendedKernelsFailuresAreSolvedAgainWithThePlainOne) {
  ProgramResult result;
  const nlohmann::json j = json_of(joined(YAGI_144, {"--rod-length", "130", "--capacitance",
                                                     "12.84", "--nec-verify", "--nec-refine"}),
                                   result);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(j.is_object());
  const nlohmann::json& verify = j["nec"]["verify"];
  EXPECT_EQ(verify["kernel"]["changed"], true);
  EXPECT_EQ(verify["kernel"]["extended_failure"], "a negative input resistance");
  EXPECT_NEAR(verify["nec"]["input_impedance"]["r_ohm"].get<double>(), 56.35, 0.01);
  // About 1.01, as the pattern's grid gives it.
  EXPECT_NEAR(verify["nec"]["average_gain"].get<double>(), 1.01, 0.005);
  const nlohmann::json& refine = j["nec"]["refine"];
  EXPECT_EQ(refine["kernel"]["changed"], true);
  EXPECT_EQ(refine["kernel"]["extended_failure"], "an average gain test outside 0.8 to 1.25");
  for (const char* answer : {"raw", "corrected"}) {
    const double agt = refine[answer]["nec"]["average_gain"].get<double>();
    EXPECT_TRUE(agt >= 0.8 && agt <= 1.25) << answer << ": " << agt;
  }

  const ProgramResult text =
      run_tune(joined(YAGI_144, {"--rod-length", "130", "--capacitance", "12.84", "--nec-verify"}));
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("NEC-2 check of the match as built at 144.1 MHz: rod 130.0 mm, "
                          "capacitor 12.84 pF\n"
                          "  solved with NEC-2's plain thin-wire kernel at segments of 2.11 radii "
                          "(it holds from 8): its extended kernel gave a negative input "
                          "resistance\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(
      text.out.find("  Input impedance (ohms)               34.20 -10.56j    56.35 +12.68j\n"),
      std::string::npos)
      << text.out;
}

// The one measured build of every gamma dimension: the 4-element 144.1 MHz
// Yagi's driver tuned to an SWR under 1.1 with the rod at 160 mm and a
// capacitor of 12.84 pF. Whatever NEC-2 answers near its limits, the doubt
// the report states covers the build, or the answer lies within 3 % of it;
// and NEC-2's build is called the one to cut only where its convergence
// check holds it.
TEST(NecLimits, TheMeasuredBuildLiesWithinTheStatedDoubt) {
  constexpr double BUILT_ROD_IN = 160.0 / 25.4;
  constexpr double BUILT_PF = 12.84;
  ProgramResult result;
  const nlohmann::json j = json_of(joined(YAGI_144, {"--nec-refine"}), result);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(j.is_object());
  const nlohmann::json& refine = j["nec"]["refine"];
  ASSERT_EQ(refine["verified"], true) << refine["miss"];
  const nlohmann::json& doubt = refine["doubt"];
  ASSERT_TRUE(doubt.is_object()) << "segments of 2.1 radii: NEC-2 is near its limits";
  const auto near = [](double answer, double built) {
    return std::abs(answer - built) <= 0.03 * built;
  };
  const double rod = doubt["nec_rod_length_in"].get<double>();
  const double pf = doubt["nec_capacitance_pf"].get<double>();
  const bool answered = near(rod, BUILT_ROD_IN) && near(pf, BUILT_PF);
  const bool covered = doubt["low_rod_length_in"].get<double>() <= BUILT_ROD_IN &&
                       doubt["high_rod_length_in"].get<double>() >= BUILT_ROD_IN &&
                       doubt["low_capacitance_pf"].get<double>() <= BUILT_PF &&
                       doubt["high_capacitance_pf"].get<double>() >= BUILT_PF;
  EXPECT_TRUE(answered || covered) << doubt.dump();
  // NEC-2's answer, some 23 % short of the build, is not the one to cut:
  // its plain kernel does not hold at 2.1 radii.
  if (!answered) {
    EXPECT_EQ(doubt["holds"], false) << doubt.dump();
  }
  EXPECT_EQ(doubt["kernel_holds"], false);
  // The report opens with no one build to cut, the span in doubt as the
  // refinement states it, and the model's design as where to start.
  const nlohmann::json& cut = j["build_to_cut"];
  EXPECT_EQ(cut["from"], "in_doubt") << cut.dump();
  EXPECT_TRUE(cut["nec"].is_null());
  EXPECT_EQ(cut["in_doubt"]["reason"], "kernel");
  EXPECT_EQ(cut["in_doubt"]["rod_length_in"][0], doubt["low_rod_length_in"]);
  EXPECT_EQ(cut["in_doubt"]["capacitance_pf"][1], doubt["high_capacitance_pf"]);
  EXPECT_EQ(cut["starting_point_source"], "designed");

  const ProgramResult text = run_tune(joined(YAGI_144, {"--nec-refine"}));
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(
      text.out.find("D = 12 mm, d = 12 mm, S = 38 mm\n\n"
                    "No one build to cut: NEC-2 is near its limits\n"
                    "  NEC-2's plain kernel needs segments of 8 radii to hold here: its build "
                    "and\n  the model's are side by side in its refinement below, and the "
                    "build is in\n  doubt across\n"
                    "  Rod length in doubt (mm)                             85.8 to 197.4\n"
                    "  Capacitor in doubt (pF)                             10.73 to 13.72\n"
                    "  The model's design (rod length 160.2 mm, capacitor 12.72 pF) is a "
                    "starting\n  point, to tune by the SWR: the as-built figures and the "
                    "tuning sensitivity\n  below are of it.\n\nDesign\n"),
      std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  NEC-2's build is not the one to cut here (NEC-2's plain kernel needs "
                          "segments of 8 radii to hold): in doubt, the rod "),
            std::string::npos)
      << text.out;
}

// Where NEC-2 is not near its limits, no doubt is stated: the 20 m dipole,
// segments of 4 radii.
TEST(NecLimits, NoDoubtAwayFromTheLimits) {
  ProgramResult result;
  const nlohmann::json j =
      json_of({"--frequency", "14.2", "--line", "50", "--element-diameter", "1", "--rod-diameter",
               "0.375", "--spacing", "6", "--element-length", "384.43", "--nec-refine"},
              result);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  ASSERT_TRUE(j.is_object());
  EXPECT_TRUE(j["nec"]["refine"]["doubt"].is_null());
  EXPECT_EQ(j["nec"]["refine"]["kernel"]["near_limit"], false);
  // NEC-2's corrected answer is then the build to cut, the model's design
  // where to start.
  const nlohmann::json& cut = j["build_to_cut"];
  EXPECT_EQ(cut["from"], "nec") << cut.dump();
  EXPECT_EQ(cut["nec_answer"], "corrected");
  EXPECT_EQ(cut["nec"]["rod_length_in"], j["nec"]["refine"]["corrected"]["rod_length_in"]);
  EXPECT_EQ(cut["nec"]["capacitance_pf"], j["nec"]["refine"]["corrected"]["capacitance_pf"]);
  EXPECT_TRUE(cut["nec"]["shunt_capacitance_pf"].is_null());
  EXPECT_TRUE(cut["in_doubt"].is_null());
  EXPECT_EQ(cut["starting_point"]["rod_length_in"], j["as_built"]["rod_length_in"]);
  EXPECT_EQ(cut["starting_point_source"], "designed");
}

}  // namespace
}  // namespace gamma_match::tune
