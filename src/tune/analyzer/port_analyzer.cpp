#include <algorithm>

#include "gamma_match/tune/analyzer/analyzer.h"

namespace gamma_match::tune {

namespace {

class PortAnalyzer final : public Analyzer {
 public:
  PortAnalyzer(Port& port, std::chrono::milliseconds limit,
               std::unique_ptr<AnalyzerProtocol> protocol)
      : port_(port), limit_(limit), protocol_(std::move(protocol)) {}

  bool identify(std::string& identity, AnalyzerFault& fault) override {
    port_.discard_input();
    protocol_->start_identify();
    if (!run(fault)) return false;
    identity = protocol_->identity();
    return true;
  }

  std::size_t max_points() const override { return protocol_->max_points(); }

  bool sweep(const DeviceSweep& sweep, std::vector<ReflectionPoint>& points,
             AnalyzerFault& fault) override {
    protocol_->start_sweep(sweep);
    if (!run(fault)) return false;
    points = protocol_->points();
    return true;
  }

 private:
  // Moves the bytes of one exchange until it is whole or failed.
  bool run(AnalyzerFault& fault) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + limit_;
    while (protocol_->state() == AnalyzerProtocol::State::Busy) {
      const std::string output = protocol_->take_output();
      const auto left =
          std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                   std::chrono::milliseconds(0));
      const PortRead got = output.empty() ? port_.read(left) : port_.write(output, limit_);
      if (!output.empty() && got.status == PortStatus::Ok) {
        deadline = Clock::now() + limit_;  // the reply's time runs from its request
        continue;
      }
      switch (got.status) {
        case PortStatus::Ok:
          protocol_->receive(got.bytes);
          break;
        case PortStatus::TimedOut:
          protocol_->time_out();
          break;
        default:
          protocol_->port_failed(got.status, got.error_number);
          break;
      }
    }
    if (protocol_->state() == AnalyzerProtocol::State::Done) return true;
    fault = protocol_->fault();
    return false;
  }

  Port& port_;
  std::chrono::milliseconds limit_;
  std::unique_ptr<AnalyzerProtocol> protocol_;
};

}  // namespace

std::unique_ptr<Analyzer> port_analyzer(Port& port, std::chrono::milliseconds time_limit,
                                        std::unique_ptr<AnalyzerProtocol> protocol) {
  return std::make_unique<PortAnalyzer>(port, time_limit, std::move(protocol));
}

}  // namespace gamma_match::tune
