#include "gamma_match/tune/cli/tune_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/files/antenna_file.h"

namespace gamma_match::tune {

namespace {

// A time limit in whole milliseconds, at least one, however long or short
// the seconds given.
std::chrono::milliseconds limit_of(double seconds) {
  constexpr double LONGEST_S = 1e9;
  return std::chrono::milliseconds(
      std::max(1LL, std::llround(std::min(seconds, LONGEST_S) * 1000.0)));
}

// The file at path, read whole, or the reader's complaint in error.
std::optional<AntennaFile> read_antenna_file(const std::string& path, std::string& error) {
  AntennaLoad load = load_antenna_file(path);
  if (!load.ok()) {
    error = load.error;
    return std::nullopt;
  }
  return AntennaFile{path, std::move(load.table), std::move(load.warnings)};
}

}  // namespace

TuneRequest request_of(const TuneOptions& o) {
  TuneRequest t;
  AnalysisRequest& q = t.request;
  q.frequency_mhz = o.frequency_mhz;
  if (o.impedance_given) q.impedance = Impedance(o.resistance, o.reactance);
  q.line_impedance = o.line_impedance;
  q.element_diameter = o.element_diameter;
  q.rod_diameter = o.rod_diameter;
  q.spacing = o.spacing;
  q.unit = o.unit;
  q.rod_length_in = o.rod_length_in;
  q.capacitance_pf = o.capacitance_pf;
  q.power_w = o.power_w;
  q.sweep = o.sweep;
  q.reading = o.measured;
  if (o.capacitor_tube_in) {
    q.coax = CoaxRequest{*o.capacitor_tube_in, o.capacitor_rod_in, o.dielectric, o.permittivity};
  }
  if (o.nec_element()) {
    NecRequest n;
    n.element_length_in = o.element_length_in;
    n.height_in = o.height_in;
    n.driven_tag = o.driven_tag;
    n.verify = o.nec_verify;
    n.refine = o.nec_refine;
    n.deck = !o.nec_deck_path.empty();
    if (!o.nec_base_path.empty()) {
      const nec::NecOutcome<std::string> text = nec::read_deck_file(o.nec_base_path);
      if (!text.ok()) {
        t.error = text.error().message;
        t.exit_status = nec::exit_status_of(text.error().kind);
        return t;
      }
      n.base_deck_name = o.nec_base_path;
      n.base_deck_text = text.value();
    }
    q.nec = std::move(n);
  }
  if (o.omega) q.omega = OmegaMatchRequest{o.shunt_capacitance_pf, o.capacitor_limit_pf};
  t.nec2c.program = o.nec2c;
  t.nec2c.time_limit = limit_of(o.nec_time_limit_s);
  for (const auto& [path, file] :
       {std::pair{&o.antenna_path, &q.antenna}, std::pair{&o.measured_path, &q.readings}}) {
    if (path->empty()) continue;
    *file = read_antenna_file(*path, t.error);
    if (!*file) {
      t.exit_status = EXIT_USAGE;
      return t;
    }
  }
  return t;
}

int exit_status_of(const AnalysisFailure& failure) {
  return failure.nec ? nec::exit_status_of(*failure.nec) : EXIT_USAGE;
}

}  // namespace gamma_match::tune
