// Fuzzes the feed line's two-port reader with any bytes as the file: it
// fails with a message or gives points of finite, increasing, non-negative
// frequency whose S-parameters are finite with S21 and S12 not 0, and the
// same from memory as from a file read in small pieces; a reading carried
// back through it, and forward again, never crashes.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "antenna_checks.h"
#include "gamma_match/tune/files/touchstone_two_port.h"

namespace {

using namespace gamma_match::tune;

bool finite(std::complex<double> z) {
  return std::isfinite(z.real()) && std::isfinite(z.imag());
}

void check_load(const TwoPortLoad& load) {
  if (!load.ok()) {
    fuzz::check(load.table.points().empty(), "a table beside an error");
    return;
  }
  const auto& points = load.table.points();
  fuzz::check(!points.empty() && points.size() <= MAX_ANTENNA_POINTS, "points out of bounds");
  fuzz::check(load.table.reference() > 0.0, "a reference resistance not above 0");
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TwoPortPoint& p = points[i];
    fuzz::check(std::isfinite(p.frequency_mhz) && p.frequency_mhz >= 0.0, "a bad frequency");
    if (i > 0) fuzz::check(p.frequency_mhz > points[i - 1].frequency_mhz, "not increasing");
    fuzz::check(finite(p.s11) && finite(p.s21) && finite(p.s12) && finite(p.s22),
                "an S-parameter that is not finite");
    fuzz::check(std::abs(p.s21) > 0.0 && std::abs(p.s12) > 0.0, "S21 or S12 of 0");
  }
  const double middle = (load.table.first_mhz() + load.table.last_mhz()) / 2.0;
  const Impedance back = two_port_load(load.table, middle, Impedance(50.0, 10.0));
  (void)two_port_input(load.table, middle, back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t buffer_bytes = MAX_ANTENNA_LINE_BYTES + 2 + data[0] * 37u;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const TwoPortLoad load = parse_two_port(bytes);
  check_load(load);
  const int fd = ::memfd_create("two_port", MFD_CLOEXEC);
  fuzz::check(fd >= 0, "memfd_create failed");
  fuzz::check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
              "write to the memory file failed");
  fuzz::check(::lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
  LineReader lines(fd, buffer_bytes);
  const TwoPortLoad from_file = parse_two_port(lines);
  ::close(fd);
  fuzz::check(from_file.error == load.error, "the error depends on the pieces");
  fuzz::check(from_file.table.points().size() == load.table.points().size(),
              "the points depend on the pieces");
  return 0;
}
