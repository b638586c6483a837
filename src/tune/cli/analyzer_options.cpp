#include "gamma_match/tune/cli/analyzer_options.h"

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <utility>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

void add_analyzer_options(CLI::App& app, TuneOptions& o, const AnalyzerOptionPeers& peers) {
  app.add_option("--antenna-analyzer", o.antenna_analyzer,
                 "Sweep the bare element with the analyzer on this serial port, in place "
                 "of --antenna (NanoVNA family, text shell)")
      ->type_name("DEVICE");
  app.add_option("--measured-analyzer", o.measured_analyzer,
                 "Sweep the gamma's input as built with the analyzer on this serial port, in "
                 "place of --measured-file")
      ->type_name("DEVICE")
      ->needs(peers.rod_length)
      ->needs(peers.capacitance);
  app.add_option("--record", o.record_dir,
                 "Keep every sweep taken as a Touchstone file in this folder, named by its "
                 "time and the build")
      ->type_name("DIR");
  app.add_option("--cable-measure", o.cable_measure,
                 "Feed line: measure it from its input with the far end open and then shorted: "
                 "two files, or the analyzer's port twice")
      ->type_name("OPEN SHORT")
      ->expected(2);
  app.add_flag("--watch", o.watch,
               "Sweep again and again until interrupted, one block after each sweep; type "
               "\"rod LENGTH\" or \"cap PF\" between sweeps for the new build");
  CLI::Option* count =
      app.add_option("--watch-count", o.watch_count, "With --watch: stop after N sweeps")
          ->type_name("N");
  if (peers.whole_number != nullptr) count->check(*peers.whole_number);
  app.add_option("--watch-build", o.watch_build_path,
                 "With --watch: a file of the build's \"rod LENGTH\" and \"cap PF\" lines, "
                 "read again before each sweep")
      ->type_name("FILE");
  app.add_option("--analyzer-protocol", o.analyzer_protocol,
                 "The analyzer's protocol: shell (the NanoVNA family's text shell) or v2 (the "
                 "V2 family's binary registers)")
      ->type_name("PROTOCOL")
      ->check(CLI::IsMember({"shell", "v2"}))
      ->capture_default_str();
  app.add_option("--analyzer-time-limit", o.analyzer_time_limit_s,
                 "Time limit of each of the analyzer's replies (seconds)")
      ->type_name("SECONDS")
      ->capture_default_str();
}

std::string check_analyzer_options(const TuneOptions& o) {
  if (!o.cable_measure.empty()) {
    if (!o.cable_length_in) return "--cable-measure needs --cable-length, the cable's length";
    for (const auto& [given, name] : {std::pair{!o.cable.empty(), "--cable"},
                                      std::pair{o.cable_velocity_factor.has_value(), "--cable-vf"},
                                      std::pair{o.cable_impedance.has_value(), "--cable-impedance"},
                                      std::pair{!o.cable_loss_text.empty(), "--cable-loss"},
                                      std::pair{!o.cable_s2p_path.empty(), "--cable-s2p"}}) {
      if (given) return std::string("--cable-measure excludes ") + name + ": it measures them";
    }
  }
  const bool device = !o.analyzer().empty();
  if (!o.record_dir.empty() && !device && o.cable_measure.empty()) {
    return "--record needs the analyzer: give --antenna-analyzer, --measured-analyzer or "
           "--cable-measure";
  }
  if (o.watch && !device) {
    return "--watch needs the analyzer: give --antenna-analyzer or --measured-analyzer";
  }
  if (o.watch && !o.build_readings.empty()) {
    return "--build-readings does not go with --watch: the loop's own builds teach the model";
  }
  if (o.watch_count && !o.watch) return "--watch-count needs --watch";
  if (!o.watch_build_path.empty() && !o.watch) return "--watch-build needs --watch";
  if (o.watch_count && *o.watch_count < 1) {
    return "--watch-count must be a number of sweeps of 1 or more, not " +
           std::to_string(*o.watch_count);
  }
  if (!(o.analyzer_time_limit_s > 0.0) || !(o.analyzer_time_limit_s <= 86400.0)) {
    return "--analyzer-time-limit must be above 0 and at most 86400 (seconds)";
  }
  if (!o.record_dir.empty()) {
    struct stat status {};
    if (::stat(o.record_dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return "--record " + visible_bytes(o.record_dir) + ": no such folder";
    }
  }
  if (!device) return {};
  if (o.watch) {
    for (const auto& [path, name] :
         {std::pair{&o.csv_path, "--csv"}, std::pair{&o.svg_path, "--svg"},
          std::pair{&o.smith_path, "--smith"}, std::pair{&o.rx_plot_path, "--rx-plot"},
          std::pair{&o.csv_summary_path, "--csv-summary"},
          std::pair{&o.tuning_chart_path, "--tuning-chart"}}) {
      if (!path->empty()) {
        return std::string(name) + " does not go with --watch: --record keeps every sweep";
      }
    }
    for (const auto& [given, name] :
         {std::pair{o.omega, "--omega"}, std::pair{o.t_match, "--t-match"}}) {
      if (given) return "--watch tunes a gamma match: not " + std::string(name);
    }
  }
  // Each device stands for a file, and one source gives each input.
  if (!o.antenna_analyzer.empty() && !o.measured_analyzer.empty()) {
    return "--antenna-analyzer and --measured-analyzer: one analyzer sweeps one point; use one";
  }
  for (const auto& [given, name] : {std::pair{!o.antenna_path.empty(), "--antenna"},
                                    std::pair{o.measured.has_value(), "--measured"},
                                    std::pair{!o.measured_path.empty(), "--measured-file"}}) {
    if (given) {
      return std::string(o.antenna_analyzer.empty() ? "--measured-analyzer"
                                                    : "--antenna-analyzer") +
             " stands for --antenna or --measured-file: not with " + name;
    }
  }
  const std::string option =
      o.antenna_analyzer.empty() ? "--measured-analyzer" : "--antenna-analyzer";
  if (o.nec_element() || o.tower_height_in) {
    return option + " and the element to NEC-2 both give the antenna impedance: use one";
  }
  if (o.omega && !o.measured_analyzer.empty() && !o.shunt_capacitance_pf) {
    return "--measured-analyzer with --omega needs --shunt-capacitance, the shunt capacitor as "
           "built";
  }
  return {};
}

}  // namespace gamma_match::tune
