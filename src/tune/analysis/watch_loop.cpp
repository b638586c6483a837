#include "gamma_match/tune/analysis/watch_loop.h"

#include <utility>

namespace gamma_match::tune {

namespace {

// The first sweep of each build is the one kept: a builder moves the strap
// first and types the new build after, so the last sweeps under a build's
// name may be of the next one.
constexpr std::size_t MOST_BUILDS = 16;

void remember(std::vector<BuildReadings>& history, BuildReadings sweep) {
  for (const BuildReadings& b : history) {
    if (b.build.rod_length_in == sweep.build.rod_length_in &&
        b.build.capacitance_pf == sweep.build.capacitance_pf) {
      return;
    }
  }
  if (history.size() == MOST_BUILDS) history.erase(history.begin());
  history.push_back(std::move(sweep));
}

// The readings of a sweep at the gamma's input: carried back through the
// feed line they were taken through.
AntennaTable at_gamma(const AntennaTable& readings, const AnalysisRequest& q) {
  if (!q.feed_line) return readings;
  std::vector<AntennaPoint> points;
  for (const AntennaPoint& p : readings.points()) {
    points.push_back({p.frequency_mhz, q.feed_line->back(p.frequency_mhz, p.impedance)});
  }
  return AntennaTable(std::move(points));
}

}  // namespace

WatchLoop::Outcome WatchLoop::take(AnalysisRequest q, AntennaFile sweep, bool readings,
                                   const std::optional<BuiltMatch>& build) {
  std::optional<SpacingFit> fit;
  if (readings && build) {
    remember(history_, {*build, at_gamma(sweep.table, q)});
    fit = fit_spacing(q.geometry_inputs(), history_);
    if (fit->builds < 2) fit.reset();
    // The next move comes from the model the builds taught.
    if (fit && fit->used) q.spacing = fit->fitted_spacing;
  }
  (readings ? q.readings : q.antenna) = std::move(sweep);
  if (build) {
    q.rod_length_in = build->rod_length_in;
    q.capacitance_pf = build->capacitance_pf;
  }
  Outcome outcome{analyse(q), std::nullopt};
  if (!outcome.analysis.ok()) return outcome;
  WatchStep step = watch_step(outcome.analysis.report);
  step.fit = fit;
  if (last_) {
    step.swr_before = last_->swr;
    step.band_before = last_->band;
  }
  outcome.step = step;
  last_ = std::move(step);
  return outcome;
}

}  // namespace gamma_match::tune
