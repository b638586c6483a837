#include "gamma_match/tune/analyzer/text_shell.h"

#include <cmath>
#include <utility>

#include "gamma_match/tune/analyzer/protocol_exchange.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr std::string_view PROMPT = "ch> ";
// No answer of the commands used here comes near this; a device that goes
// on past it is writing something else.
constexpr std::size_t MOST_ANSWER_BYTES = 1 << 20;
constexpr std::size_t QUOTED_BYTES = 60;

std::string quoted(std::string_view text) {
  return '"' + quoted_excerpt(text, QUOTED_BYTES) + '"';
}

// The lines of an answer: split at CR LF (or a lone LF), the empty ones
// dropped.
std::vector<std::string> answer_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : split_on(text, '\n')) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!trim(line).empty()) lines.emplace_back(line);
  }
  return lines;
}

// A whole number of hertz, as the firmware writes frequencies.
bool parse_hertz(std::string_view text, std::uint64_t& hz) {
  const std::optional<double> value = parse_number(text);
  if (!value || !(*value >= 0.0) || !(*value < 1e15) || std::floor(*value) != *value) return false;
  hz = static_cast<std::uint64_t>(*value);
  return true;
}

class TextShell final : public ProtocolExchange {
 public:
  TextShell(std::string device, std::chrono::milliseconds limit)
      : ProtocolExchange(std::move(device), limit) {}

  std::size_t max_points() const override { return TEXT_SHELL_POINTS; }

  void start_identify() override {
    begin();
    // An empty line: the shell answers with its prompt alone.
    step_ = Step::Hello;
    send("\r", "an empty line");
  }

  void start_sweep(const DeviceSweep& sweep) override {
    begin();
    range_ = format_text("%llu %llu %zu", static_cast<unsigned long long>(sweep.start_hz),
                         static_cast<unsigned long long>(sweep.stop_hz), sweep.points);
    if (scan_) {
      command(Step::Scan, "scan " + range_ + " 3");
    } else {
      command(Step::SetSweep, "sweep " + range_);
    }
  }

  void receive(std::string_view bytes) override {
    if (state_ != State::Busy) return;
    said_ += bytes;
    if (said_.size() >= PROMPT.size() &&
        said_.compare(said_.size() - PROMPT.size(), PROMPT.size(), PROMPT) == 0) {
      said_.resize(said_.size() - PROMPT.size());
      answered();
      return;
    }
    if (said_.size() > MOST_ANSWER_BYTES) {
      fail(format_text(
          "%s wrote more than %zu bytes in answer to %s without the prompt %s: is it an analyzer "
          "of the NanoVNA family? It began %s",
          name().c_str(), MOST_ANSWER_BYTES, quoted(what_).c_str(), quoted(PROMPT).c_str(),
          quoted(said_).c_str()));
    }
  }

  void time_out() override {
    if (state_ != State::Busy) return;
    const std::string told =
        said_.empty() ? std::string("it said nothing") : "it said " + quoted(said_);
    if (step_ == Step::Hello) {
      fail(name() + " gave no prompt " + quoted(PROMPT) + " within " + limit_text() + " (" + told +
           "): is it an analyzer of the NanoVNA family, its text shell on this port?");
      return;
    }
    fail(name() + " stopped answering " + quoted(what_) + ": no prompt " + quoted(PROMPT) +
         " within " + limit_text() + " (" + told + ")");
  }

 private:
  enum class Step { Hello, Version, Info, Scan, SetSweep, Frequencies, Data };

  const std::string& name() const { return device_; }

  std::string request_named() const override { return quoted(what_); }

  void done() { state_ = State::Done; }

  void send(std::string bytes, std::string what) {
    said_.clear();
    what_ = std::move(what);
    output_ += bytes;
  }

  void command(Step step, const std::string& text) {
    step_ = step;
    send(text + "\r", text);
  }

