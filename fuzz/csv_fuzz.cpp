// Fuzzes the CSV antenna reader with any bytes as the file.
//
// Byte 0 of the input sets the size of the pieces a file is read in (from
// the smallest the reader takes upwards); the rest is the file. Checked for
// every file: the invariants of antenna_checks.h, and the same outcome to the
// bit whether the file is read from memory or from a file in pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "antenna_checks.h"
#include "tune/antenna_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gamma_match::tune;
  if (size == 0) return 0;
  const std::size_t buffer_bytes = MAX_ANTENNA_LINE_BYTES + 2 + data[0] * 37u;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const AntennaLoad load = parse_antenna_csv(bytes);
  fuzz::check_load(load);
  fuzz::check_same_from_a_file(bytes, buffer_bytes, load,
                               [](LineReader& lines) { return parse_antenna_csv(lines); });
  return 0;
}
