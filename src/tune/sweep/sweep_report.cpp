#include "gamma_match/tune/sweep/sweep_report.h"

#include <algorithm>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

std::vector<SweepPoint> points_with_refined(const SweepReport& sweep) {
  std::vector<SweepPoint> points = sweep.points;
  const auto by_frequency = [](const SweepPoint& a, const SweepPoint& b) {
    return a.frequency_mhz < b.frequency_mhz;
  };
  if (points.empty() || !std::is_sorted(points.begin(), points.end(), by_frequency)) return points;
  std::vector<SweepPoint> extra = sweep.refined;
  if (sweep.at_design) extra.push_back(*sweep.at_design);
  for (const SweepPoint& p : extra) {
    const auto place = std::lower_bound(points.begin(), points.end(), p, by_frequency);
    const bool repeated = place != points.end() && place->frequency_mhz == p.frequency_mhz;
    if (!repeated && place != points.begin() && place != points.end()) points.insert(place, p);
  }
  return points;
}

std::string antenna_caption(const SweepReport& sweep) {
  std::string caption = sweep.corrected ? "the corrected build; " : "";
  switch (sweep.source) {
    case SweepAntenna::Held: {
      const double x = sweep.held.imag() == 0.0 ? 0.0 : sweep.held.imag();  // no "-0"
      return caption + "antenna impedance held at " + shortest(sweep.held.real()) + " " +
             (x >= 0.0 ? "+" : "") + shortest(x) + "j ohms";
    }
    case SweepAntenna::File:
      return caption + "antenna impedance from " + sweep.antenna_path;
    case SweepAntenna::Nec:
      return caption +
             "antenna impedance from NEC-2's bare element; solid: the model, dashed: "
             "NEC-2";
    case SweepAntenna::Readings:
      break;
  }
  return caption + "antenna impedance behind the readings in " + sweep.antenna_path;
}

}  // namespace gamma_match::tune
