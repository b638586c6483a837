// The functions the page calls. Each returns text in a buffer of its own
// that stays valid until the next call of the same function.
#include <emscripten/emscripten.h>

#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_json.h"
#include "design_json.h"
#include "digits_record.h"
#include "gamma_match/tune/analysis/watch_loop.h"
#include "gamma_match/tune/analyzer/analyzer_sweep.h"
#include "gamma_match/tune/analyzer/text_shell.h"
#include "gamma_match/tune/analyzer/v2_registers.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/dielectric.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/reports/watch_block.h"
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

// The analyzer on the browser's serial port: the page moves the bytes
// between the port and the protocol, and the module runs the loop of
// gamma_tune --watch on each band the protocol takes.
namespace tune = gamma_match::tune;

// As gamma_tune's --analyzer-time-limit by default.
constexpr std::chrono::milliseconds ANALYZER_TIME_LIMIT{10000};

struct PageAnalyzer {
  std::string device;
  std::unique_ptr<tune::AnalyzerProtocol> protocol;
  std::string identity;
  bool identified = false;
  // The band under way, and the fields it was asked with.
  std::optional<tune::BandReading> band;
  std::string answers;
  std::string settings;
  tune::WatchLoop loop;
  int sweeps = 0;
};

std::optional<PageAnalyzer> g_analyzer;
// The loop's latest sweeps as the analysis drew them, the last the file's:
// those before it are drawn faded behind it.
constexpr std::size_t FADED_SWEEPS = 4;
std::vector<tune::SweepReport> g_sweeps;

gamma_match::web::AnalyzerFile page_file() {
  const std::span<const tune::SweepReport> sweeps(g_sweeps);
  return {g_file_name, g_file ? &*g_file : nullptr,
          sweeps.empty() ? sweeps : sweeps.first(sweeps.size() - 1)};
}
std::string g_analyzer_answer;

// "20:45:12 UTC" and "2027-01-03 20:45:12 UTC", now.
std::pair<std::string, std::string> clock_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  (void)::gmtime_r(&now, &utc);
  char clock[24];
  char shown[40];
  (void)std::strftime(clock, sizeof clock, "%H:%M:%S UTC", &utc);
  (void)std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return {clock, shown};
}

const char* analyzer_answer(tune::JsonValue answer) {
  g_analyzer_answer = answer.dump_compact();
  return g_analyzer_answer.c_str();
}

const char* analyzer_failed(const std::string& message) {
  if (g_analyzer) g_analyzer->band.reset();
  return analyzer_answer({{"state", "failed"}, {"message", message}});
}

// The band is whole: kept as the page's analyzer file, and the loop's step
// of it.
const char* band_taken(PageAnalyzer& a) {
  const tune::AnalyzerReading reading = a.band->finish();
  a.band.reset();
  if (!reading.load.ok()) return analyzer_failed(reading.load.error);
  g_file_name = a.device;
  g_file = reading.load;
  ++a.sweeps;
  // The oldest goes: this sweep and the FADED_SWEEPS before it are kept.
  if (g_sweeps.size() > FADED_SWEEPS) g_sweeps.erase(g_sweeps.begin());
  tune::JsonValue answer = {{"state", "swept"}, {"record", reading.record}, {"block", ""}};
  answer["message"] = "";
  tune::AnalysisRequest request;
  const std::string waiting =
      gamma_match::web::page_analysis_request(gamma_match::web::split_answers(a.answers.c_str()),
                                              a.settings, {g_file_name, &*g_file}, request);
  if (!waiting.empty()) {
    answer["message"] = waiting;
    return analyzer_answer(std::move(answer));
  }
  const bool readings = request.readings.has_value();
  std::optional<tune::BuiltMatch> build;
  if (request.rod_length_in && request.capacitance_pf) {
    build = tune::BuiltMatch{*request.rod_length_in, *request.capacitance_pf};
  }
  const tune::LengthUnit unit = request.unit;
  tune::WatchLoop::Outcome outcome =
      a.loop.take(std::move(request), tune::AntennaFile{a.device, g_file->table, g_file->warnings},
                  readings, build);
  if (!outcome.step) {
    answer["message"] = outcome.analysis.failure->message;
    return analyzer_answer(std::move(answer));
  }
  if (outcome.analysis.report.sweep) g_sweeps.push_back(*outcome.analysis.report.sweep);
  tune::WatchStep& step = *outcome.step;
  step.sweep = a.sweeps;
  step.time = clock_now().first;
  step.device = a.device;
  answer["block"] = tune::render_watch_block(step, unit);
  return analyzer_answer(std::move(answer));
}

// Where the exchange under way stands after the protocol was told
// something: the bytes to write while it waits, else what came of it.
const char* analyzer_step() {
  if (!g_analyzer) return analyzer_failed("the analyzer is not started");
  PageAnalyzer& a = *g_analyzer;
  tune::AnalyzerProtocol& p = *a.protocol;
  for (;;) {
    switch (p.state()) {
      case tune::AnalyzerProtocol::State::Busy: {
        tune::JsonValue bytes = tune::JsonValue::array();
        for (const char c : p.take_output()) bytes.push_back(static_cast<unsigned char>(c));
        return analyzer_answer({{"state", "busy"}, {"write", std::move(bytes)}});
      }
      case tune::AnalyzerProtocol::State::Failed:
        return analyzer_failed(p.fault().message);
      case tune::AnalyzerProtocol::State::Done:
        break;
    }
    if (!a.band) {
      a.identity = p.identity();
      a.identified = true;
      return analyzer_answer({{"state", "identified"}, {"message", a.identity}});
    }
    std::string error;
    if (!a.band->add(p.points(), error)) return analyzer_failed(error);
    if (a.band->complete()) return band_taken(a);
    p.start_sweep(a.band->next());
  }
}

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
  g_analysis = gamma_match::web::report_json_text(gamma_match::web::split_answers(answers),
                                                  settings, page_file());
  return g_analysis.c_str();
}

