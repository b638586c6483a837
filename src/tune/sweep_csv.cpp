#include "sweep_csv.h"

#include <cmath>

#include "text_fields.h"

namespace gamma_match::tune {

namespace {

// An infinite SWR is written "inf", an undefined one "nan", as spreadsheet
// and numeric readers take them.
std::string field(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return shortest(value);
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
      out += "," + field(n.input.real()) + "," + field(n.input.imag()) + "," + field(n.swr) + "," +
             field(n.average_gain);
    }
    out += "\n";
  }
  return out;
}

}  // namespace gamma_match::tune
