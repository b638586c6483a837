// gamma_tune: a gamma match as built, at its design frequency and across a
// band.
#include <gamma_match/engine/gamma_engine.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "antenna_file.h"
#include "design.h"
#include "options.h"
#include "output_file.h"
#include "report_json.h"
#include "report_text.h"
#include "smith_chart.h"
#include "sweep_csv.h"
#include "sweep_summary_csv.h"
#include "swr_plot.h"
#include "text_fields.h"
#include "tune_report.h"
#include "utf8_text.h"

namespace {

using namespace gamma_match;
using namespace gamma_match::tune;

constexpr int EXIT_WRITE_FAILED = 1;
// Anything the tool did not foresee, such as running out of memory.
constexpr int EXIT_UNEXPECTED = 3;

// A message on standard error, written in pieces so that it needs no
// memory (it may tell of memory running out). Nothing is left to tell of a
// failed write there, so its outcome is not looked at.
void complain(std::string_view message, std::string_view more = {}) {
  for (const std::string_view piece :
       {std::string_view("gamma_tune: "), message, more, std::string_view("\n")}) {
    (void)write_all(STDERR_FILENO, piece);
  }
}

int refuse(const std::string& message) {
  complain(message);
  return EXIT_USAGE;
}

// Standard output carries the report, --help and --version: a write that
// fails there is the run's failure, with the system's reason.
bool write_standard_output(std::string_view text) {
  if (write_all(STDOUT_FILENO, text)) return true;
  complain("cannot write to standard output: ", std::strerror(errno));
  return false;
}

bool write_file(const std::string& path, const std::string& contents) {
  const std::string error = write_output_file(path, contents);
  if (error.empty()) return true;
  complain(error);
  return false;
}

engine::DesignInputs design_inputs(const TuneOptions& o) {
  return {static_cast<float>(o.frequency_mhz),    static_cast<float>(o.resistance),
          static_cast<float>(o.reactance),        static_cast<float>(o.line_impedance),
          static_cast<float>(o.element_diameter), static_cast<float>(o.rod_diameter),
          static_cast<float>(o.spacing)};
}

int run(int argc, char** argv) {
  const OptionsParse parse = parse_options(argc, argv);
  (void)write_all(STDERR_FILENO, parse.err);
  if (!write_standard_output(parse.out)) return EXIT_WRITE_FAILED;
  if (!parse.run) return parse.exit_status;
  const TuneOptions& options = parse.options;
  // Before anything is read or written, so that a refused run leaves every
  // file as it was.
  const std::string clash = find_file_clash(output_files(options), input_files(options));
  if (!clash.empty()) return refuse(clash);

  std::optional<AntennaTable> antenna;
  if (!options.antenna_path.empty()) {
    AntennaLoad load = load_antenna_file(options.antenna_path);
    if (!load.ok()) return refuse(load.error);
    for (const std::string& warning : load.warnings) {
      complain("warning: " + visible_bytes(options.antenna_path) + ": ", warning);
    }
    const std::vector<double> grid = sweep_frequencies(*options.sweep);
    if (!load.table.covers(grid.front(), grid.back())) {
      return refuse(format_text(
          "--sweep %s to %s MHz reaches outside %s, which covers %s to %s MHz",
          shortest(grid.front()).c_str(), shortest(grid.back()).c_str(),
          visible_bytes(options.antenna_path).c_str(), shortest(load.table.first_mhz()).c_str(),
          shortest(load.table.last_mhz()).c_str()));
    }
    antenna = std::move(load.table);
  }

  EngineDesign design;
  try {
    design = run_engine_design(design_inputs(options));
  } catch (const engine::MathFaultError& e) {
    return refuse(
        std::string("the design fails in ") + e.fault.function +
        (e.fault.kind == engine::MathFaultKind::Domain ? " (domain error)" : " (singularity)"));
  }
  if (!design.matched() && !(options.rod_length_in && options.capacitance_pf)) {
    return refuse(
        format_text("no gamma match is possible with these parameters (largest feed line impedance "
                    "possible is %.4f ohms): give --rod-length and --capacitance",
                    static_cast<double>(design.outcome.largest_feed_impedance)));
  }

  const TuneReport report = build_tune_report(options, design, antenna ? &*antenna : nullptr);
  const std::string text = options.json ? render_json_report(report) : render_text_report(report);
  if (!write_standard_output(text)) return EXIT_WRITE_FAILED;
  bool written = true;
  if (report.sweep && !options.csv_path.empty()) {
    written = write_file(options.csv_path, render_sweep_csv(*report.sweep)) && written;
  }
  if (report.sweep && !options.svg_path.empty()) {
    written = write_file(options.svg_path, render_swr_plot(*report.sweep, options.frequency_mhz)) &&
              written;
  }
  if (report.sweep && !options.csv_summary_path.empty()) {
    written =
        write_file(options.csv_summary_path, render_sweep_summary_csv(*report.sweep)) && written;
  }
  if (report.sweep && !options.smith_path.empty()) {
    written =
        write_file(options.smith_path, render_smith_chart(*report.sweep, options.frequency_mhz,
                                                          options.line_impedance)) &&
        written;
  }
  return written ? 0 : EXIT_WRITE_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  // Every failure the tool foresees ends with its own message and status;
  // anything else still ends with a message, never with an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& e) {
    complain("unexpected failure: ", e.what());
  } catch (...) {
    complain("unexpected failure");
  }
  return EXIT_UNEXPECTED;
}
