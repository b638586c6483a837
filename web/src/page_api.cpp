// The functions the page calls. Each returns text in a buffer of its own
// that stays valid until the next call of the same function.
#include <emscripten/emscripten.h>

#include <string>

#include "design_json.h"
#include "digits_record.h"

namespace {

std::string g_design;
std::string g_record;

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

}  // extern "C"
