// The tuning loop's block after each sweep (with --json the loop writes
// each sweep's report document instead, on one line):
//
//   Sweep 2 at 20:45:12 UTC from /dev/ttyACM0: rod 31.67 in, capacitor 158.22 pF
//     SWR at 14.2 MHz                1.18 (1.45 before)
//     SWR 2:1 band                   13.912 to 14.388 MHz, 0.476 MHz wide (0.401 before)
//     Next: move the strap 1.49 in away from the feed point (rod 33.16 in).
//           Set the capacitor to 173.49 pF (15.27 pF more than built).
#pragma once

#include <string>

#include "gamma_match/tune/analysis/watch_step.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

// What the builds say of the model's spacing, as the block and the report
// tell it: "spacing 3.30 in fitted to 3 builds (3 in typed), residual 0.004
// ohms", or "2 builds agree with the typed spacing 3 in (0.002 ohms
// apart)".
std::string spacing_fit_text(const SpacingFit& fit, LengthUnit unit);

// The block's lines, each ended by a line feed.
std::string render_watch_block(const WatchStep& step, LengthUnit unit);

}  // namespace gamma_match::tune
