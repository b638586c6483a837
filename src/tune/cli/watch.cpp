#include "gamma_match/tune/cli/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/analysis/watch_loop.h"
#include "gamma_match/tune/analyzer/interrupts.h"
#include "gamma_match/tune/cli/analyzer_run.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/cli/output_file.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/watch_block.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr int EXIT_WRITE_FAILED = 1;
// Between sweeps the loop waits this long for a typed build, so that a
// quick analyzer leaves the builder's terminal time to take it.
constexpr std::chrono::milliseconds PAUSE{250};
// Clears the terminal and puts the cursor home: the block is redrawn in
// place.
constexpr std::string_view REDRAW = "\x1b[H\x1b[2J";

void complain(std::string_view message) {
  for (const std::string_view piece :
       {std::string_view("gamma_tune: "), message, std::string_view("\n")}) {
    (void)write_all(STDERR_FILENO, piece);
  }
}

// The lines typed on standard input between sweeps, each a new build.
class TypedBuild {
 public:
  TypedBuild(BuiltMatch build, LengthUnit unit) : build_(build), unit_(unit) {}

  const BuiltMatch& build() const { return build_; }

  // Waits up to limit for lines, taking each as it comes; returns early on
  // an interrupt.
  void wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!interrupted()) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait_for{static_cast<time_t>(ns / 1000000000),
                              static_cast<long>(ns % 1000000000)};
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      const int ready = ::ppoll(open_ ? &pfd : nullptr, open_ ? 1 : 0, &wait_for, wait_mask());
      if (ready > 0) take_input();
    }
  }

  // The build file of --watch-build, read again: when it has changed
  // since it was last read, each of its lines taken as if typed.
  void reread(const std::string& path) {
    if (path.empty()) return;
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // not written yet: the build stays
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536;) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text == file_text_) return;
    file_text_ = text;
    for (const std::string_view line : split_on(text, '\n')) take_line(trim(line));
  }

 private:
  void take_input() {
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) open_ = false;  // no more typing
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n')) {
      take_line(trim(std::string_view(pending_).substr(0, end)));
      pending_.erase(0, end + 1);
    }
    if (pending_.size() > 4096) pending_.clear();
  }

  void take_line(std::string_view line) {
    if (line.empty()) return;
    const std::vector<std::string_view> words = split_blanks(line);
    const bool rod = !words.empty() && words[0] == "rod";
    const bool cap = !words.empty() && (words[0] == "cap" || words[0] == "capacitor");
    const double value =
        words.size() == 2 ? parse_number(words[1]).value_or(0.0) : 0.0;  // 0: refused
    if ((!rod && !cap) || !(value > 0.0) || !(value < 1e9)) {
      complain("typed " + std::string(1, '"') + visible_bytes(line) + "\": expected rod LENGTH (" +
               std::string(unit_name(unit_)) + ") or cap PF, a number above 0");
      return;
    }
    if (rod) build_.rod_length_in = to_inches(value, unit_);
    if (cap) build_.capacitance_pf = value;
  }

  BuiltMatch build_;
  LengthUnit unit_;
  bool open_ = true;
  std::string pending_;
  std::string file_text_;
};

}  // namespace

int run_watch(const TuneOptions& o, const TuneRequest& request) {
  const InterruptGuard guard;
  AnalyzerSession session(o);
  const bool terminal = ::isatty(STDOUT_FILENO) == 1 && !o.json;
  const bool readings = !o.measured_analyzer.empty();
  // The build as given; for the bare element without one, the design's,
  // once the first analysis gives it.
  const bool build_given = o.rod_length_in && o.capacitance_pf;
  TypedBuild typed(build_given ? BuiltMatch{*o.rod_length_in, *o.capacitance_pf} : BuiltMatch{},
                   o.unit);
  bool build_known = build_given;
  WatchLoop loop;
  std::string last_fault;
  int status = 0;
  const auto fault = [&](const std::string& message, int fault_status) {
    // A fault that comes back sweep after sweep is told once.
    if (message != last_fault) complain(message);
    last_fault = message;
    status = fault_status;
  };
  for (int taken = 0; !interrupted() && (!o.watch_count || taken < *o.watch_count); ++taken) {
    if (taken > 0) typed.wait(PAUSE);
    typed.reread(o.watch_build_path);
    if (interrupted()) break;
    if (!session.is_open()) {
      std::string error;
      bool stopped = false;
      if (!session.open(error, stopped)) {
        if (stopped) break;
        fault(error, EXIT_USAGE);
        typed.wait(PAUSE);
        continue;
      }
    }
    const std::optional<BuiltMatch> build =
        readings || build_known ? std::optional<BuiltMatch>(typed.build()) : std::nullopt;
    AnalyzerSweep sweep = session.sweep(readings ? build : std::nullopt);
    if (!sweep.ok()) {
      if (sweep.interrupted) break;
      fault(sweep.error, sweep.record_failed ? EXIT_WRITE_FAILED : EXIT_USAGE);
      if (!sweep.record_failed) session.close();  // open again, in step with the device
      continue;
    }
    WatchLoop::Outcome outcome =
        loop.take(request.request, std::move(*sweep.file), readings, build);
    const Analysis& analysis = outcome.analysis;
    for (const std::string& warning : analysis.report.warnings) complain("warning: " + warning);
    if (!analysis.ok()) {
      fault(analysis.failure->message, EXIT_USAGE);
      continue;
    }
    WatchStep& step = *outcome.step;
    step.sweep = session.sweeps();
    step.time = sweep.time;
    step.device = o.analyzer();
    std::string text;
    if (o.json) {
      // The sweep's report, the document --json gives, on one line.
      text = report_json(analysis.report).dump_compact() + "\n";
    } else {
      text = std::string(terminal ? REDRAW : "") + render_watch_block(step, o.unit) +
             (terminal ? "" : "\n");
    }
    if (!write_all(STDOUT_FILENO, text)) {
      complain(std::string("cannot write to standard output: ") + std::strerror(errno));
      return EXIT_WRITE_FAILED;
    }
    if (!build_known) {
      typed = TypedBuild(step.build, o.unit);
      build_known = true;
    }
    last_fault.clear();
    status = 0;
  }
  session.close();
  return interrupted() ? 0 : status;
}

}  // namespace gamma_match::tune
