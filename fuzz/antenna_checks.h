// The invariants every antenna file reading keeps, for the fuzz targets of
// the readers and of the whole pipeline.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/model/antenna_table.h"

namespace gamma_match::tune::fuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "antenna fuzz: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

inline bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A load either fails with a message or holds a table of finite points in
// increasing, non-negative frequency whose interpolation is finite and lies
// between its neighbours' values; warnings come a few to a kind.
inline void check_load(const AntennaLoad& load) {
  check(load.warnings.size() <= 8, "more warnings than kinds");
  for (const std::string& w : load.warnings) check(!w.empty(), "an empty warning");
  if (!load.ok()) {
    check(load.table.points().empty(), "a table beside an error");
    return;
  }
  const auto& points = load.table.points();
  check(!points.empty(), "a table without points and without an error");
  check(points.size() <= MAX_ANTENNA_POINTS, "more points than the bound");
  for (std::size_t i = 0; i < points.size(); ++i) {
    const AntennaPoint& p = points[i];
    check(std::isfinite(p.frequency_mhz) && p.frequency_mhz >= 0.0,
          "a frequency not finite or < 0");
    check(std::isfinite(p.impedance.real()) && std::isfinite(p.impedance.imag()),
          "an impedance that is not finite");
    if (i > 0) check(p.frequency_mhz > points[i - 1].frequency_mhz, "frequencies not increasing");
  }
  for (std::size_t i = 0; i + 1 < points.size() && i < 64; ++i) {
    const AntennaPoint& lo = points[i];
    const AntennaPoint& hi = points[i + 1];
    for (const double t : {0.25, 0.5, 0.75}) {
      const double f = lo.frequency_mhz + t * (hi.frequency_mhz - lo.frequency_mhz);
      const Impedance z = load.table.at(f);
      check(std::isfinite(z.real()) && std::isfinite(z.imag()), "interpolation not finite");
      check(z.real() >= std::min(lo.impedance.real(), hi.impedance.real()) &&
                z.real() <= std::max(lo.impedance.real(), hi.impedance.real()),
            "interpolated R outside its neighbours");
      check(z.imag() >= std::min(lo.impedance.imag(), hi.impedance.imag()) &&
                z.imag() <= std::max(lo.impedance.imag(), hi.impedance.imag()),
            "interpolated X outside its neighbours");
    }
  }
}

// The same bytes read from memory and from a file in small pieces give the
// same outcome, to the bit.
template <typename Parse>
void check_same_from_a_file(std::string_view bytes, std::size_t buffer_bytes,
                            const AntennaLoad& load, Parse parse) {
  const int fd = ::memfd_create("antenna", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create failed");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "write to the memory file failed");
  check(::lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
  LineReader lines(fd, buffer_bytes);
  const AntennaLoad from_file = parse(lines);
  ::close(fd);
  check(from_file.error == load.error, "the error depends on the pieces");
  check(from_file.warnings == load.warnings, "the warnings depend on the pieces");
  const auto& a = load.table.points();
  const auto& b = from_file.table.points();
  check(a.size() == b.size(), "the points depend on the pieces");
  for (std::size_t i = 0; i < a.size(); ++i) {
    check(same_bits(a[i].frequency_mhz, b[i].frequency_mhz) &&
              same_bits(a[i].impedance.real(), b[i].impedance.real()) &&
              same_bits(a[i].impedance.imag(), b[i].impedance.imag()),
          "a point depends on the pieces");
  }
}

// One fuzz input for a reader: byte 0 sets the size of the pieces a file is
// read in (from the smallest the reader takes upwards), the rest is the
// file. The outcome keeps check_load's invariants and is the same from
// memory and from a file in pieces.
template <typename Parse>
int fuzz_reader(const std::uint8_t* data, std::size_t size, Parse parse) {
  if (size == 0) return 0;
  const std::size_t buffer_bytes = MAX_ANTENNA_LINE_BYTES + 2 + data[0] * 37u;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  LineReader memory(bytes);
  const AntennaLoad load = parse(memory);
  check_load(load);
  check_same_from_a_file(bytes, buffer_bytes, load, parse);
  return 0;
}

}  // namespace gamma_match::tune::fuzz
