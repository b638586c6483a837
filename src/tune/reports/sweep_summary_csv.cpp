#include "gamma_match/tune/reports/sweep_summary_csv.h"

#include <cmath>

#include "gamma_match/tune/text/figures.h"

namespace gamma_match::tune {

namespace {

// The band edges and the lowest SWR are found by searching between the
// grid's frequencies: computed figures, written to CSV_SIGNIFICANT_DIGITS
// (a width of 0.35 MHz, not the 0.34999999999999964 of its subtraction).
std::string field(bool present, double value) {
  return present && std::isfinite(value) ? significant(value, CSV_SIGNIFICANT_DIGITS)
                                         : std::string();
}

std::string flag(bool present, bool value) {
  if (!present) return {};
  return value ? "true" : "false";
}

std::string band_fields(const SwrBand& band) {
  return field(band.found, band.low_mhz) + "," + field(band.found, band.high_mhz) + "," +
         field(band.found, band.width_mhz()) + "," + flag(band.found, band.low_open) + "," +
         flag(band.found, band.high_open);
}

// The lowest SWR and the two bands of one curve.
std::string findings_fields(const SwrMinimum& m, const SwrBand& swr_2, const SwrBand& swr_1_5) {
  return field(m.found, m.swr) + "," + field(m.found, m.frequency_mhz) + "," + band_fields(swr_2) +
         "," + band_fields(swr_1_5);
}

}  // namespace

std::string render_sweep_summary_csv(const SweepReport& sweep) {
  const std::optional<SolvedFindings>& n = sweep.nec_findings;
  std::string out = std::string(SWEEP_SUMMARY_CSV_HEADER) +
                    (n ? SWEEP_SUMMARY_CSV_NEC_COLUMNS : "") + "\n" +
                    findings_fields(sweep.minimum, sweep.swr_2, sweep.swr_1_5);
  if (n) {
    out += ',';
    out += findings_fields(n->minimum, n->swr_2, n->swr_1_5);
  }
  out += '\n';
  return out;
}

}  // namespace gamma_match::tune
