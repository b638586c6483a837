#include "console/free_form_reader.h"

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
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<long>(n);
}

// Placeholder until the reader is written: takes nothing, ends input.
struct FreeFormReader::State {
  std::function<void()> before_read;
};

FreeFormReader::FreeFormReader(ByteSource&, std::function<void()> before_read, ReaderOptions)
    : state_(new State{std::move(before_read)}) {}
FreeFormReader::~FreeFormReader() { delete state_; }

std::optional<InputFault> FreeFormReader::read_number(float&) {
  if (state_->before_read) state_->before_read();
  return InputFault{FAULT_END_OF_FILE, 0};
}
std::optional<InputFault> FreeFormReader::read_character(char&) {
  if (state_->before_read) state_->before_read();
  return InputFault{FAULT_END_OF_FILE, 0};
}

}  // namespace gamma_match::console
