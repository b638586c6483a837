// What the page shows of a design, as one JSON object.
#pragma once

#include <string>

#include "answers.h"

namespace gamma_match::web {

// The answers read from their texts, the spacing bound as the spacing prompt
// shows it (once D and d are read), and for a complete design its outcome:
//   {"answers":["value"|"none"|"malformed"|"too-large", ...seven],
//    "bound":" 0.4" or null, "complete":bool, "accepted":bool|null,
//    "fault":{"function":"sqrt","kind":"DOMAIN"|"SING"} or null,
//    "kind":"Matched"|"PeakBelowFeed"|"NoSolutionInQuarterWave"|null,
//    "converged":bool|null, "largest":free-form field text or null,
//    "report":the console's report lines, each ended by CR LF, or ""}
std::string design_json(const AnswerTexts& texts);

// Splits text at line feeds into the seven answer texts; missing ones are
// empty and a text past the seventh is ignored.
AnswerTexts split_answers(std::string_view text);

}  // namespace gamma_match::web
