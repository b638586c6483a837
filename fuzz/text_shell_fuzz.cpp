// Fuzzes the analyzer's protocols (the text shell, then the V2 family's
// registers) with any bytes as the device's answers:
// a stand-in port gives the input back in pieces (a 0xFF byte ends a piece,
// as a pause between the device's writes does), then nothing, so that every
// wait runs out. Whatever the device says, the band is either taken whole,
// every point a finite impedance in increasing frequency, or refused with a
// message that names the device; nothing crashes and no wait hangs.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gamma_match/tune/analyzer/analyzer_sweep.h"
#include "gamma_match/tune/analyzer/port.h"
#include "gamma_match/tune/analyzer/text_shell.h"
#include "gamma_match/tune/analyzer/v2_registers.h"

namespace {

using namespace gamma_match::tune;

class FuzzPort final : public Port {
 public:
  explicit FuzzPort(std::string_view bytes) : bytes_(bytes) {}
  const std::string& name() const override { return name_; }
  PortRead write(std::string_view, std::chrono::milliseconds) override { return {}; }
  PortRead read(std::chrono::milliseconds) override {
    PortRead read;
    if (bytes_.empty()) {
      read.status = PortStatus::TimedOut;
      return read;
    }
    const std::size_t end = bytes_.find('\xff');
    read.bytes = std::string(bytes_.substr(0, end));
    bytes_.remove_prefix(end == std::string_view::npos ? bytes_.size() : end + 1);
    return read;
  }
  void discard_input() override {}

 private:
  std::string name_ = "/dev/ttyFUZZ";
  std::string_view bytes_;
};

// The band from the protocol over the bytes: whole and sound, or refused
// with a message naming the device.
void take(std::string_view bytes, bool registers) {
  FuzzPort port(bytes);
  const std::chrono::milliseconds limit(1);
  const auto analyzer = registers
                            ? port_analyzer(port, limit, v2_register_protocol(port.name(), limit))
                            : text_shell_analyzer(port, limit);
  std::string identity;
  AnalyzerFault fault;
  if (!analyzer->identify(identity, fault)) {
    if (fault.message.find("/dev/ttyFUZZ") == std::string::npos) std::abort();
    return;
  }
  const AnalyzerReading reading =
      take_band(*analyzer, port.name(), AnalyzerBand{14000000, 14300000, 7}, {"fuzz"});
  if (!reading.load.ok()) {
    if (reading.load.error.find("/dev/ttyFUZZ") == std::string::npos) std::abort();
    return;
  }
  double previous = 0.0;
  for (const AntennaPoint& p : reading.load.table.points()) {
    if (!(p.frequency_mhz > previous) || !std::isfinite(p.impedance.real()) ||
        !std::isfinite(p.impedance.imag())) {
      std::abort();
    }
    previous = p.frequency_mhz;
  }
  if (reading.load.table.points().size() > 7) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  take(bytes, false);
  take(bytes, true);
  return 0;
}
