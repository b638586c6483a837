// The POSIX serial port of an analyzer (/dev/ttyACM0): opened raw (no echo,
// no line discipline, no translation of line ends), for this program alone
// while it is open (TIOCEXCL), and put back as it was found when closed.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "gamma_match/tune/analyzer/port.h"

namespace gamma_match::tune {

class SerialPort final : public Port {
 public:
  // The port at path, or null with the reason in error: "cannot open
  // /dev/ttyACM0: No such file or directory (is the analyzer plugged in?)".
  static std::unique_ptr<SerialPort> open(const std::string& path, std::string& error);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::string& name() const override { return name_; }
  PortRead write(std::string_view bytes, std::chrono::milliseconds limit) override;
  PortRead read(std::chrono::milliseconds limit) override;
  void discard_input() override;

 private:
  SerialPort(std::string name, int fd, const termios& saved)
      : name_(std::move(name)), fd_(fd), saved_(saved) {}
  // Waits for events on the port until the deadline; false on timeout or
  // interrupt, with the status in `status`.
  bool wait(short events, std::chrono::steady_clock::time_point deadline, PortRead& status) const;

  std::string name_;
  int fd_;
  termios saved_;
};

}  // namespace gamma_match::tune