  // The answer to the step's command is whole: its lines without the echo;
  // an answer "NAME?" is of a command the firmware does not know.
  void answered() {
    std::vector<std::string> lines = answer_lines(said_);
    if (step_ == Step::Hello) {
      command(Step::Version, "version");
      return;
    }
    if (!lines.empty() && trim(lines.front()) == what_) lines.erase(lines.begin());
    const std::string name_asked = what_.substr(0, what_.find(' ')) + "?";
    const bool unknown = lines.size() == 1 && trim(lines.front()) == name_asked;
    switch (step_) {
      case Step::Hello:
        break;
      case Step::Version:
      case Step::Info:
        if (step_ == Step::Version && (unknown || lines.empty())) {
          command(Step::Info, "info");
          return;
        }
        identity_ = "NanoVNA text shell";
        if (!unknown && !lines.empty()) identity_ += ", " + quoted_excerpt(trim(lines.front()), 40);
        done();
        return;
      case Step::Scan:
        if (unknown) {
          scan_ = false;  // older firmware: sweep, then frequencies and data
          command(Step::SetSweep, "sweep " + range_);
          return;
        }
        if (read_points(lines, true, points_)) done();
        return;
      case Step::SetSweep:
        if (known(unknown)) command(Step::Frequencies, "frequencies");
        return;
      case Step::Frequencies:
        if (known(unknown) && read_points(lines, false, frequencies_)) {
          command(Step::Data, "data 0");
        }
        return;
      case Step::Data:
        if (!known(unknown)) return;
        if (lines.size() != frequencies_.size()) {
          fail(format_text("%s gave %zu frequencies but %zu values of S11", name().c_str(),
                           frequencies_.size(), lines.size()));
          return;
        }
        points_.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
          ReflectionPoint point = frequencies_[i];
          if (!read_values(lines[i], split_blanks(lines[i]), 0, point)) return;
          points_.push_back(std::move(point));
        }
        done();
        return;
    }
  }

  bool known(bool unknown) {
    if (!unknown) return true;
    fail(name() + " does not know the command " + quoted(what_) + ": it answered " +
         quoted(what_.substr(0, what_.find(' ')) + "?"));
    return false;
  }

  // Every line a frequency and S11 (with_values), or a frequency alone.
  bool read_points(const std::vector<std::string>& lines, bool with_values,
                   std::vector<ReflectionPoint>& points) {
    points.clear();
    points.reserve(lines.size());
    for (const std::string& line : lines) {
      const std::vector<std::string_view> fields = split_blanks(line);
      ReflectionPoint point;
      if (fields.size() != (with_values ? 3U : 1U) || !parse_hertz(fields[0], point.frequency_hz)) {
        fail(name() + " answered " + quoted(what_) + " with " + quoted(line) +
             (with_values ? ", not a frequency in Hz and S11's real and imaginary parts"
                          : ", not a frequency in Hz"));
        return false;
      }
      point.frequency_text = std::string(fields[0]);
      if (with_values && !read_values(line, fields, 1, point)) return false;
      points.push_back(std::move(point));
    }
    return true;
  }

  bool read_values(const std::string& line, const std::vector<std::string_view>& fields,
                   std::size_t first, ReflectionPoint& point) {
    const std::optional<double> re =
        fields.size() == first + 2 ? parse_number(fields[first]) : std::nullopt;
    const std::optional<double> im =
        fields.size() == first + 2 ? parse_number(fields[first + 1]) : std::nullopt;
    if (!re || !im) {
      fail(name() + " answered " + quoted(what_) + " with " + quoted(line) +
           ": S11's real and imaginary parts are not both numbers");
      return false;
    }
    point.re = *re;
    point.im = *im;
    point.re_text = std::string(fields[first]);
    point.im_text = std::string(fields[first + 1]);
    return true;
  }

  bool scan_ = true;
  Step step_ = Step::Hello;
  std::string range_;
  std::vector<ReflectionPoint> frequencies_;
};

}  // namespace

std::unique_ptr<AnalyzerProtocol> text_shell_protocol(std::string device,
                                                      std::chrono::milliseconds time_limit) {
  return std::make_unique<TextShell>(std::move(device), time_limit);
}

std::unique_ptr<Analyzer> text_shell_analyzer(Port& port, std::chrono::milliseconds time_limit) {
  return port_analyzer(port, time_limit, text_shell_protocol(port.name(), time_limit));
}

}  // namespace gamma_match::tune
