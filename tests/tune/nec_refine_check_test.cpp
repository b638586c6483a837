// A refinement's answer is one only when its own check bears it out: each
// way of missing, and answers that hold.
#include "gamma_match/tune/nec/nec_refine_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gamma_match::tune::nec {
namespace {

// A refined match whose verification run gave z and the average gain agt,
// in free space.
RefinedMatch verified_at(std::complex<double> z, double agt) {
  NecPoint p{14.2, z, agt};
  return {48.58, 79.44, check_point(p, 50.0, true)};
}

Refinement refinement(RefinedMatch raw, std::optional<RefinedMatch> corrected, bool closed = true) {
  Refinement r;
  r.raw = raw;
  r.corrected = corrected;
  r.runs = 28;
  r.closed = closed;
  return r;
}

TEST(RefinementCheck, AMissIsNamedWithWhatToTry) {
  struct Case {
    const char* name;
    Refinement refinement;
    std::string miss;
  };
  const Case cases[] = {
      {"the raw answer verifies far off the line",
       refinement(verified_at({18.96, 82.07}, 0.98), verified_at({50.2, 0.3}, 0.99)),
       "NEC-2's check of the refined rod (48.58) and capacitor (79.44 pF) gives 18.96 +82.07j "
       "ohms, SWR 10.02 on the 50 ohm line, above 1.1: no answer; NEC-2's resistance is not "
       "smooth in the rod length for this model: try another spacing or a thinner rod (or, in "
       "a base deck, fewer segments)"},
      {"an average gain test no good model gives",
       refinement(verified_at({50.1, 0.2}, 11.228), verified_at({4.5, 0.3}, 11.228)),
       "the average gain test of the refined match is 11.23, outside 0.8 to 1.25 where NEC-2 "
       "solved the model well enough to correct R by it: no corrected answer; try a wider "
       "spacing or a thinner rod (or, in a base deck, finer segments)"},
      {"one on the corrected answer only",
       refinement(verified_at({50.1, 0.2}, 0.97), verified_at({49.8, 0.1}, 7.8)),
       "the average gain test of the refined match is 7.8, outside 0.8 to 1.25 where NEC-2 "
       "solved the model well enough to correct R by it: no corrected answer; try a wider "
       "spacing or a thinner rod (or, in a base deck, finer segments)"},
      {"the run budget spent before the search closed",
       refinement(verified_at({50.1, 0.2}, 0.97), std::nullopt, false),
       "the NEC-2 refinement spent its 28 runs before the rod length settled on a match to 50 "
       "ohms: no answer; NEC-2 does not settle for this model: try another spacing or a "
       "thinner rod (or, in a base deck, fewer segments)"},
      {"no impedance at all", refinement(verified_at({NAN, NAN}, 0.97), std::nullopt),
       "NEC-2's check of the refined rod (48.58) and capacitor (79.44 pF) gives no finite "
       "impedance, no SWR on the 50 ohm line, above 1.1: no answer; NEC-2's resistance is not "
       "smooth in the rod length for this model: try another spacing or a thinner rod (or, in a "
       "base deck, fewer segments)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refinement_miss(c.refinement, 50.0), c.miss);
  }
}

TEST(RefinementCheck, AnswersThatHoldPass) {
  // At the bounds themselves, and over ground where the gain test does
  // not apply at all.
  const double swr_edge_r = 50.0 * MAX_VERIFIED_SWR;
  EXPECT_EQ(refinement_miss(refinement(verified_at({swr_edge_r, 0.0}, LOWEST_PLAUSIBLE_AGT),
                                       verified_at({50.0, 0.0}, HIGHEST_PLAUSIBLE_AGT)),
                            50.0),
            "");
  NecPoint over_ground{14.2, {50.3, 0.4}, 3.5};
  EXPECT_EQ(
      refinement_miss(
          refinement({48.58, 79.44, check_point(over_ground, 50.0, false)}, std::nullopt), 50.0),
      "");
}

}  // namespace
}  // namespace gamma_match::tune::nec
