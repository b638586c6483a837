// gamma_tune: a gamma match as built, at its design frequency and across a
// band.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/cli/analyzer_run.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/cli/output_file.h"
#include "gamma_match/tune/cli/tune_request.h"
#include "gamma_match/tune/cli/watch.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/pictures/rx_plot.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/pictures/tuning_chart_svg.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/reports/sweep_csv.h"
#include "gamma_match/tune/reports/sweep_summary_csv.h"
#include "gamma_match/tune/text/text_fields.h"

namespace {

using namespace gamma_match;
using namespace gamma_match::tune;

constexpr int EXIT_WRITE_FAILED = 1;
// Anything the tool did not foresee, such as running out of memory.
constexpr int EXIT_UNEXPECTED = 3;

// A message on standard error, written in pieces so that it needs no
// memory (it may tell of memory running out). Nothing is left to tell of a
// failed write there, so its outcome is not looked at.
void complain(std::string_view message, std::string_view more = {}) {
  for (const std::string_view piece :
       {std::string_view("gamma_tune: "), message, more, std::string_view("\n")}) {
    (void)write_all(STDERR_FILENO, piece);
  }
}

int refuse(const std::string& message) {
  complain(message);
  return EXIT_USAGE;
}

// Standard output carries the report, --help and --version: a write that
// fails there is the run's failure, with the system's reason.
bool write_standard_output(std::string_view text) {
  if (write_all(STDOUT_FILENO, text)) return true;
  complain("cannot write to standard output: ", std::strerror(errno));
  return false;
}

bool write_file(const std::string& path, const std::string& contents) {
  const std::string error = write_output_file(path, contents);
  if (error.empty()) return true;
  complain(error);
  return false;
}

// The refinement's progress, on a terminal only: one line, rewritten in
// place and cleared at the end.
class RefineProgress {
 public:
  RefineProgress() : shown_(::isatty(STDERR_FILENO) == 1) {}
  ~RefineProgress() { clear(); }
  RefineProgress(const RefineProgress&) = delete;
  RefineProgress& operator=(const RefineProgress&) = delete;

  std::function<void(int, int)> callback() {
    if (!shown_) return {};
    return [this](int done, int most) {
      const std::string text =
          format_text("\rgamma_tune: NEC-2 refinement, run %d of at most %d", done, most);
      width_ = text.size();
      (void)write_all(STDERR_FILENO, text);
    };
  }
  void clear() {
    if (width_ == 0) return;
    // Appended piece by piece: g++ 12 at -O3 takes "\r" + a temporary
    // for an overlapping copy (GCC bug 105651).
    std::string blank(1, '\r');
    blank.append(width_ - 1, ' ');
    blank += '\r';
    (void)write_all(STDERR_FILENO, blank);
    width_ = 0;
  }

 private:
  bool shown_;
  std::size_t width_ = 0;
};

// The report on standard output, as text or JSON (written as it is made).
bool write_report(const TuneReport& report, bool json) {
  if (!json) return write_standard_output(render_text_report(report));
  return write_json_report(report,
                           [](std::string_view piece) { return write_standard_output(piece); });
}

// The files the options ask for, each rendered and handed to `write` in
// turn, so that only one is held at a time; true when every write was.
bool write_files(const TuneOptions& o, const TuneReport& report,
                 const std::function<bool(const std::string&, const std::string&)>& write) {
  bool written = true;
  const auto file = [&](const std::string& path, const std::string& contents) {
    written = write(path, contents) && written;
  };
  if (const std::string deck = match_deck(report); !o.nec_deck_path.empty() && !deck.empty()) {
    file(o.nec_deck_path, deck);
  }
  if (report.tuning_chart && !o.tuning_chart_path.empty()) {
    file(o.tuning_chart_path, render_tuning_chart(*report.tuning_chart, report.request.unit));
  }
  if (!report.sweep) return written;
  const SweepReport& sweep = *report.sweep;
  const double f = report.request.frequency_mhz;
  if (!o.csv_path.empty()) file(o.csv_path, render_sweep_csv(sweep));
  if (!o.svg_path.empty()) file(o.svg_path, render_swr_plot(sweep, f));
  if (!o.csv_summary_path.empty()) file(o.csv_summary_path, render_sweep_summary_csv(sweep));
  if (!o.smith_path.empty()) {
    file(o.smith_path, render_smith_chart(sweep, f, report.request.line_impedance));
  }
  if (!o.rx_plot_path.empty()) {
    file(o.rx_plot_path, render_rx_plot(sweep, f, report.request.line_impedance));
  }
  return written;
}

// parse -> request -> analyse -> render -> write.
int run(int argc, char** argv) {
  const OptionsParse parse = parse_options(argc, argv);
  (void)write_all(STDERR_FILENO, parse.err);
  if (!write_standard_output(parse.out)) return EXIT_WRITE_FAILED;
  if (!parse.run) return parse.exit_status;
  TuneOptions options = parse.options;
  // Before anything is read or written, so that a refused run leaves every
  // file as it was.
  const std::string clash = find_file_clash(output_files(options), input_files(options));
  if (!clash.empty()) return refuse(clash);
  if (!options.cable_measure.empty()) {
    std::string note;
    std::string error;
    if (const int status = measure_cable_option(options, note, error); status != 0) {
      complain(error);
      return status;
    }
    complain(note);
  }

  TuneRequest request = request_of(options);
  if (!request.ok()) {
    complain(request.error);
    return request.exit_status;
  }
  if (options.watch) return run_watch(options, request);
  if (!options.analyzer().empty()) {
    std::string error;
    if (const int status = take_analyzer_sweep(options, request.request, error); status != 0) {
      complain(error);
      return status;
    }
  }

  AnalysisTools tools;
  if (request.request.runs_nec()) tools.nec = nec::process_runner(request.nec2c);
  RefineProgress progress;
  tools.refine_progress = progress.callback();
  const Analysis analysis = analyse(request.request, tools);
  progress.clear();
  for (const std::string& warning : analysis.report.warnings) complain("warning: ", warning);
  if (!analysis.ok()) {
    complain(analysis.failure->message);
    return exit_status_of(*analysis.failure);
  }

  if (!write_report(analysis.report, options.json)) {
    return EXIT_WRITE_FAILED;
  }
  if (!write_files(options, analysis.report, write_file)) return EXIT_WRITE_FAILED;
  // A refinement whose own check misses gives no answer: the report shows
  // what it reached, and the run ends as one that found no match.
  if (const std::string miss = refinement_miss(analysis.report); !miss.empty()) {
    complain(miss);
    return nec::exit_status_of(nec::NecErrorKind::NoMatch);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_signal();
  // Every failure the tool foresees ends with its own message and status;
  // anything else still ends with a message, never with an abort.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    complain("out of memory");
  } catch (const std::exception& e) {
    complain("unexpected failure: ", e.what());
  } catch (...) {
    complain("unexpected failure");
  }
  return EXIT_UNEXPECTED;
}
