// The digits record of one design: every value the page reads and reports,
// as the bits of its single, and the report lines, on one line. The native
// and the WebAssembly builds must write the same record for every design.
#pragma once

#include <string>

#include "answers.h"

namespace gamma_match::web {

// One line without a line end: the answers as read, the spacing bound and
// decision, then the outcome (or the refused function of a math fault), the
// report values and the report lines with each line end written as "|".
std::string digits_record(const AnswerTexts& texts);

}  // namespace gamma_match::web
