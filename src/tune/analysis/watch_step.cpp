#include "gamma_match/tune/analysis/watch_step.h"

#include <vector>

namespace gamma_match::tune {

namespace {

// The antenna at the element across the sweep: behind the readings, or the
// antenna file carried back through the feed line it was taken through.
AntennaTable element_antenna(const TuneReport& r) {
  std::vector<AntennaPoint> points;
  if (r.correction) {
    for (const Correction& c : r.correction->each) points.push_back({c.frequency_mhz, c.antenna});
  } else if (r.request.antenna) {
    for (const AntennaPoint& p : r.request.antenna->table.points()) {
      const Impedance z = r.request.feed_line
                              ? r.request.feed_line->back(p.frequency_mhz, p.impedance)
                              : p.impedance;
      points.push_back({p.frequency_mhz, z});
    }
  }
  return AntennaTable(std::move(points));
}

}  // namespace

WatchStep watch_step(const TuneReport& r) {
  WatchStep step;
  step.readings = r.correction.has_value();
  step.build = r.as_built.built;
  step.frequency_mhz = r.request.frequency_mhz;
  step.swr = r.as_built.mismatch.swr;
  const AntennaTable antenna = element_antenna(r);
  if (antenna.points().size() >= 2) {
    std::vector<double> grid;
    for (const AntennaPoint& p : antenna.points()) grid.push_back(p.frequency_mhz);
    const auto swr_at = [&](double f) {
      return mismatch_against(evaluate_model(r.geometry, step.build, f, antenna.at(f)).input,
                              r.request.line_impedance)
          .swr;
    };
    step.band = find_swr_band(swr_at, grid, step.frequency_mhz, SWR_LIMIT_2);
  }
  if (r.correction) {
    const Correction& c = r.correction->at_design;
    if (c.matched()) {
      step.move = c.change;
    } else {
      step.largest_line = c.design.outcome.largest_feed_impedance;
    }
  } else if (r.design.matched()) {
    step.move = BuildChange{step.build, designed_match(r.design)};
  } else {
    step.largest_line = r.design.outcome.largest_feed_impedance;
  }
  return step;
}

}  // namespace gamma_match::tune
