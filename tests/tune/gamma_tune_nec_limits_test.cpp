// gamma_tune with NEC-2 where its thin-wire model is near its limits: VHF
// arrays whose segments are a few radii of wires of several radii, where
// NEC-2's extended kernel can fail; the real program and the real nec2c.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_refine.h"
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

nlohmann::json json_of(const std::vector<std::string>& args, ProgramResult& result) {
  result = run_tune(joined(args, {"--json"}));
  return nlohmann::json::parse(result.out, nullptr, false);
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
  }
}

}  // namespace
}  // namespace gamma_match::tune
