// A byte stream to an analyzer: the serial port on the command line, a
// stand-in in a test or the page. Every read and write waits at most the
// time it is given.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace gamma_match::tune {

enum class PortStatus {
  Ok,           // the bytes went out, or some arrived
  TimedOut,     // nothing more within the time limit
  Closed,       // the device went away (unplugged: end of file or EIO)
  Failed,       // the system refused the read or write
  Interrupted,  // an interrupt (Ctrl-C) arrived while waiting
};

struct PortRead {
  PortStatus status = PortStatus::Ok;
  std::string bytes;     // what arrived (Ok only)
  int error_number = 0;  // Closed and Failed: the system's reason, if any
};

class Port {
 public:
  virtual ~Port() = default;
  // The device as the user named it, for messages: "/dev/ttyACM0".
  virtual const std::string& name() const = 0;
  // Writes all of bytes, waiting at most limit for the device to take them.
  virtual PortRead write(std::string_view bytes, std::chrono::milliseconds limit) = 0;
  // Waits at most limit for bytes and gives those that arrived.
  virtual PortRead read(std::chrono::milliseconds limit) = 0;
  // Drops whatever arrived and was not read.
  virtual void discard_input() = 0;
};

}  // namespace gamma_match::tune
