// Reads and writes on the program's descriptors, each retried when a signal
// interrupts it.
#pragma once

#include <gamma_match/console/fd_write.h>
#include <gamma_match/console/transfer.h>

#include <string_view>

namespace gamma_match::console {

// Up to capacity bytes from fd.
Transfer read_some(int fd, char* buffer, std::size_t capacity);

}  // namespace gamma_match::console
