// One analyzer protocol behind one interface: the text shell of the small
// USB vector analyzers (text_shell.h) is one module; another protocol is
// one more.
//
// A protocol is written in push style (AnalyzerProtocol): it is given the
// bytes the device wrote and gives the bytes to write to it, and never
// waits, so that one protocol serves the serial port of the command line
// (port_analyzer, which waits on the port with a time limit) and the page
// (which moves the bytes between the browser's port and the module).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/analyzer/port.h"

namespace gamma_match::tune {

// One point of a device sweep, as the device wrote it: the frequency in
// hertz and S11's real and imaginary parts, each field as text (kept for
// the record) and as its number.
struct ReflectionPoint {
  std::uint64_t frequency_hz = 0;
  double re = 0.0;
  double im = 0.0;
  std::string frequency_text;
  std::string re_text;
  std::string im_text;
};

// One sweep the device takes: `points` frequencies from start to stop.
struct DeviceSweep {
  std::uint64_t start_hz = 0;
  std::uint64_t stop_hz = 0;
  std::size_t points = 0;
};

// What came of a request to the device: a fault is one message that names
// the device and says what it said ("/dev/ttyACM0 stopped answering ...").
// interrupted: an interrupt ended the wait, and the message says so.
struct AnalyzerFault {
  std::string message;
  bool interrupted = false;
};

// An analyzer's protocol in push style. One exchange at a time: start it
// (start_identify, start_sweep), then until it is no longer Busy write
// what take_output gives and give it what the device writes (receive). The
// time limit of a reply runs from the write of its request: when it passes
// first, time_out; when the port fails, port_failed.
class AnalyzerProtocol {
 public:
  enum class State {
    Busy,    // waiting for the device
    Done,    // the exchange is whole: identity() or points()
    Failed,  // fault() says why
  };

  virtual ~AnalyzerProtocol() = default;
  // The most points one device sweep takes.
  virtual std::size_t max_points() const = 0;
  // Makes sure a device of this protocol answers; identity() then says what
  // it says it is ("NanoVNA text shell, version 1.2.27").
  virtual void start_identify() = 0;
  // Takes one device sweep; points() then holds every point of it.
  virtual void start_sweep(const DeviceSweep& sweep) = 0;
  // The bytes to write to the device now, taken: the next call gives only
  // newer ones.
  virtual std::string take_output() = 0;
  virtual void receive(std::string_view bytes) = 0;
  // The reply did not come whole within the time limit.
  virtual void time_out() = 0;
  // The port went away (Closed), refused (Failed, with the system's reason)
  // or was interrupted.
  virtual void port_failed(PortStatus status, int error_number) = 0;

  virtual State state() const = 0;
  virtual const std::string& identity() const = 0;
  virtual const std::vector<ReflectionPoint>& points() const = 0;
  virtual const AnalyzerFault& fault() const = 0;
};

// An analyzer over a port that waits for its replies.
class Analyzer {
 public:
  virtual ~Analyzer() = default;
  // Makes sure a device of this protocol answers, and gives what it says
  // it is ("NanoVNA text shell, version 1.2.27").
  virtual bool identify(std::string& identity, AnalyzerFault& fault) = 0;
  // The most points one device sweep takes.
  virtual std::size_t max_points() const = 0;
  // Takes one device sweep: every point of it, or a fault.
  virtual bool sweep(const DeviceSweep& sweep, std::vector<ReflectionPoint>& points,
                     AnalyzerFault& fault) = 0;
};

// The protocol on the port: each reply waited for at most time_limit from
// its request's write; what arrived before an identification is dropped.
std::unique_ptr<Analyzer> port_analyzer(Port& port, std::chrono::milliseconds time_limit,
                                        std::unique_ptr<AnalyzerProtocol> protocol);

}  // namespace gamma_match::tune
