#include "gamma_match/tune/analysis/feed_line_report.h"

#include <cmath>
#include <utility>
#include <vector>

#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

bool finite(Impedance z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// The complaint about a reading that the line gives no finite impedance
// behind: a line so lossy, or a two-port so near a dead end, that the
// reading tells nothing of its far end.
std::string nothing_behind(const FeedPath& path, Impedance reading, double frequency_mhz) {
  std::string why =
      path.line ? format_text("the line's %.1f dB of loss there", path.line->loss_db(frequency_mhz))
                : std::string("the two-port there");
  return format_text(
      "the reading %.2f %+.2fj ohms at %s MHz, carried back through the feed line, "
      "gives no finite impedance: after %s it tells nothing of the far end",
      reading.real(), reading.imag(), shortest(frequency_mhz).c_str(), why.c_str());
}

// value cut to two significant figures, never above it.
double two_figures_down(double value) {
  const double scale = std::pow(10.0, std::floor(std::log10(value)) - 1.0);
  return std::floor(value / scale) * scale;
}

}  // namespace

CarriedTable carried_back(const FeedPath& path, const AntennaTable& readings,
                          const std::string& readings_path) {
  CarriedTable out;
  if (path.two_port && !path.two_port->covers(readings.first_mhz(), readings.last_mhz())) {
    out.error = format_text(
        "%s covers %s to %s MHz, but the readings of %s reach from %s to %s MHz",
        visible_bytes(path.two_port_path).c_str(), shortest(path.two_port->first_mhz()).c_str(),
        shortest(path.two_port->last_mhz()).c_str(), visible_bytes(readings_path).c_str(),
        shortest(readings.first_mhz()).c_str(), shortest(readings.last_mhz()).c_str());
    return out;
  }
  std::vector<AntennaPoint> points;
  points.reserve(readings.points().size());
  for (const AntennaPoint& p : readings.points()) {
    const Impedance back = path.back(p.frequency_mhz, p.impedance);
    if (!finite(back)) {
      out.error =
          visible_bytes(readings_path) + ": " + nothing_behind(path, p.impedance, p.frequency_mhz);
      return out;
    }
    points.push_back({p.frequency_mhz, back});
  }
  out.table = AntennaTable(std::move(points));
  return out;
}

std::optional<FeedLineReport> carry_back(const AnalysisRequest& request, AnalysisRequest& carried,
                                         std::string& error) {
  const FeedPath& path = *request.feed_line;
  carried = request;
  FeedLineReport r;
  r.path = path;
  r.option = request.reading ? "--measured" : request.readings ? "--measured-file" : "--antenna";
  r.to_element = !request.reading && !request.readings;
  const double f = request.frequency_mhz;
  r.frequency_mhz = f;
  if (path.line) {
    r.loss_db = path.line->loss_db(f);
    r.electrical_deg = path.line->electrical_degrees(f);
  }
  if (request.reading) {
    if (path.two_port && !path.two_port->covers(f, f)) {
      error = format_text("%s covers %s to %s MHz, not the reading's %s MHz",
                          visible_bytes(path.two_port_path).c_str(),
                          shortest(path.two_port->first_mhz()).c_str(),
                          shortest(path.two_port->last_mhz()).c_str(), shortest(f).c_str());
      return std::nullopt;
    }
    if (path.two_port) r.two_port_turn = path.two_port->largest_s21_turn(f, f);
    r.reading = *request.reading;
    r.carried = path.back(f, r.reading);
    if (!finite(r.carried)) {
      error = "--measured: " + nothing_behind(path, r.reading, f);
      return std::nullopt;
    }
    carried.reading = r.carried;
    return r;
  }
  std::optional<AntennaFile>& file = request.readings ? carried.readings : carried.antenna;
  if (!file) {
    error = "the feed line needs the readings taken through it";
    return std::nullopt;
  }
  if (path.two_port) {
    r.two_port_turn =
        path.two_port->largest_s21_turn(file->table.first_mhz(), file->table.last_mhz());
  }
  CarriedTable back = carried_back(path, file->table, file->name);
  if (!back.error.empty()) {
    error = back.error;
    return std::nullopt;
  }
  r.reading = file->table.at(f);
  file->table = std::move(back.table);
  r.carried = file->table.at(f);
  return r;
}

std::string two_port_step_warning(const FeedLineReport& feed_line) {
  const TwoPortTurn& turn = feed_line.two_port_turn;
  if (!(turn.degrees > TWO_PORT_TURN_WARNING_DEG)) return {};
  const double step_mhz = turn.to_mhz - turn.from_mhz;
  return format_text(
      "%s turns S21 by %.1f degrees from %s to %s MHz, too far between points for the "
      "line's length to be interpolated; measure it in steps of at most %s MHz",
      visible_bytes(feed_line.path.two_port_path).c_str(), turn.degrees,
      shortest(turn.from_mhz).c_str(), shortest(turn.to_mhz).c_str(),
      format_text("%g", two_figures_down(step_mhz * TWO_PORT_TURN_WARNING_DEG / turn.degrees))
          .c_str());
}

std::string two_port_gain_warning(const FeedPath& path) {
  if (!path.two_port) return {};
  double worst = 0.0;
  const char* terms = "";
  double at_mhz = 0.0;
  for (const TwoPortPoint& p : path.two_port->points()) {
    const PowerBalance balance = power_balance(p);
    for (const auto& [value, name] : {std::pair{balance.port1, "|S11|^2 + |S21|^2"},
                                      std::pair{balance.port2, "|S22|^2 + |S12|^2"}}) {
      if (value > worst) {
        worst = value;
        terms = name;
        at_mhz = p.frequency_mhz;
      }
    }
  }
  if (!(worst > TWO_PORT_NOISE_BALANCE)) return {};
  return format_text(
      "%s: it gives out more power than it takes in: %s is %.4g at %s MHz, above the %g that an "
      "analyzer's noise explains; check its calibration and ports",
      visible_bytes(path.two_port_path).c_str(), terms, worst, shortest(at_mhz).c_str(),
      TWO_PORT_NOISE_BALANCE);
}

std::string feed_path_description(const FeedPath& path, LengthUnit unit) {
  if (path.two_port) return "the two-port " + displayable(path.two_port_path);
  const FeedLine& l = *path.line;
  const double length_in = l.length_m / metres_per_inch();
  std::string text = given_length_text(length_in, unit) + " of ";
  text += path.cable_name.empty() ? "line" : path.cable_name;
  text += format_text(" (%s ohms, VF %s, ", shortest(l.impedance).c_str(),
                      shortest(l.velocity_factor).c_str());
  text += path.loss_text.empty() ? std::string("lossless") : visible_bytes(path.loss_text);
  text += ')';
  return text;
}

}  // namespace gamma_match::tune
