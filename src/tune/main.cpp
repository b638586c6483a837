// gamma_tune: a gamma match as built, at its design frequency and across a
// band.
#include <gamma_match/engine/gamma_engine.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "antenna_file.h"
#include "design.h"
#include "nec_report_json.h"
#include "nec_report_text.h"
#include "nec_study.h"
#include "options.h"
#include "output_file.h"
#include "report_json.h"
#include "report_text.h"
#include "sweep_csv.h"
#include "swr_plot.h"
#include "text_fields.h"
#include "tune_report.h"
#include "utf8_text.h"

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

int nec_failure(const nec::NecError& error) {
  complain(error.message);
  return nec::exit_status_of(error.kind);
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
    (void)write_all(STDERR_FILENO, "\r" + std::string(width_ - 1, ' ') + "\r");
    width_ = 0;
  }

 private:
  bool shown_;
  std::size_t width_ = 0;
};

// The element given to NEC-2: its own impedance at the design frequency
// (and across the sweep) takes the place of R + jX.
struct NecSide {
  nec::NecElement element;
  nec::BareElement bare;
  std::optional<AntennaTable> band;
  nec::NecStudy study;
};

engine::DesignInputs design_inputs(const TuneOptions& o) {
  return {static_cast<float>(o.frequency_mhz),    static_cast<float>(o.resistance),
          static_cast<float>(o.reactance),        static_cast<float>(o.line_impedance),
          static_cast<float>(o.element_diameter), static_cast<float>(o.rod_diameter),
          static_cast<float>(o.spacing)};
}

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

  std::optional<NecSide> nec_side;
  if (options.nec_element()) {
    const std::vector<double> grid =
        options.sweep ? sweep_frequencies(*options.sweep) : std::vector<double>{};
    if (grid.size() > nec::MAX_NEC_SWEEP_POINTS) {
      return refuse(
          format_text("--sweep of %zu frequencies is more than NEC-2 solves in one run "
                      "here (%zu): take a larger STEP",
                      grid.size(), nec::MAX_NEC_SWEEP_POINTS));
    }
    nec::NecOutcome<nec::NecElement> element = nec::element_of(options);
    if (!element.ok()) return nec_failure(element.error());
    nec::NecOutcome<nec::BareElement> bare =
        nec::bare_element(element.value(), options.frequency_mhz, grid);
    if (!bare.ok()) return nec_failure(bare.error());
    const Impedance z = bare.value().design.input;
    if (!(z.real() > 0.0 && std::isfinite(z.real()) && std::isfinite(z.imag()))) {
      return nec_failure(nec::nec_error(
          nec::NecErrorKind::NoImpedance,
          format_text("NEC-2 gives the bare element %s %sj ohms, which no gamma match takes",
                      shortest(z.real()).c_str(), shortest(z.imag()).c_str())));
    }
    for (const std::string& warning : nec::impedance_warnings(options, z)) complain(warning);
    options.resistance = z.real();
    options.reactance = z.imag();
    nec_side = NecSide{std::move(element.value()), std::move(bare.value()), {}, {}};
    if (!grid.empty()) nec_side->band = AntennaTable(nec_side->bare.band);
  }

  std::optional<AntennaTable> antenna;
  if (!options.antenna_path.empty()) {
    AntennaLoad load = load_antenna_file(options.antenna_path);
    if (!load.ok()) return refuse(load.error);
    for (const std::string& warning : load.warnings) {
      complain("warning: " + visible_bytes(options.antenna_path) + ": ", warning);
    }
    const std::vector<double> grid = sweep_frequencies(*options.sweep);
    if (!load.table.covers(grid.front(), grid.back())) {
      return refuse(format_text(
          "--sweep %s to %s MHz reaches outside %s, which covers %s to %s MHz",
          shortest(grid.front()).c_str(), shortest(grid.back()).c_str(),
          visible_bytes(options.antenna_path).c_str(), shortest(load.table.first_mhz()).c_str(),
          shortest(load.table.last_mhz()).c_str()));
    }
    antenna = std::move(load.table);
  }

  EngineDesign design;
  try {
    design = run_engine_design(design_inputs(options));
  } catch (const engine::MathFaultError& e) {
    return refuse(
        std::string("the design fails in ") + e.fault.function +
        (e.fault.kind == engine::MathFaultKind::Domain ? " (domain error)" : " (singularity)"));
  }
  if (!design.matched() && !(options.rod_length_in && options.capacitance_pf)) {
    return refuse(
        format_text("no gamma match is possible with these parameters (largest feed line impedance "
                    "possible is %.4f ohms): give --rod-length and --capacitance",
                    static_cast<double>(design.outcome.largest_feed_impedance)));
  }

  const AntennaTable* band = antenna ? &*antenna : nullptr;
  if (nec_side && nec_side->band) band = &*nec_side->band;
  TuneReport report = build_tune_report(options, design, band);
  std::string deck;
  nec::ModelSide model;
  if (nec_side) {
    nec::StudyRequest request;
    request.built = report.as_built.built;
    if (design.matched()) request.model_rod = designed_match(design).rod_length_in;
    if (report.sweep) request.grid = sweep_frequencies(report.sweep->range);
    request.verify = options.nec_verify;
    request.refine = options.nec_refine;
    RefineProgress progress;
    request.progress = progress.callback();
    nec::NecOutcome<nec::NecStudy> study =
        nec::study_match(nec_side->element, nec_side->bare.design, options.frequency_mhz,
                         options.line_impedance, request);
    progress.clear();
    if (!study.ok()) return nec_failure(study.error());
    nec_side->study = std::move(study.value());
    if (report.sweep) {
      report.sweep->antenna_from_nec = true;
      for (const nec::MatchCheck& c : nec_side->study.band) {
        report.sweep->nec.push_back(
            {c.nec.frequency_mhz, c.nec.input, c.mismatch.swr, c.nec.average_gain});
      }
    }
    if (!options.nec_deck_path.empty()) {
      nec::DeckRequest written =
          nec::built_request(nec_side->element, report.as_built.built,
                             report.sweep ? nec::plan_of(sweep_frequencies(report.sweep->range))
                                          : nec::FrequencyPlan{options.frequency_mhz, 0.0, 1});
      written.comments = {
          "gamma match for " + shortest(options.frequency_mhz) +
              " MHz by gamma_tune: " + nec::element_description(nec_side->element),
          format_text("rod %.2f in of %s in diameter at %s in, capacitor %.2f pF; lengths in "
                      "inches",
                      report.as_built.built.rod_length_in, shortest(options.rod_diameter).c_str(),
                      shortest(options.spacing).c_str(), report.as_built.built.capacitance_pf)};
      const nec::NecOutcome<nec::NecDeck> built = nec::build_gamma_deck(written);
      if (!built.ok()) return nec_failure(built.error());
      deck = nec::deck_text(built.value());
    }
    model.frequency_mhz = options.frequency_mhz;
    model.line_impedance = options.line_impedance;
    model.input = report.as_built.point.input;
    model.swr = report.as_built.mismatch.swr;
    if (design.matched()) model.designed = designed_match(design);
  }

  std::string text;
  if (options.json) {
    nlohmann::ordered_json document = report_json(report);
    document["nec"] = nec_side ? nec::nec_json(nec_side->element, nec_side->study, model)
                               : nlohmann::ordered_json();
    text = render_json_document(document);
  } else {
    text = render_text_report(report);
    if (nec_side) text += nec::render_nec_text(nec_side->element, nec_side->study, model);
  }
  if (!write_standard_output(text)) return EXIT_WRITE_FAILED;
  bool written = true;
  if (!deck.empty()) written = write_file(options.nec_deck_path, deck) && written;
  if (report.sweep && !options.csv_path.empty()) {
    written = write_file(options.csv_path, render_sweep_csv(*report.sweep)) && written;
  }
  if (report.sweep && !options.svg_path.empty()) {
    written = write_file(options.svg_path, render_swr_plot(*report.sweep, options.frequency_mhz)) &&
              written;
  }
  return written ? 0 : EXIT_WRITE_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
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
