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

}  // namespace

std::string render_sweep_summary_csv(const SweepReport& sweep) {
  const SwrMinimum& m = sweep.minimum;
  return std::string(SWEEP_SUMMARY_CSV_HEADER) + "\n" + field(m.found, m.swr) + "," +
         field(m.found, m.frequency_mhz) + "," + band_fields(sweep.swr_2) + "," +
         band_fields(sweep.swr_1_5) + "\n";
}

}  // namespace gamma_match::tune
