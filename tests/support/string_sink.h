// An output sink that keeps what the dialog writes, one string per write, so
// that a test sees both the bytes and where the lines went out.
#pragma once

#include <gamma_match/console/console_output.h>

#include <string>
#include <string_view>
#include <vector>

namespace gamma_match::testing {

class StringSink final : public console::OutputSink {
 public:
  console::Transfer write_all(std::string_view bytes) override {
    writes.emplace_back(bytes);
    if (fail_with != 0) return {0, fail_with};
    return {bytes.size(), 0};
  }
  // Everything written, joined.
  std::string all() const {
    std::string joined;
    for (const std::string& w : writes) joined += w;
    return joined;
  }

  std::vector<std::string> writes;
  int fail_with = 0;  // the system error every write reports, 0 for none
};

}  // namespace gamma_match::testing
