#include "fd_transfer.h"

#include <unistd.h>

#include <cerrno>

namespace gamma_match::console {

Transfer read_some(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, capacity);
    if (got >= 0) return {static_cast<std::size_t>(got), 0};
    if (errno != EINTR) return {0, errno};
  }
}

Transfer write_all(int fd, std::string_view bytes, WriteCall write) {
  Transfer done;
  while (done.count < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done.count, bytes.size() - done.count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      done.system_error = written == 0 ? EIO : errno;
      return done;
    }
    done.count += static_cast<std::size_t>(written);
  }
  return done;
}

}  // namespace gamma_match::console
