// What the page shows of gamma_tune's analysis of a design, as one JSON
// object: the match as built, the tuning sensitivity, the coaxial
// capacitor, the correction from a reading and the band sweep with its
// pictures. Every figure is text, written as gamma_tune writes it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "answers.h"
#include "gamma_match/tune/analysis/analysis_request.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::web {

// An analyzer file as the page read it: read once when it was chosen, and
// kept for every analysis after.
struct AnalyzerFile {
  std::string_view name;                    // as the browser names it
  const tune::AntennaLoad* load = nullptr;  // nullptr: no file
  // The file is the latest sweep of the analyzer: the sweeps before it
  // (oldest first), drawn faded behind it.
  std::span<const tune::SweepReport> earlier_sweeps = {};
};

// The analysis of the seven answers with the settings (read_settings), and
// the antenna impedance across the band from the file when one is given:
//   {"problems":{key:message,...}, "message":why there is no analysis or "",
//    "match":{"title":..., "rows":[...], "notes":[...]} for the omega, the T
//      match and the shunt-fed tower, or null for the gamma,
//    "asBuilt":{"rows":[[label,value],...]} or null,
//    "sensitivity":{"caption":..., "rod":TABLE,"capacitor":TABLE} or null
//      (an omega's: its series and its shunt capacitor),
//      TABLE = {"label":..., "changes":[...], "values":[...], "swr":[...]},
//    "coax":SECTION or null, "correction":SECTION or null,
//      SECTION = {"error":text or null, "rows":[...], "notes":[text,...]},
//    "sweep":{"error":text or null, "rows":[...], "points":[[MHz, antenna R,
//      antenna X, input R, input X, SWR],...], "swrPlot":SVG or null,
//      "smithChart":SVG or null, "rxPlot":SVG or null, and each picture
//      narrow, for a phone: "swrPlotNarrow", "smithChartNarrow",
//      "rxPlotNarrow"} or null}
// A section is null when nothing asks for it: the coaxial capacitor without
// a tube, the correction without a reading, the sweep without a range or a
// file.
// A design value as gamma_tune takes it: the decimal at double precision
// when the answer is a plain number that the console reads as the same
// single; else (1.42e1 MHz, T) the shortest decimal of the console's single,
// so that 14.2 is 14.2 and not 14.199999809265137.
double design_value(std::string_view text, float read);

// The design the report holds when it is not the console's design of the
// seven answers (a T match's sides, or R and X left to an analyzer file or
// to NEC-2): {"summary": what it is designed on and whether it matches,
// "text": gamma_tune's design block}; null for the console's own design.
tune::JsonValue own_design_json(const tune::TuneReport& report, tune::LengthUnit unit);

// nec: the NEC-2 runner, in the page's NEC-2 worker alone; without one a
// shunt-fed tower needs its base impedance as R + jX.
struct AnalysisSettings;

// The match the settings ask for beyond the gamma (the omega, the T match,
// the shunt-fed tower) put in the request as gamma_tune's --omega,
// --t-match and --tower-height put it: empty, or why the request does not
// stand yet. nec_runs: NEC-2 can give a tower its base impedance.
std::string match_request(const AnalysisSettings& settings, bool nec_runs,
                          tune::AnalysisRequest& request);

// progress (when set) is told of each NEC-2 refinement run.
std::string analysis_json(const AnswerTexts& answers, std::string_view settings,
                          const AnalyzerFile& file, const tune::nec::NecRunner& nec = {},
                          const std::function<void(int done, int most)>& progress = {});

// The report of the same request as gamma_tune --json writes it, byte for
// byte; or {"waiting": why} before the request stands, or {"refused":
// message, "warnings": [...]} when the analysis refuses it.
std::string report_json_text(const AnswerTexts& answers, std::string_view settings,
                             const AnalyzerFile& file, const tune::nec::NecRunner& nec = {},
                             const std::function<void(int done, int most)>& progress = {});

// The request the page's fields and file make, as analysis_json analyses
// it: "" when it stands, else why there is none yet.
std::string page_analysis_request(const AnswerTexts& answers, std::string_view settings,
                                  const AnalyzerFile& file, tune::AnalysisRequest& request);

// What an analyzer sweeps for the page's fields: the design frequency and
// the sweep range when one is typed. "" when they stand, else why not.
std::string analyzer_sweep_request(const AnswerTexts& answers, std::string_view settings,
                                   double& frequency_mhz, std::optional<tune::SweepRange>& range);

}  // namespace gamma_match::web
