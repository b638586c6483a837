// Fuzzes gamma_tune's whole pipeline: the bytes of a file read, the worked
// request analysed with it across the file's range, as every front end
// analyses one, and every output rendered (the text report, the sweep CSV,
// the SVG plot and the JSON document).
//
// Byte 0 of the input chooses the reader (bit 0 set: Touchstone, else
// CSV), what the file is (bit 1 set: the readings of the match as built,
// else the antenna) and the match (bits 2 and 3: the gamma, the omega, the
// T match); the rest is the file. Checked: the reading's invariants
// (antenna_checks.h); a refusal is one line; sweep frequencies finite and
// increasing with a finite antenna impedance at each; the text report
// valid UTF-8; the CSV a header and one row of six fields per frequency;
// the SVG well-formed XML; the JSON one document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "antenna_checks.h"
#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/files/antenna_csv.h"
#include "gamma_match/tune/files/touchstone.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/reports/sweep_csv.h"
#include "gamma_match/tune/reports/sweep_summary_csv.h"
#include "gamma_match/tune/text/text_fields.h"
#include "worked_request.h"
#include "xml_check.h"

namespace {

using namespace gamma_match;
using namespace gamma_match::tune;

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (xml_check::next_code_point(text, at) < 0) return false;
  }
  return true;
}

void check_csv(std::string_view csv, std::size_t rows) {
  std::size_t lines = 0;
  while (!csv.empty()) {
    const auto end = csv.find('\n');
    fuzz::check(end != std::string_view::npos, "a CSV line without its line end");
    const std::string_view line = csv.substr(0, end);
    fuzz::check(std::count(line.begin(), line.end(), ',') == 5, "a CSV line without six fields");
    csv.remove_prefix(end + 1);
    ++lines;
  }
  fuzz::check(lines == rows + 1, "CSV rows and sweep points differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const AntennaLoad load = (data[0] & 1) != 0 ? parse_touchstone(bytes) : parse_antenna_csv(bytes);
  fuzz::check_load(load);
  if (!load.ok()) return 0;
  const AntennaTable& table = load.table;

  // A sweep of the file's range in 16 steps, where the command line would
  // take such a range.
  const double from = table.first_mhz();
  const double to = std::min(table.last_mhz(), MAX_SWEEP_MHZ);
  const SweepRangeParse range =
      parse_sweep_range(shortest(from) + ":" + shortest(to) + ":" + shortest((to - from) / 16.0));
  if (!range.ok()) return 0;
  const std::vector<double> grid = sweep_frequencies(range.range);
  if (grid.empty() || !table.covers(grid.front(), grid.back())) return 0;

  AnalysisRequest options = worked_request();
  const AntennaFile file{"fuzz.s1p", table, {}};
  if ((data[0] & 2) != 0) {
    // The worked match as built, read through the file.
    options.readings = file;
    options.impedance.reset();
    options.rod_length_in = 16.0;
    options.capacitance_pf = 130.0;
  } else {
    options.antenna = file;
  }
  switch ((data[0] >> 2) & 3) {
    case 1: {
      OmegaMatchRequest omega;
      if (options.readings) omega.shunt_capacitance_pf = 200.0;
      options.match = omega;
      options.rod_length_in = 12.0;
      break;
    }
    case 2:
      options.match = TMatchRequest{2.0};  // the worked element takes no 4:1 T
      break;
    default:
      break;
  }
  options.sweep = range.range;
  const Analysis analysis = analyse(options);
  if (!analysis.ok()) {
    const std::string& message = analysis.failure->message;
    fuzz::check(!message.empty() && message.find('\n') == std::string::npos,
                "a refusal that is not one line");
    return 0;
  }
  const TuneReport& report = analysis.report;
  fuzz::check(report.sweep.has_value(), "no sweep in the report");
  const SweepReport& sweep = *report.sweep;
  fuzz::check(!sweep.points.empty(), "a sweep without points");
  for (std::size_t i = 0; i < sweep.points.size(); ++i) {
    const SweepPoint& p = sweep.points[i];
    fuzz::check(std::isfinite(p.frequency_mhz) && p.frequency_mhz > 0.0,
                "a sweep frequency not finite or not above 0");
    if (i > 0)
      fuzz::check(p.frequency_mhz > sweep.points[i - 1].frequency_mhz, "sweep not increasing");
    fuzz::check(std::isfinite(p.antenna.real()) && std::isfinite(p.antenna.imag()),
                "a swept antenna impedance not finite");
  }

  const std::string text = render_text_report(report);
  fuzz::check(!text.empty() && valid_utf8(text), "the text report is not UTF-8");
  check_csv(render_sweep_csv(sweep), sweep.points.size());
  const std::string svg = render_swr_plot(sweep, options.frequency_mhz);
  fuzz::check(xml_check::problem(svg).empty(), "the SVG is not well-formed");
  const std::string smith =
      render_smith_chart(sweep, options.frequency_mhz, options.line_impedance);
  fuzz::check(xml_check::problem(smith).empty(), "the Smith chart is not well-formed");
  const std::string summary = render_sweep_summary_csv(sweep);
  fuzz::check(std::count(summary.begin(), summary.end(), '\n') == 2, "the summary is not two rows");
  const std::string json = render_json_report(report);
  fuzz::check(!nlohmann::json::parse(json, nullptr, false).is_discarded(),
              "the JSON is not one document");
  return 0;
}
