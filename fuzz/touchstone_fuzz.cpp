// Fuzzes the Touchstone reader with any bytes as the file: the input's layout
// and the checks are those of fuzz_reader in antenna_checks.h.
#include <cstddef>
#include <cstdint>

#include "antenna_checks.h"
#include "gamma_match/tune/files/touchstone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gamma_match::tune;
  return fuzz::fuzz_reader(data, size, [](LineReader& lines) { return parse_touchstone(lines); });
}
