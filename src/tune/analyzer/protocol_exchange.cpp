#include "gamma_match/tune/analyzer/protocol_exchange.h"

#include <cstring>
#include <utility>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

ProtocolExchange::ProtocolExchange(std::string device, std::chrono::milliseconds limit)
    : device_(std::move(device)), limit_(limit) {}

std::string ProtocolExchange::take_output() {
  return std::exchange(output_, std::string());
}

void ProtocolExchange::port_failed(PortStatus status, int error_number) {
  if (state_ != State::Busy) return;
  switch (status) {
    case PortStatus::Closed:
      // A serial device that goes away ends the read with end of file or
      // with EIO, whichever the driver reaches first: one fault, one message.
      fail(device_ + " went away during " + request_named() + ": it hung up (unplugged?)");
      break;
    case PortStatus::Interrupted:
      fail("interrupted while waiting for " + device_);
      fault_.interrupted = true;
      break;
    case PortStatus::TimedOut:
      time_out();
      break;
    default:
      fail("cannot use " + device_ + ": " + std::strerror(error_number));
      break;
  }
}

void ProtocolExchange::begin() {
  state_ = State::Busy;
  fault_ = {};
  points_.clear();
  output_.clear();
}

void ProtocolExchange::fail(std::string message) {
  fault_.message = std::move(message);
  state_ = State::Failed;
}

std::string ProtocolExchange::limit_text() const {
  return shortest(static_cast<double>(limit_.count()) / 1000.0) + " s";
}

}  // namespace gamma_match::tune
