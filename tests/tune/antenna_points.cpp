// Prints the points of an antenna file as gamma_tune reads them, one line
// "MHz R X" each with every digit a double holds, for comparison with an
// independent reader (corpus_check.py).
#include <cstdio>

#include "gamma_match/tune/files/antenna_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: antenna_points FILE\n");
    return 2;
  }
  const gamma_match::tune::AntennaLoad load = gamma_match::tune::load_antenna_file(argv[1]);
  if (!load.ok()) {
    std::fprintf(stderr, "%s\n", load.error.c_str());
    return 2;
  }
  for (const std::string& warning : load.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  for (const auto& p : load.table.points()) {
    std::printf("%.17g %.17g %.17g\n", p.frequency_mhz, p.impedance.real(), p.impedance.imag());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
