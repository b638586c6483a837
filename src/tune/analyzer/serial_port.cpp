#include "gamma_match/tune/analyzer/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gamma_match/tune/analyzer/interrupts.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// What the reason for a failed open means for the user.
std::string open_advice(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return " (is the analyzer plugged in? its port is one of ls /dev/ttyACM*)";
    case EACCES:
    case EPERM:
      return " (the port belongs to the dialout group: join it and log in again)";
    case EBUSY:
      return " (another program has the port open)";
    default:
      return {};
  }
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::open(const std::string& path, std::string& error) {
  const std::string shown = visible_bytes(path);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    error = "cannot open " + shown + ": " + std::strerror(e) + open_advice(e);
    return nullptr;
  }
  termios saved{};
  if (::isatty(fd) != 1 || ::tcgetattr(fd, &saved) != 0) {
    ::close(fd);
    error = shown + " is not a serial port (the analyzer's is a device such as /dev/ttyACM0)";
    return nullptr;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    const int e = errno;
    ::close(fd);
    error = "cannot have " + shown + " to this program alone: " + std::strerror(e);
    return nullptr;
  }
  termios raw = saved;
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  // VMIN 1: a read without bytes is EAGAIN (O_NONBLOCK), never the 0 of
  // a hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // USB analyzers ignore the rate; a serial adapter's is the shell's usual.
  (void)::cfsetispeed(&raw, B115200);
  (void)::cfsetospeed(&raw, B115200);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    const int e = errno;
    (void)::ioctl(fd, TIOCNXCL);
    ::close(fd);
    error = "cannot set " + shown + " to raw bytes: " + std::strerror(e);
    return nullptr;
  }
  (void)::tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<SerialPort>(new SerialPort(path, fd, saved));
}

SerialPort::~SerialPort() {
  // Put back as found, for whatever uses the port next; a device that went
  // away refuses, and there is nothing to put back then.
  (void)::tcsetattr(fd_, TCSANOW, &saved_);
  (void)::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool SerialPort::wait(short events, std::chrono::steady_clock::time_point deadline,
                      PortRead& status) const {
  for (;;) {
    if (interrupted()) {
      status.status = PortStatus::Interrupted;
      return false;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      status.status = PortStatus::TimedOut;
      return false;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec wait_for{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
    pollfd pfd{fd_, events, 0};
    const int ready = ::ppoll(&pfd, 1, &wait_for, wait_mask());
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      status.status = PortStatus::Failed;
      status.error_number = errno;
      return false;
    }
  }
}

PortRead SerialPort::write(std::string_view bytes, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  PortRead result;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      result.status = errno == EIO ? PortStatus::Closed : PortStatus::Failed;
      result.error_number = errno;
      return result;
    }
    if (!wait(POLLOUT, deadline, result)) return result;
  }
  return result;
}

PortRead SerialPort::read(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  PortRead result;
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      result.bytes.assign(buffer, static_cast<std::size_t>(n));
      return result;
    }
    if (n == 0) {  // hung up
      result.status = PortStatus::Closed;
      return result;
    }
    if (errno != EAGAIN && errno != EINTR) {
      result.status = errno == EIO ? PortStatus::Closed : PortStatus::Failed;
      result.error_number = errno;
      return result;
    }
    if (!wait(POLLIN, deadline, result)) return result;
  }
}

void SerialPort::discard_input() {
  (void)::tcflush(fd_, TCIFLUSH);
}

}  // namespace gamma_match::tune
