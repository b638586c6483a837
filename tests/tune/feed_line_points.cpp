// Prints the readings of a file carried back through a feed line as
// gamma_tune carries them, one line "MHz R X" each with every digit a
// double holds, for comparison with scikit-rf (feed_line_check.py).
//
// usage: feed_line_points READINGS line Z0 VF LENGTH_M DB_PER_100M AT_MHZ
//        feed_line_points READINGS cable NAME LENGTH_M
//        feed_line_points READINGS s2p FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gamma_match/tune/analysis/feed_line_report.h"
#include "gamma_match/tune/files/antenna_file.h"

using namespace gamma_match::tune;

int main(int argc, char** argv) {
  const std::string kind = argc > 2 ? argv[2] : "";
  const auto number = [argv](int i) { return std::strtod(argv[i], nullptr); };
  FeedPath path;
  if (kind == "line" && argc == 8) {
    path.line = FeedLine{number(3), number(4), number(5), number(6), number(7)};
  } else if (kind == "cable" && argc == 5 && cable_named(argv[3])) {
    path.line = line_of(*cable_named(argv[3]), number(4));
  } else if (kind == "s2p" && argc == 4) {
    TwoPortLoad two_port = load_two_port_file(argv[3]);
    if (!two_port.ok()) {
      std::fprintf(stderr, "%s\n", two_port.error.c_str());
      return 2;
    }
    path.two_port = std::move(two_port.table);
    path.two_port_path = argv[3];
  } else {
    std::fprintf(stderr, "usage: see feed_line_points.cpp\n");
    return 2;
  }
  const AntennaLoad readings = load_antenna_file(argv[1]);
  if (!readings.ok()) {
    std::fprintf(stderr, "%s\n", readings.error.c_str());
    return 2;
  }
  const CarriedTable carried = carried_back(path, readings.table, argv[1]);
  if (!carried.error.empty()) {
    std::fprintf(stderr, "%s\n", carried.error.c_str());
    return 2;
  }
  for (const AntennaPoint& p : carried.table.points()) {
    std::printf("%.17g %.17g %.17g\n", p.frequency_mhz, p.impedance.real(), p.impedance.imag());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
