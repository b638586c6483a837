#include "gamma_match/tune/analysis/feed_line_report.h"

#include <vector>

#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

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
  if (request.reading) {
    if (path.two_port && !path.two_port->covers(f, f)) {
      error = format_text("%s covers %s to %s MHz, not the reading's %s MHz",
                          visible_bytes(path.two_port_path).c_str(),
                          shortest(path.two_port->first_mhz()).c_str(),
                          shortest(path.two_port->last_mhz()).c_str(), shortest(f).c_str());
      return std::nullopt;
    }
    r.reading = *request.reading;
    r.carried = path.back(f, r.reading);
    carried.reading = r.carried;
    return r;
  }
  std::optional<AntennaFile>& file = request.readings ? carried.readings : carried.antenna;
  if (!file) {
    error = "the feed line needs the readings taken through it";
    return std::nullopt;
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
