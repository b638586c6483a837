#include "gamma_match/tune/analysis/feed_line_report.h"

#include <vector>

#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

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
    line = line_of(*cable, length_m);
    path.cable_name = cable->name;
    path.loss_text =
        format_text("%s dB/100 ft at %s MHz", shortest(cable->loss_db_per_100ft).c_str(),
                    shortest(cable->loss_mhz).c_str());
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

std::string read_through_option(const TuneOptions& o) {
  if (o.measured) return "--measured";
  if (!o.measured_path.empty()) return "--measured-file";
  return "--antenna";
}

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
    points.push_back({p.frequency_mhz, path.back(p.frequency_mhz, p.impedance)});
  }
  out.table = AntennaTable(std::move(points));
  return out;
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
