#include "gamma_match/tune/reports/sweep_csv.h"

#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// A value that is not a finite number, such as the SWR of a load that
// reflects everything, is an empty field: a value that is not there, as
// spreadsheets and numeric readers take it.
std::string field(double value) {
  return std::isfinite(value) ? shortest(value) : std::string();
}

}  // namespace

std::string render_sweep_csv(const SweepReport& sweep) {
  const bool nec = sweep.nec.size() == sweep.points.size() && !sweep.nec.empty();
  std::string out = std::string(SWEEP_CSV_HEADER) + (nec ? SWEEP_CSV_NEC_COLUMNS : "") + "\n";
  for (std::size_t i = 0; i < sweep.points.size(); ++i) {
    const SweepPoint& p = sweep.points[i];
    out += field(p.frequency_mhz) + "," + field(p.antenna.real()) + "," + field(p.antenna.imag()) +
           "," + field(p.input.real()) + "," + field(p.input.imag()) + "," + field(p.swr);
    if (nec) {
      const SolvedPoint& n = sweep.nec[i];
      out += ',' + field(n.input.real()) + ',' + field(n.input.imag()) + ',' + field(n.swr) + ',' +
             field(n.average_gain);
    }
    out += "\n";
  }
  return out;
}

}  // namespace gamma_match::tune
