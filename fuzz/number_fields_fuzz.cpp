// libFuzzer target for the number fields: the first 4 bytes are a float bit
// pattern (little-endian), rendered in every field the dialog uses (11.2,
// 12.4, 5.1 and the free-form value). Two further bytes, when present, pick
// one more field of width 1 to 40 with 0 to 4 decimals. Each text must have
// exactly its field's width and equal the independent rendering.

#include <gamma_match/console/number_fields.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_fields_reference.h"

namespace {

struct Field {
  int width;
  int decimals;
};
constexpr Field DIALOG_FIELDS[] = {{11, 2}, {12, 4}, {5, 1}};

[[noreturn]] void fail(std::uint32_t bits, const char* field, const std::string& fast,
                       const std::string& reference) {
  std::fprintf(stderr, "0x%08x %s: fields \"%s\" (%zu chars), reference \"%s\"\n", bits, field,
               fast.c_str(), fast.size(), reference.c_str());
  std::abort();
}

void check_fixed(std::uint32_t bits, Field f) {
  const float value = std::bit_cast<float>(bits);
  const std::string fast = gamma_match::console::format_fixed_point(value, f.width, f.decimals);
  const std::string reference = gamma_match::reference::fixed_point(value, f.width, f.decimals);
  if (fast.size() != static_cast<std::size_t>(f.width) || fast != reference) {
    char name[16];
    std::snprintf(name, sizeof name, "%d.%d", f.width, f.decimals);
    fail(bits, name, fast, reference);
  }
}

void check_free(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  const std::string fast = gamma_match::console::format_free_value(value);
  const std::string reference = gamma_match::reference::free_value(value);
  if (fast.size() != 15 || fast != reference) fail(bits, "free", fast, reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t bits =
      static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
      static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  for (const Field& f : DIALOG_FIELDS) check_fixed(bits, f);
  check_free(bits);
  if (size >= 6) check_fixed(bits, {1 + data[4] % 40, data[5] % 5});
  return 0;
}
