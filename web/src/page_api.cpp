// The functions the page calls. Each returns text in a buffer of its own
// that stays valid until the next call of the same function.
#include <emscripten/emscripten.h>

#include <string>

#include "analysis_json.h"
#include "design_json.h"
#include "digits_record.h"

namespace {

std::string g_design;
std::string g_record;
std::string g_analysis;

}  // namespace

extern "C" {

// answers: the seven answer texts in the dialog's order, separated by line
// feeds. Returns the design as JSON.
EMSCRIPTEN_KEEPALIVE const char* gm_design(const char* answers) {
  g_design = gamma_match::web::design_json(gamma_match::web::split_answers(answers));
  return g_design.c_str();
}

// The digits record of the same answers.
EMSCRIPTEN_KEEPALIVE const char* gm_digits_record(const char* answers) {
  g_record = gamma_match::web::digits_record(gamma_match::web::split_answers(answers));
  return g_record.c_str();
}

// The analysis of the answers as built: settings are "key=value" lines, and
// file_name and file_text the analyzer file read by the page (both empty
// for none). Returns the analysis as JSON.
EMSCRIPTEN_KEEPALIVE const char* gm_analysis(const char* answers, const char* settings,
                                             const char* file_name, const char* file_text) {
  g_analysis = gamma_match::web::analysis_json(gamma_match::web::split_answers(answers), settings,
                                               {file_name, file_text});
  return g_analysis.c_str();
}

}  // extern "C"
