#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "gamma_match/tune/analyzer/analyzer.h"

namespace gamma_match::tune {

// What every protocol keeps of one exchange, and the faults that are the
// port's rather than the protocol's: the device as messages name it, the
// time limit of a reply, the bytes still to write, the answer so far to
// the request and the request as messages name it.
class ProtocolExchange : public AnalyzerProtocol {
 public:
  std::string take_output() override;
  void port_failed(PortStatus status, int error_number) override;

  State state() const override { return state_; }
  const std::string& identity() const override { return identity_; }
  const std::vector<ReflectionPoint>& points() const override { return points_; }
  const AnalyzerFault& fault() const override { return fault_; }

 protected:
  ProtocolExchange(std::string device, std::chrono::milliseconds limit);

  // A new exchange: no fault, no points, nothing left to write.
  void begin();
  void fail(std::string message);
  // The request as a message about it names it.
  virtual std::string request_named() const { return what_; }
  // The time limit, as messages give it: "10 s".
  std::string limit_text() const;

  std::string device_;
  std::chrono::milliseconds limit_;
  State state_ = State::Done;
  std::string output_;
  std::string said_;  // the answer so far to the request
  std::string what_;  // the request, as messages name it
  std::string identity_;
  std::vector<ReflectionPoint> points_;
  AnalyzerFault fault_;
};

}  // namespace gamma_match::tune
