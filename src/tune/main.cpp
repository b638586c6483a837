// gamma_tune: a gamma match as built, at its design frequency and across a
// band.
#include <gamma_match/engine/gamma_engine.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "antenna_file.h"
#include "design.h"
#include "options.h"
#include "report_json.h"
#include "report_text.h"
#include "sweep_csv.h"
#include "swr_plot.h"
#include "text_fields.h"
#include "tune_report.h"

namespace {

using namespace gamma_match;
using namespace gamma_match::tune;

constexpr int EXIT_WRITE_FAILED = 1;

int refuse(const std::string& message) {
  std::cerr << "gamma_tune: " << message << "\n";
  return EXIT_USAGE;
}

bool write_file(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << contents;
  if (file) file.close();
  if (!file) {
    std::cerr << "gamma_tune: cannot write " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

engine::DesignInputs design_inputs(const TuneOptions& o) {
  return {static_cast<float>(o.frequency_mhz),    static_cast<float>(o.resistance),
          static_cast<float>(o.reactance),        static_cast<float>(o.line_impedance),
          static_cast<float>(o.element_diameter), static_cast<float>(o.rod_diameter),
          static_cast<float>(o.spacing)};
}

}  // namespace

int main(int argc, char** argv) {
  const OptionsParse parse = parse_options(argc, argv);
  std::cout << parse.out;
  std::cerr << parse.err;
  if (!parse.run) return parse.exit_status;
  const TuneOptions& options = parse.options;

  std::optional<AntennaTable> antenna;
  if (!options.antenna_path.empty()) {
    AntennaLoad load = load_antenna_file(options.antenna_path);
    if (!load.ok()) return refuse(load.error);
    const std::vector<double> grid = sweep_frequencies(*options.sweep);
    if (!load.table.covers(grid.front(), grid.back())) {
      return refuse(
          format_text("--sweep %s to %s MHz reaches outside %s, which covers %s to %s MHz",
                      shortest(grid.front()).c_str(), shortest(grid.back()).c_str(),
                      options.antenna_path.c_str(), shortest(load.table.first_mhz()).c_str(),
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
  if (options.json) {
    std::cout << report_json(report).dump(2) << "\n";
  } else {
    std::cout << render_text_report(report);
  }
  bool written = true;
  if (report.sweep && !options.csv_path.empty()) {
    written = write_file(options.csv_path, render_sweep_csv(*report.sweep)) && written;
  }
  if (report.sweep && !options.svg_path.empty()) {
    written = write_file(options.svg_path, render_swr_plot(*report.sweep, options.frequency_mhz)) &&
              written;
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "gamma_tune: cannot write the report\n";
    return EXIT_WRITE_FAILED;
  }
  return written ? 0 : EXIT_WRITE_FAILED;
}
