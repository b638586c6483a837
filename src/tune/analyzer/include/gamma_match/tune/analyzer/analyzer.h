// One analyzer protocol behind one interface: the text shell of the small
// USB vector analyzers (text_shell.h) is one module; another protocol is
// one more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace gamma_match::tune
