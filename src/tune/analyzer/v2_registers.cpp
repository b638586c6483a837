#include "gamma_match/tune/analyzer/v2_registers.h"

#include <complex>
#include <cstring>
#include <utility>
#include <vector>

#include "gamma_match/tune/analyzer/protocol_exchange.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr char NOP = 0x00;
constexpr char INDICATE = 0x0d;
constexpr char READ1 = 0x10;
constexpr char READFIFO = 0x18;
constexpr char WRITE1 = 0x20;
constexpr char WRITE2 = 0x21;
constexpr char WRITE8 = 0x23;

constexpr char SWEEP_START = 0x00;
constexpr char SWEEP_STEP = 0x10;
constexpr char SWEEP_POINTS = 0x20;
constexpr char VALUES_PER_FREQUENCY = 0x22;
constexpr char DATA_MODE = 0x26;
constexpr char VALUES_FIFO = 0x30;
constexpr char IDENTITY_REGISTERS[] = {'\xf0', '\xf1', '\xf2', '\xf3', '\xf4'};

constexpr std::size_t VALUE_BYTES = 32;
// A FIFO read may give values of the sweep before (the device's own
// buffer, emptied late) or a point twice: the missing points are asked for
// again, this many reads in all.
constexpr int MOST_FIFO_READS = 4;

std::string little_endian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

std::uint32_t unsigned_at(std::string_view bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

double signed_at(std::string_view bytes, std::size_t at) {
  const std::uint32_t raw = unsigned_at(bytes, at, 4);
  std::int32_t value = 0;
  std::memcpy(&value, &raw, sizeof value);
  return static_cast<double>(value);
}

// The bytes as their hexadecimal pairs: "32 02 01".
std::string hex_text(std::string_view bytes, std::size_t most = 16) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
    if (!out.empty()) out += ' ';
    out += format_text("%02X", static_cast<unsigned char>(bytes[i]));
  }
  if (bytes.size() > most) out += " ...";
  return out.empty() ? std::string("nothing") : out;
}

class V2Registers final : public ProtocolExchange {
 public:
  V2Registers(std::string device, std::chrono::milliseconds limit)
      : ProtocolExchange(std::move(device), limit) {}

  std::size_t max_points() const override { return V2_REGISTER_POINTS; }

  void start_identify() override {
    begin();
    identifying_ = true;
    std::string request(8, NOP);
    request += INDICATE;
    for (const char reg : IDENTITY_REGISTERS) request += std::string{READ1, reg};
    send(request, 1 + sizeof IDENTITY_REGISTERS, "INDICATE and the version registers");
  }

  void start_sweep(const DeviceSweep& sweep) override {
    begin();
    identifying_ = false;
    sweep_ = sweep;
    step_hz_ = sweep.points > 1
                   ? (sweep.stop_hz - sweep.start_hz + (sweep.points - 1) / 2) / (sweep.points - 1)
                   : 0;
    values_.assign(sweep.points, std::nullopt);
    fifo_reads_ = 0;
    std::string request{WRITE1, DATA_MODE, 0};
    request += std::string{WRITE8, SWEEP_START} + little_endian(sweep.start_hz, 8);
    request += std::string{WRITE8, SWEEP_STEP} + little_endian(step_hz_, 8);
    request += std::string{WRITE2, SWEEP_POINTS} + little_endian(sweep.points, 2);
    request += std::string{WRITE2, VALUES_PER_FREQUENCY} + little_endian(1, 2);
    request += std::string{WRITE1, VALUES_FIFO, 0};  // empty: the values of this sweep
    read_fifo(request, sweep.points);
  }

  void receive(std::string_view bytes) override {
    if (state_ != State::Busy) return;
    said_ += bytes;
    if (identifying_ && said_[0] != '2') {
      identified();  // not of the family: told at once
      return;
    }
    if (said_.size() < expected_) return;
    if (said_.size() > expected_) {
      fail(format_text(
          "%s answered %s with %zu bytes, not %zu (%s): is it an analyzer of the "
          "V2 family?",
          device_.c_str(), what_.c_str(), said_.size(), expected_, hex_text(said_).c_str()));
      return;
    }
    if (identifying_) {
      identified();
    } else {
      values_read();
    }
  }