// Reads the analyzer file the page was given, its name and its bytes as they
// are (length bytes, NULs included), and keeps it for the analyses after;
// returns {"error": text or null, "warnings": [text, ...]}.
EMSCRIPTEN_KEEPALIVE const char* gm_load_file(const char* name, const char* bytes, int length) {
  namespace tune = gamma_match::tune;
  g_sweeps.clear();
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
  g_sweeps.clear();
  g_file_name.clear();
  g_file.reset();
}

// The analysis of the answers as built: settings are "key=value" lines; the
// analyzer file is the one kept by gm_load_file. Returns the analysis as
// JSON.
EMSCRIPTEN_KEEPALIVE const char* gm_analysis(const char* answers, const char* settings) {
  g_analysis = gamma_match::web::analysis_json(gamma_match::web::split_answers(answers), settings,
                                               page_file());
  return g_analysis.c_str();
}

// Starts the analyzer's protocol ("shell", the text shell, or "v2", the V2
// family's registers) on a port the messages call `device`,
// making sure a device answers it. Each of the analyzer's functions returns
// {"state": "busy", "write": [bytes to write to the port]}: give it what
// the device writes (gm_analyzer_receive), and call gm_analyzer_time_out
// when no answer came within "waitMs" of the write; or
// {"state": "identified", "message": what the device says it is},
// {"state": "swept", "block": the loop's block, "record": the sweep as a
// Touchstone file, "message": why there is no block, or ""} (the sweep is
// then the analyzer file of the analyses after), or
// {"state": "failed", "message": what went wrong, naming the device}.
EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_start(const char* device, const char* protocol) {
  g_analyzer.emplace();
  g_sweeps.clear();
  g_analyzer->device = device;
  g_analyzer->protocol = std::string_view(protocol) == "v2"
                             ? tune::v2_register_protocol(device, ANALYZER_TIME_LIMIT)
                             : tune::text_shell_protocol(device, ANALYZER_TIME_LIMIT);
  g_analyzer->protocol->start_identify();
  return analyzer_step();
}

// Takes one band for the answers and settings (gm_analysis's): the sweep
// range typed, else the design frequency +/- 5 %.
EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_sweep(const char* answers, const char* settings) {
  if (!g_analyzer || !g_analyzer->identified) return analyzer_failed("the analyzer is not started");
  PageAnalyzer& a = *g_analyzer;
  double frequency_mhz = 0.0;
  std::optional<tune::SweepRange> range;
  const std::string waiting = gamma_match::web::analyzer_sweep_request(
      gamma_match::web::split_answers(answers), settings, frequency_mhz, range);
  if (!waiting.empty()) return analyzer_answer({{"state", "waiting"}, {"message", waiting}});
  const tune::AnalyzerBand band =
      range ? tune::band_of_grid(range->from_mhz, range->to_mhz, range->step_mhz)
            : tune::band_around(frequency_mhz);
  a.answers = answers;
  a.settings = settings;
  const std::vector<std::string> heading = {
      tune::format_text("gamma_tune's page: sweep %d from %s (%s)", a.sweeps + 1, a.device.c_str(),
                        a.identity.c_str()),
      clock_now().second};
  a.band.emplace(a.device, band, a.protocol->max_points(), heading);
  a.protocol->start_sweep(a.band->next());
  return analyzer_step();
}

// The bytes the device wrote (length of them, NULs included).
EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_receive(const char* bytes, int length) {
  if (g_analyzer) {
    g_analyzer->protocol->receive(std::string_view(bytes, static_cast<std::size_t>(length)));
  }
  return analyzer_step();
}

EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_time_out() {
  if (g_analyzer) g_analyzer->protocol->time_out();
  return analyzer_step();
}

// Makes sure of the device again after a fault, in step with it; the
// loop's builds are kept.
EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_identify() {
  if (!g_analyzer) return analyzer_failed("the analyzer is not started");
  g_analyzer->band.reset();
  g_analyzer->identified = false;
  g_analyzer->protocol->start_identify();
  return analyzer_step();
}

// The port went away (unplugged, or its stream ended).
EMSCRIPTEN_KEEPALIVE const char* gm_analyzer_port_lost() {
  if (!g_analyzer) return analyzer_failed("the analyzer is not started");
  if (g_analyzer->protocol->state() != tune::AnalyzerProtocol::State::Busy) {
    return analyzer_failed(g_analyzer->device + " went away: it hung up (unplugged?)");
  }
  g_analyzer->protocol->port_failed(tune::PortStatus::Closed, 0);
  return analyzer_step();
}

// Forgets the analyzer and the loop's builds.
EMSCRIPTEN_KEEPALIVE void gm_analyzer_stop() {
  g_analyzer.reset();
}

}  // extern "C"
