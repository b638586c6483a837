#include "gamma_match/tune/cli/tune_request.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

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

// The feed line of the options: a named cable or one described by its
// figures (the impedance defaults to the named cable's, else to --line; the
// loss to the named cable's, else none), or the two-port file's table.
FeedPath feed_path_of(const TuneOptions& o, const TwoPortTable* two_port) {
  FeedPath path;
  if (two_port != nullptr) {
    path.two_port = *two_port;
    path.two_port_path = o.cable_s2p_path;
    return path;
  }
  const double length_m = o.cable_length_in.value_or(0.0) * metres_per_inch();
  FeedLine line;
  if (const std::optional<CableType> cable = cable_named(o.cable)) {
    path = cable_path(*cable, length_m);
    line = *path.line;
  } else {
    line.impedance = o.line_impedance;
    line.length_m = length_m;
  }
  if (o.cable_impedance) line.impedance = *o.cable_impedance;
  if (o.cable_velocity_factor) line.velocity_factor = *o.cable_velocity_factor;
  if (o.cable_loss_db_per_100m) {
    line.loss_db_per_100m = *o.cable_loss_db_per_100m;
    line.loss_mhz = o.cable_loss_mhz;
    path.loss_text = o.cable_loss_text;
  }
  path.line = line;
  return path;
}

// The NEC-2 ground by name or by its two constants; none: the default.
std::optional<nec::Ground> ground_of(const TuneOptions& o) {
  if (!o.ground.empty()) return nec::ground_named(o.ground);
  if (o.ground_permittivity && o.ground_conductivity) {
    return nec::Ground{nec::GroundKind::Real, *o.ground_permittivity, *o.ground_conductivity, ""};
  }
  return std::nullopt;
}

}  // namespace

MatchRequest match_of(const TuneOptions& o) {
  if (o.omega) return OmegaMatchRequest{o.shunt_capacitance_pf, o.capacitor_limit_pf};
  if (o.t_match) return TMatchRequest{o.balun_ratio};
  if (o.tower_height_in) {
    return TowerRequest{*o.tower_height_in, o.radials,    o.radial_length_in.value_or(0.0),
                        o.nec_verify,       o.nec_refine, !o.nec_deck_path.empty(),
                        ground_of(o)};
  }
  return GammaRequest{};
}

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
    n.element_taper_in = TubeList(o.element_taper_in);
    n.height_in = o.height_in;
    n.strap_diameter_in = o.strap_diameter_in;
    n.capacitor_inside = o.capacitor_position == "inside";
    n.capacitors_at_rod_ends = o.capacitor_position == "ends";
    n.tube_outside_in = o.capacitor_tube_outside_in;
    n.tube_length_in = o.capacitor_tube_length_in;
    n.ground = ground_of(o);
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
  q.match = match_of(o);
  t.nec2c.program = o.nec2c;
  t.nec2c.time_limit = limit_of(o.nec_time_limit_s);
  q.tuning_chart = !o.tuning_chart_path.empty();
  if (o.band_from_mhz) q.band = BandRequest{*o.band_from_mhz, *o.band_to_mhz};
  if (o.feed_line()) {
    std::optional<TwoPortTable> two_port;
    if (!o.cable_s2p_path.empty()) {
      TwoPortLoad load = load_two_port_file(o.cable_s2p_path);
      if (!load.ok()) {
        t.error = load.error;
        t.exit_status = EXIT_USAGE;
        return t;
      }
      two_port = std::move(load.table);
    }
    q.feed_line = feed_path_of(o, two_port ? &*two_port : nullptr);
  }
  for (const auto& [path, file] :
       {std::pair{&o.antenna_path, &q.antenna}, std::pair{&o.measured_path, &q.readings}}) {
    if (path->empty()) continue;
    *file = read_antenna_file(*path, t.error);
    if (!*file) {
      t.exit_status = EXIT_USAGE;
      return t;
    }
  }
  for (const std::vector<std::string>& build : o.build_readings) {
    // ROD CAP FILE, as CLI11 grouped them.
    const std::optional<double> rod = parse_number(build[0]);
    const std::optional<double> cap = parse_number(build[1]);
    if (!rod || !(*rod > 0.0) || !(*rod < 1e6) || !cap || !(*cap > 0.0) || !(*cap < 1e9)) {
      t.error = "--build-readings " + visible_bytes(build[0]) + ' ' + visible_bytes(build[1]) +
                ' ' + visible_bytes(build[2]) + ": the rod length (" +
                std::string(unit_name(o.unit)) +
                ") and the capacitor (pF) of that build are numbers above 0";
      t.exit_status = EXIT_USAGE;
      return t;
    }
    std::optional<AntennaFile> readings = read_antenna_file(build[2], t.error);
    if (!readings) {
      t.exit_status = EXIT_USAGE;
      return t;
    }
    q.other_builds.push_back({{to_inches(*rod, o.unit), *cap}, std::move(readings->table)});
  }
  return t;
}

int exit_status_of(const AnalysisFailure& failure) {
  return failure.nec ? nec::exit_status_of(*failure.nec) : EXIT_USAGE;
}

}  // namespace gamma_match::tune
