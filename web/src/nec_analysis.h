// The page's NEC-2 work: the request that gamma_tune's --element-length,
// --height, --nec-base, --driven-tag, --nec-verify and --nec-refine make,
// built from the page's answers and fields, analysed by the one analysis
// with the NEC-2 runner the page's worker gives it (nec2c compiled to
// WebAssembly), and told as gamma_tune's text tells it.
#pragma once

#include <string>
#include <string_view>

#include "answers.h"
#include "gamma_match/tune/nec/nec_runner.h"

namespace gamma_match::web {

// A NEC-2 deck of the builder's array, as the page read it.
struct BaseDeck {
  std::string_view name;  // as the browser names it; empty: no deck
  std::string_view text;
};

// The NEC-2 analysis of the seven answers (R and X are NEC-2's bare
// element's, whatever was typed, and may be left empty) with the settings: those the analysis
// reads (read_settings: the unit, the rod and capacitor as built, the
// power) and EL (the straight element's length, in the unit), H (its height
// over average ground, in the unit; empty: free space), tag (the base
// deck's driven wire) and nec (bare, verify or refine: what to ask beyond
// the bare element). The base deck takes the place of the straight element.
//   {"problems":{key:message,...}, "summary":one line, "text":gamma_tune's
//    NEC-2 section or "", "nec":the report's NEC-2 member or null,
//    "design":{"impedance":NEC-2's element, "text":gamma_tune's design
//      block on it, "build":the build checked} or null,
//    "warnings":[text,...] (with an answer)}
// progress (when set) is told of each refinement run.
std::string nec_analysis_json(const AnswerTexts& answers, std::string_view settings,
                              const BaseDeck& deck, const tune::nec::NecRunner& runner,
                              const std::function<void(int done, int most)>& progress);

}  // namespace gamma_match::web