  void time_out() override {
    if (state_ != State::Busy) return;
    if (identifying_ && said_.empty()) {
      fail(device_ + " gave no answer to INDICATE within " + limit_text() +
           ": is it an analyzer of the V2 family, its USB port?");
      return;
    }
    fail(format_text("%s stopped answering %s: %zu of %zu bytes within %s (%s)", device_.c_str(),
                     what_.c_str(), said_.size(), expected_, limit_text().c_str(),
                     hex_text(said_).c_str()));
  }

 private:
  void send(const std::string& bytes, std::size_t expected, std::string what) {
    output_ += bytes;
    said_.clear();
    expected_ = expected;
    what_ = std::move(what);
  }

  void read_fifo(std::string request, std::size_t count) {
    ++fifo_reads_;
    request += std::string{READFIFO, VALUES_FIFO, static_cast<char>(count)};
    send(request, count * VALUE_BYTES,
         format_text("the read of %zu values of the sweep from %llu Hz", count,
                     static_cast<unsigned long long>(sweep_.start_hz)));
  }

  void identified() {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(said_[i]); };
    if (said_[0] != '2') {
      fail(device_ + " answered INDICATE with " + hex_text(said_.substr(0, 1)) + " (\"" +
           quoted_excerpt(said_, 20) +
           "\"), not \"2\": is it an analyzer of the V2 family? An analyzer of the NanoVNA "
           "family's text shell is read without --analyzer-protocol v2");
      return;
    }
    if (byte(1) != 2 || byte(2) != 1) {
      fail(
          format_text("%s is of the variant %u with the protocol %u: only the variant 2 with "
                      "the protocol 1 (the V2 family) is read",
                      device_.c_str(), byte(1), byte(2)));
      return;
    }
    if (byte(4) == 0xff) {
      fail(device_ + " is in its boot loader (firmware FF): start its firmware and try again");
      return;
    }
    identity_ =
        format_text("V2 register protocol, hardware %u, firmware %u.%u", byte(3), byte(4), byte(5));
    state_ = State::Done;
  }

  void values_read() {
    for (std::size_t at = 0; at < said_.size(); at += VALUE_BYTES) {
      const std::string_view value = std::string_view(said_).substr(at, VALUE_BYTES);
      const std::uint32_t index = unsigned_at(value, 24, 2);
      if (index >= sweep_.points) {
        fail(
            format_text("%s gave a value of the point %u in a sweep of %zu points (%s): not a "
                        "value of this sweep",
                        device_.c_str(), index, sweep_.points, hex_text(value, 32).c_str()));
        return;
      }
      const std::complex<double> forward(signed_at(value, 0), signed_at(value, 4));
      const std::complex<double> reflected(signed_at(value, 8), signed_at(value, 12));
      if (forward == 0.0) {
        fail(format_text("%s gave no reference wave at the point %u (%s): S11 is undefined there",
                         device_.c_str(), index, hex_text(value, 32).c_str()));
        return;
      }
      values_[index] = reflected / forward;  // a later value of a point stands
    }
    std::size_t missing = 0;
    for (const auto& value : values_) missing += value ? 0 : 1;
    if (missing > 0) {
      if (fifo_reads_ < MOST_FIFO_READS) {
        read_fifo("", missing);
        return;
      }
      fail(format_text("%s gave %zu of the %zu points of the sweep from %llu Hz in %d reads",
                       device_.c_str(), sweep_.points - missing, sweep_.points,
                       static_cast<unsigned long long>(sweep_.start_hz), fifo_reads_));
      return;
    }
    points_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i) {
      ReflectionPoint p;
      p.frequency_hz = sweep_.start_hz + step_hz_ * i;
      p.re = values_[i]->real();
      p.im = values_[i]->imag();
      p.frequency_text = std::to_string(p.frequency_hz);
      p.re_text = shortest(p.re);
      p.im_text = shortest(p.im);
      points_.push_back(std::move(p));
    }
    state_ = State::Done;
  }

  bool identifying_ = false;
  std::size_t expected_ = 0;
  DeviceSweep sweep_;
  std::uint64_t step_hz_ = 0;
  std::vector<std::optional<std::complex<double>>> values_;
  int fifo_reads_ = 0;
};

}  // namespace

std::unique_ptr<AnalyzerProtocol> v2_register_protocol(std::string device,
                                                       std::chrono::milliseconds time_limit) {
  return std::make_unique<V2Registers>(std::move(device), time_limit);
}

}  // namespace gamma_match::tune
