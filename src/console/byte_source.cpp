#include <gamma_match/console/byte_source.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gamma_match::console {

long FdSource::read_some(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, capacity);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

long MemorySource::read_some(char* buffer, std::size_t capacity) {
  std::size_t n = bytes_.size() < capacity ? bytes_.size() : capacity;
  if (chunk_ != 0 && n > chunk_) n = chunk_;
  if (n != 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<long>(n);
}

}  // namespace gamma_match::console
