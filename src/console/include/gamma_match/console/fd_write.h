// Writing all of a text to a descriptor: the one loop that every program
// here writes through (the dialog's output and messages, gamma_tune's
// report, messages and files).
#pragma once

#include <gamma_match/console/transfer.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace gamma_match::console {

// The system call a write goes through: ::write, or a test's failing one.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);

// All of bytes to fd, however many writes that takes, each retried when a
// signal interrupts it. On a refusal: the count written before it and the
// system's error, EIO for a write that takes nothing.
Transfer write_all(int fd, std::string_view bytes, WriteCall write = ::write);

}  // namespace gamma_match::console
