#include "length_scan.h"

#include <gamma_match/engine/gamma_engine.h>

#include <cstdint>

#include "input_impedance.h"
#include "precision.h"
#include "refinement.h"

namespace gamma_match::engine {

ScanOutcome run_length_scan(const DesignInputs& inputs, const WaveQuantities& wave,
                            const GammaSection& section) {
  const double f = inputs.frequency_mhz;
  ScanOutcome outcome;
  LengthScan& scan = outcome.scan;
  scan.previous_resistance = -1.0f;
  // Each step adds about 0.305 electrical degrees at any frequency; step
  // SCAN_STEPS reaches 89.674 degrees, just short of a quarter wave where the
  // shunt reactance would change sign.
  scan.step_length = store(10 / f);
  const Complex ys = stepped_up_admittance(section.stepped_up_impedance);
  for (std::int32_t step_number = 1; step_number <= SCAN_STEPS; ++step_number) {
    scan.step_number = step_number;
    scan.rod_length = store(static_cast<double>(step_number) * wide(scan.step_length));
    scan.point = evaluate_at_length(scan.rod_length, wave, section, ys);

    // The peak test comes first: a resistance that is both not above the
    // previous one and at or above Zf counts as a peak.
    if (resistance_stopped_rising(scan.point.input_resistance, scan.previous_resistance)) {
      outcome.kind = OutcomeKind::PeakBelowFeed;
      outcome.refined_length = scan.rod_length;
      outcome.refined = scan.point;
      outcome.largest_feed_impedance =
          refine_resistance_peak(outcome.refined_length, outcome.refined, wave, section);
      return outcome;
    }
    if (resistance_reaches_feed(scan.point.input_resistance, inputs.line_impedance)) {
      outcome.kind = OutcomeKind::Matched;
      outcome.refined_length = scan.rod_length;
      outcome.refined = scan.point;
      outcome.converged = refine_match_point(inputs.line_impedance, outcome.refined_length,
                                             outcome.refined, wave, section);
      return outcome;
    }
    // A NaN resistance becomes the previous one too: the next peak test
    // cannot fire, the next match test can.
    scan.previous_resistance = scan.point.input_resistance;
  }
  outcome.kind = OutcomeKind::NoSolutionInQuarterWave;
  outcome.largest_feed_impedance = scan.point.input_resistance;
  return outcome;
}

}  // namespace gamma_match::engine
