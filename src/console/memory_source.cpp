/*
 * Copies bytes from the front of an in-memory view; a nonzero chunk_ caps each read, and an
 * exhausted view yields zero.
 */
#include <gamma_match/console/byte_source.h>

#include <cstring>

namespace gamma_match::console {

Transfer MemorySource::read_some(char* buffer, std::size_t capacity) {
  std::size_t n = bytes_.size() < capacity ? bytes_.size() : capacity;
  if (chunk_ != 0 && n > chunk_) n = chunk_;
  if (n != 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return {n, 0};
}

}  // namespace gamma_match::console
