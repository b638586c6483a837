// The floor of a whole run: reads a recording of the program's standard
// output and writes the same bytes to standard output in the same writes.
// The program writes every line, carriage return and line feed included, in
// one write, so the write boundaries are the line ends of the recording.
//
//   floor_writer RECORDING [DESIGN_MARK STEPS...]
//
// With DESIGN_MARK and a list of step counts, every written line that begins
// with DESIGN_MARK (the first line of a design) is preceded by the floor of
// a length scan: the double-precision tangent and the three divisions of each
// step, for the next count of the list, taken in turn. That is the floor of
// writes and of the computation that no exact program can leave out.
//
// Only the C library's read and write (and the tangent) are used: no
// streams, no allocation, nothing that the C++ runtime would set up at start.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

char g_buffer[1 << 20];

// Read through a volatile so that no step is computed at build time.
volatile double g_wavelength = 831.180054f;
volatile double g_line_impedance = 339.018799f;
volatile double g_sink = 0.0;

bool write_all(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Per step: the rod's electrical length (a division by the wavelength), its
// tangent, the rod's admittance (a division by the shunt reactance) and the
// reciprocal of the total admittance (a division).
void scan_floor(long steps) {
  const double wavelength = g_wavelength;
  const double line_impedance = g_line_impedance;
  const double two_pi = 2.0 * static_cast<double>(3.14159265358979f);
  const float step = static_cast<float>(10.0 / 14.2f);
  double sum = 0.0;
  for (long n = 1; n <= steps; ++n) {
    const float length = static_cast<float>(static_cast<double>(n) * step);
    const double theta = (two_pi * length) / wavelength;
    const double b = -1.0 / (line_impedance * std::tan(theta)) + 0.0026;
    sum += 1.0 / (0.0066 * 0.0066 + b * b);
  }
  g_sink = sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc == 3) {
    static const char USAGE[] = "usage: floor_writer RECORDING [DESIGN_MARK STEPS...]\n";
    (void)!::write(STDERR_FILENO, USAGE, sizeof USAGE - 1);
    return 2;
  }
  const char* mark = argc > 3 ? argv[2] : nullptr;
  const std::size_t mark_size = mark != nullptr ? std::strlen(mark) : 0;
  char** const steps = argv + 3;
  const int step_counts = argc > 3 ? argc - 3 : 0;
  int next_design = 0;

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
      const std::size_t size = i + 1 - line_start;
      if (mark != nullptr && size >= mark_size &&
          std::memcmp(g_buffer + line_start, mark, mark_size) == 0) {
        scan_floor(std::atol(steps[next_design]));
        next_design = (next_design + 1) % step_counts;
      }
      if (!write_all(g_buffer + line_start, size)) return 1;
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
