// The floor of a whole run: reads a recording of the program's standard
// output and writes the same bytes to standard output in the same writes.
// The program writes every line, carriage return and line feed included, in
// one write, so the write boundaries are the line ends of the recording.
//
// Only the C library's read and write are used: no streams, no allocation,
// nothing that the C++ runtime would set up at start.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

char g_buffer[1 << 20];

bool write_all(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    static const char kUsage[] = "usage: floor_writer RECORDING\n";
    (void)!::write(STDERR_FILENO, kUsage, sizeof kUsage - 1);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::size_t held = 0;  // bytes at the start of the buffer not yet written
  for (;;) {
    const ssize_t got = ::read(fd, g_buffer + held, sizeof g_buffer - held);
    if (got < 0) return 1;
    if (got == 0) break;
    const std::size_t end = held + static_cast<std::size_t>(got);
    std::size_t line_start = 0;
    std::size_t search = held;
    while (const void* found = std::memchr(g_buffer + search, '\n', end - search)) {
      const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(found) - g_buffer);
      search = i + 1;
      if (i == line_start || g_buffer[i - 1] != '\r') continue;  // a line feed alone
      if (!write_all(g_buffer + line_start, i + 1 - line_start)) return 1;
      line_start = i + 1;
    }
    held = end - line_start;
    if (held == sizeof g_buffer) {
      // A line longer than the whole buffer: no recording of this program
      // has one; write it in pieces.
      if (!write_all(g_buffer, held)) return 1;
      held = 0;
    } else if (line_start > 0) {
      std::memmove(g_buffer, g_buffer + line_start, held);
    }
  }
  // Bytes after the last line end: the program never leaves any, since a
  // pending prompt is discarded.
  if (held > 0 && !write_all(g_buffer, held)) return 1;
  return 0;
}
