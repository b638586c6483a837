// The functions the page calls. Each returns text in a buffer of its own
// that stays valid until the next call of the same function.
#include <emscripten/emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "analysis_json.h"
#include "design_json.h"
#include "digits_record.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/dielectric.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/text/json_value.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"

namespace {

std::string g_design;
std::string g_record;
std::string g_analysis;
std::string g_file_answer;
std::string g_choices;
// The analyzer file, read once when the page was given it.
std::string g_file_name;
std::optional<gamma_match::tune::AntennaLoad> g_file;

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

// The lists the page's fields choose from, as the analysis knows them:
// {"units": [{"symbol": "in", "name": "inches"}, ...],
//  "dielectrics": [{"name": "ptfe", "permittivity": "2.1"}, ...],
//  "cables": ["RG-58", ...]}.
EMSCRIPTEN_KEEPALIVE const char* gm_choices() {
  namespace tune = gamma_match::tune;
  tune::JsonValue units = tune::JsonValue::array();
  for (const tune::LengthUnit unit : tune::length_units()) {
    units.push_back({{"symbol", tune::unit_symbol(unit)}, {"name", tune::unit_name(unit)}});
  }
  tune::JsonValue dielectrics = tune::JsonValue::array();
  for (const tune::DielectricMaterial& material : tune::dielectric_materials()) {
    dielectrics.push_back(
        {{"name", material.name}, {"permittivity", tune::shortest(material.permittivity)}});
  }
  tune::JsonValue cables = tune::JsonValue::array();
  for (const tune::CableType& cable : tune::cable_types()) cables.push_back(cable.name);
  g_choices = tune::JsonValue{{"units", units}, {"dielectrics", dielectrics}, {"cables", cables}}
                  .dump_compact();
  return g_choices.c_str();
}

// The report of the same analysis as gamma_tune --json writes it.
EMSCRIPTEN_KEEPALIVE const char* gm_report_json(const char* answers, const char* settings) {
  g_analysis =
      gamma_match::web::report_json_text(gamma_match::web::split_answers(answers), settings,
                                         {g_file_name, g_file ? &*g_file : nullptr});
  return g_analysis.c_str();
}

// Reads the analyzer file the page was given, its name and its bytes as they
// are (length bytes, NULs included), and keeps it for the analyses after;
// returns {"error": text or null, "warnings": [text, ...]}.
EMSCRIPTEN_KEEPALIVE const char* gm_load_file(const char* name, const char* bytes, int length) {
  namespace tune = gamma_match::tune;
  g_file_name = name;
  g_file = tune::load_antenna_text(g_file_name,
                                   std::string_view(bytes, static_cast<std::size_t>(length)));
  tune::JsonValue answer = {{"error", g_file->ok() ? tune::JsonValue() : g_file->error}};
  answer["warnings"] = tune::JsonValue::array();
  for (const std::string& warning : g_file->warnings) answer["warnings"].push_back(warning);
  g_file_answer = answer.dump_compact();
  return g_file_answer.c_str();
}

// Forgets the analyzer file.
EMSCRIPTEN_KEEPALIVE void gm_clear_file() {
  g_file_name.clear();
  g_file.reset();
}

// The analysis of the answers as built: settings are "key=value" lines; the
// analyzer file is the one kept by gm_load_file. Returns the analysis as
// JSON.
EMSCRIPTEN_KEEPALIVE const char* gm_analysis(const char* answers, const char* settings) {
  g_analysis = gamma_match::web::analysis_json(gamma_match::web::split_answers(answers), settings,
                                               {g_file_name, g_file ? &*g_file : nullptr});
  return g_analysis.c_str();
}

}  // extern "C"
