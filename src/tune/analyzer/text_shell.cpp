#include "gamma_match/tune/analyzer/text_shell.h"

#include <cmath>
#include <cstring>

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

std::string seconds_text(std::chrono::milliseconds limit) {
  return shortest(static_cast<double>(limit.count()) / 1000.0) + " s";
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

class TextShell final : public Analyzer {
 public:
  TextShell(Port& port, std::chrono::milliseconds limit) : port_(port), limit_(limit) {}

  bool identify(std::string& identity, AnalyzerFault& fault) override {
    port_.discard_input();
    // An empty line: the shell answers with its prompt alone.
    std::string said;
    if (!send("\r", "an empty line", fault) || !until_prompt(said, "an empty line", fault)) {
      if (last_status_ == PortStatus::TimedOut) {
        fault.message =
            name() + " gave no prompt " + quoted(PROMPT) + " within " + seconds_text(limit_) +
            " (" + (said.empty() ? std::string("it said nothing") : "it said " + quoted(said)) +
            "): is it an analyzer of the NanoVNA family, its text shell on this port?";
      }
      return false;
    }
    std::vector<std::string> lines;
    bool unknown = false;
    if (!command("version", lines, unknown, fault)) return false;
    if (unknown || lines.empty()) {
      if (!command("info", lines, unknown, fault)) return false;
    }
    identity = "NanoVNA text shell";
    if (!unknown && !lines.empty()) identity += ", " + quoted_excerpt(trim(lines.front()), 40);
    return true;
  }

  std::size_t max_points() const override { return TEXT_SHELL_POINTS; }

  bool sweep(const DeviceSweep& sweep, std::vector<ReflectionPoint>& points,
             AnalyzerFault& fault) override {
    const std::string range =
        format_text("%llu %llu %zu", static_cast<unsigned long long>(sweep.start_hz),
                    static_cast<unsigned long long>(sweep.stop_hz), sweep.points);
    std::vector<std::string> lines;
    bool unknown = false;
    if (scan_) {
      const std::string scan = "scan " + range + " 3";
      if (!command(scan, lines, unknown, fault)) return false;
      if (!unknown) return read_points(scan, lines, true, points, fault);
      scan_ = false;  // older firmware: sweep, then frequencies and data
    }
    const std::string set = "sweep " + range;
    if (!command(set, lines, unknown, fault) || !known(set, unknown, fault)) return false;
    std::vector<ReflectionPoint> frequencies;
    if (!command("frequencies", lines, unknown, fault) || !known("frequencies", unknown, fault) ||
        !read_points("frequencies", lines, false, frequencies, fault)) {
      return false;
    }
    if (!command("data 0", lines, unknown, fault) || !known("data 0", unknown, fault)) return false;
    if (lines.size() != frequencies.size()) {
      fault.message = format_text("%s gave %zu frequencies but %zu values of S11", name().c_str(),
                                  frequencies.size(), lines.size());
      return false;
    }
    points.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ReflectionPoint point = frequencies[i];
      if (!read_values(lines[i], split_blanks(lines[i]), 0, "data 0", point, fault)) return false;
      points.push_back(std::move(point));
    }
    return true;
  }

 private:
  const std::string& name() const { return port_.name(); }

  bool known(const std::string& command, bool unknown, AnalyzerFault& fault) const {
    if (!unknown) return true;
    fault.message = name() + " does not know the command " + quoted(command) + ": it answered " +
                    quoted(command.substr(0, command.find(' ')) + "?");
    return false;
  }

  // Every line a frequency and S11 (with_values), or a frequency alone.
  bool read_points(const std::string& command, const std::vector<std::string>& lines,
                   bool with_values, std::vector<ReflectionPoint>& points,
                   AnalyzerFault& fault) const {
    points.clear();
    points.reserve(lines.size());
    for (const std::string& line : lines) {
      const std::vector<std::string_view> fields = split_blanks(line);
      ReflectionPoint point;
      if (fields.size() != (with_values ? 3U : 1U) || !parse_hertz(fields[0], point.frequency_hz)) {
        fault.message = name() + " answered " + quoted(command) + " with " + quoted(line) +
                        (with_values ? ", not a frequency in Hz and S11's real and imaginary parts"
                                     : ", not a frequency in Hz");
        return false;
      }
      point.frequency_text = std::string(fields[0]);
      if (with_values && !read_values(line, fields, 1, command, point, fault)) return false;
      points.push_back(std::move(point));
    }
    return true;
  }

  bool read_values(const std::string& line, const std::vector<std::string_view>& fields,
                   std::size_t first, const std::string& command, ReflectionPoint& point,
                   AnalyzerFault& fault) const {
    const std::optional<double> re =
        fields.size() == first + 2 ? parse_number(fields[first]) : std::nullopt;
    const std::optional<double> im =
        fields.size() == first + 2 ? parse_number(fields[first + 1]) : std::nullopt;
    if (!re || !im) {
      fault.message = name() + " answered " + quoted(command) + " with " + quoted(line) +
                      ": S11's real and imaginary parts are not both numbers";
      return false;
    }
    point.re = *re;
    point.im = *im;
    point.re_text = std::string(fields[first]);
    point.im_text = std::string(fields[first + 1]);
    return true;
  }

  bool send(std::string_view bytes, const std::string& what, AnalyzerFault& fault) {
    const PortRead wrote = port_.write(bytes, limit_);
    if (wrote.status == PortStatus::Ok) return true;
    port_fault(wrote, what, "", fault);
    return false;
  }

  // Reads until the answer ends with the prompt; the answer without it in
  // `said` (what arrived so far, on a fault).
  bool until_prompt(std::string& said, const std::string& what, AnalyzerFault& fault) {
    said.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      const PortRead read = port_.read(std::max(left, std::chrono::milliseconds(0)));
      last_status_ = read.status;
      if (read.status != PortStatus::Ok) {
        port_fault(read, what, said, fault);
        return false;
      }
      said += read.bytes;
      if (said.size() >= PROMPT.size() &&
          said.compare(said.size() - PROMPT.size(), PROMPT.size(), PROMPT) == 0) {
        said.resize(said.size() - PROMPT.size());
        return true;
      }
      if (said.size() > MOST_ANSWER_BYTES) {
        fault.message = format_text(
            "%s wrote more than %zu bytes in answer to %s without the prompt %s: is it an analyzer "
            "of the NanoVNA family? It began %s",
            name().c_str(), MOST_ANSWER_BYTES, quoted(what).c_str(), quoted(PROMPT).c_str(),
            quoted(said).c_str());
        return false;
      }
    }
  }

  void port_fault(const PortRead& read, const std::string& what, const std::string& said,
                  AnalyzerFault& fault) const {
    const std::string told = said.empty() ? "it said nothing" : "it said " + quoted(said);
    switch (read.status) {
      case PortStatus::TimedOut:
        fault.message = name() + " stopped answering " + quoted(what) + ": no prompt " +
                        quoted(PROMPT) + " within " + seconds_text(limit_) + " (" + told + ")";
        break;
      case PortStatus::Closed:
        // A serial device that goes away ends the read with end of file or
        // with EIO, whichever the driver reaches first: one fault, one message.
        fault.message = name() + " went away during " + quoted(what) + ": it hung up (unplugged?)";
        break;
      case PortStatus::Failed:
        fault.message = "cannot use " + name() + ": " + std::strerror(read.error_number);
        break;
      case PortStatus::Interrupted:
        fault.message = "interrupted while waiting for " + name();
        fault.interrupted = true;
        break;
      case PortStatus::Ok:
        break;
    }
  }

  // Sends the command and gives its answer's lines, without the echo; an
  // answer "NAME?" sets unknown.
  bool command(const std::string& command, std::vector<std::string>& lines, bool& unknown,
               AnalyzerFault& fault) {
    lines.clear();
    unknown = false;
    std::string said;
    if (!send(command + "\r", command, fault) || !until_prompt(said, command, fault)) return false;
    lines = answer_lines(said);
    if (!lines.empty() && trim(lines.front()) == command) lines.erase(lines.begin());
    const std::string name_asked = command.substr(0, command.find(' ')) + "?";
    unknown = lines.size() == 1 && trim(lines.front()) == name_asked;
    return true;
  }

  Port& port_;
  std::chrono::milliseconds limit_;
  bool scan_ = true;
  PortStatus last_status_ = PortStatus::Ok;
};

}  // namespace

std::unique_ptr<Analyzer> text_shell_analyzer(Port& port, std::chrono::milliseconds time_limit) {
  return std::make_unique<TextShell>(port, time_limit);
}

}  // namespace gamma_match::tune
