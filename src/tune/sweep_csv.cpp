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
  std::string out = std::string(SWEEP_CSV_HEADER) + "\n";
  for (const SweepPoint& p : sweep.points) {
    out += field(p.frequency_mhz) + "," + field(p.antenna.real()) + "," + field(p.antenna.imag()) +
           "," + field(p.input.real()) + "," + field(p.input.imag()) + "," + field(p.swr) + "\n";
  }
  return out;
}

}  // namespace gamma_match::tune
