// Reads and writes on the program's descriptors, each retried when a signal
// interrupts it.
#pragma once

#include <gamma_match/console/transfer.h>

#include <string_view>

namespace gamma_match::console {

// Up to capacity bytes from fd.
Transfer read_some(int fd, char* buffer, std::size_t capacity);

// All of bytes to fd, however many writes that takes; on a refusal, the
// count written before it.
Transfer write_all(int fd, std::string_view bytes);

}  // namespace gamma_match::console
