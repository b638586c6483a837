#include <gamma_match/console/byte_source.h>

#include "fd_transfer.h"

namespace gamma_match::console {

Transfer FdSource::read_some(char* buffer, std::size_t capacity) {
  return console::read_some(fd_, buffer, capacity);
}

}  // namespace gamma_match::console
