// Byte streams the free-form reader reads from.
#pragma once

#include <gamma_match/console/transfer.h>

#include <cstddef>
#include <string_view>

namespace gamma_match::console {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to capacity bytes into buffer: the count, 0 at the end of
  // input, or the system's error code.
  virtual Transfer read_some(char* buffer, std::size_t capacity) = 0;
};

// Standard input or the input file. Retries interrupted reads.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  Transfer read_some(char* buffer, std::size_t capacity) override;

 private:
  int fd_;
};

// Bytes held in memory, for the tests, benchmarks and fuzz targets (in a
// file of its own, so that the program does not carry it). chunk limits how
// many bytes one read_some delivers, to exercise reads that split lines.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 0)
      : bytes_(bytes), chunk_(chunk) {}
  Transfer read_some(char* buffer, std::size_t capacity) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

}  // namespace gamma_match::console
