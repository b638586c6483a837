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

#include "gamma_match/tune/analysis/feed_line_report.h"
#include "gamma_match/tune/analysis/nec_study.h"
#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/cli/output_file.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/model_inverse.h"
#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/reports/nec_report_json.h"
#include "gamma_match/tune/reports/nec_report_text.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/reports/sweep_csv.h"
#include "gamma_match/tune/reports/sweep_summary_csv.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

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

// "which covers 14 to 14.4 MHz", or "which has one frequency, 14.2 MHz".
std::string file_range_text(const AntennaTable& table, const std::string& path) {
  if (table.points().size() == 1) {
    return format_text("%s, which has one frequency, %s MHz", visible_bytes(path).c_str(),
                       shortest(table.first_mhz()).c_str());
  }
  return format_text("%s, which covers %s to %s MHz", visible_bytes(path).c_str(),
                     shortest(table.first_mhz()).c_str(), shortest(table.last_mhz()).c_str());
}

// The antenna file of an option, read whole and covering the sweep (when
// there is one).
std::optional<AntennaTable> load_covering_sweep(const std::string& path,
                                                const std::optional<SweepRange>& sweep,
                                                std::string& error) {
  AntennaLoad load = load_antenna_file(path);
  if (!load.ok()) {
    error = load.error;
    return std::nullopt;
  }
  for (const std::string& warning : load.warnings) {
    complain("warning: " + visible_bytes(path) + ": ", warning);
  }
  if (!sweep) return std::move(load.table);
  const std::vector<double> grid = sweep_frequencies(*sweep);
  if (!load.table.covers(grid.front(), grid.back())) {
    error = format_text("--sweep %s to %s MHz reaches outside %s", shortest(grid.front()).c_str(),
                        shortest(grid.back()).c_str(), file_range_text(load.table, path).c_str());
    return std::nullopt;
  }
  return std::move(load.table);
}

// Empty when the file reaches the design frequency, else the complaint.
std::string design_frequency_fault(const AntennaTable& table, const std::string& path,
                                   double frequency_mhz) {
  if (table.covers(frequency_mhz, frequency_mhz)) return {};
  return format_text("--frequency %s MHz lies outside %s", shortest(frequency_mhz).c_str(),
                     file_range_text(table, path).c_str());
}

// The feed line of the options, and the antenna file or the readings carried
// back through it in place; nullopt with error set when the two-port file
// cannot be read or does not reach the readings' frequencies.
std::optional<FeedLineReport> carry_back(const TuneOptions& options,
                                         std::optional<AntennaTable>& antenna,
                                         std::optional<AntennaTable>& readings,
                                         std::string& error) {
  std::optional<TwoPortTable> two_port;
  if (!options.cable_s2p_path.empty()) {
    TwoPortLoad load = load_two_port_file(options.cable_s2p_path);
    if (!load.ok()) {
      error = load.error;
      return std::nullopt;
    }
    two_port = std::move(load.table);
  }
  FeedLineReport r;
  r.path = feed_path_of(options, two_port ? &*two_port : nullptr);
  r.option = read_through_option(options);
  r.to_element = !options.antenna_path.empty();
  r.frequency_mhz = options.frequency_mhz;
  const double f = options.frequency_mhz;
  if (options.measured) {
    if (two_port && !two_port->covers(f, f)) {
      error = format_text("%s covers %s to %s MHz, not the reading's %s MHz",
                          visible_bytes(options.cable_s2p_path).c_str(),
                          shortest(two_port->first_mhz()).c_str(),
                          shortest(two_port->last_mhz()).c_str(), shortest(f).c_str());
      return std::nullopt;
    }
    r.reading = *options.measured;
    r.carried = r.path.back(f, r.reading);
    return r;
  }
  std::optional<AntennaTable>& table = readings ? readings : antenna;
  const std::string& path = readings ? options.measured_path : options.antenna_path;
  CarriedTable carried = carried_back(r.path, *table, path);
  if (!carried.error.empty()) {
    error = carried.error;
    return std::nullopt;
  }
  r.reading = table->at(f);
  table = std::move(carried.table);
  r.carried = table->at(f);
  return r;
}

std::string impedance_text(Impedance z) {
  return format_text("%.2f %+.2fj ohms", z.real(), z.imag());
}

void warn(const std::string& message) {
  complain("warning: ", message);
}

// The gamma section's line model, which the geometry alone decides: what a
// reading is run back through before the design is known.
LineGeometry geometry_of_inputs(const engine::DesignInputs& inputs) {
  const engine::WaveQuantities wave = engine::compute_wave_quantities(inputs.frequency_mhz);
  const engine::GammaSection section = engine::compute_gamma_section(inputs, wave);
  return {section.section_impedance.re, section.step_up};
}

std::string math_fault_text(const engine::MathFaultError& e) {
  return std::string("the design fails in ") + e.fault.function +
         (e.fault.kind == engine::MathFaultKind::Domain ? " (domain error)" : " (singularity)");
}

int run(int argc, char** argv) {
  const OptionsParse parse = parse_options(argc, argv);
  (void)write_all(STDERR_FILENO, parse.err);
  if (!write_standard_output(parse.out)) return EXIT_WRITE_FAILED;
  if (!parse.run) return parse.exit_status;
  TuneOptions options = parse.options;
  const double f = options.frequency_mhz;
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
    // The model takes D from the command line, NEC-2 the base deck's wire.
    const double deck_diameter = element.value().request.element.diameter;
    const double given_diameter = to_inches(options.element_diameter, options.unit);
    if (!options.nec_base_path.empty() &&
        !(std::fabs(deck_diameter - given_diameter) <= 1e-3 * deck_diameter)) {
      warn(format_text("the model uses --element-diameter %s, but NEC-2 the base deck's %s",
                       given_length_text(given_diameter, options.unit).c_str(),
                       given_length_text(deck_diameter, options.unit).c_str()));
    }
    nec::NecOutcome<nec::BareElement> bare =
        nec::bare_element(element.value(), options.frequency_mhz, grid);
    if (!bare.ok()) return nec_failure(bare.error());
    const Impedance z = bare.value().design.input;
    if (!(z.real() > 0.0 && std::isfinite(z.real()) && std::isfinite(z.imag()))) {
      return nec_failure(nec::nec_error(
          nec::NecErrorKind::NoImpedance,
          format_text("NEC-2 gives the bare element %s at %s MHz, which no gamma match takes",
                      impedance_text(z).c_str(), shortest(f).c_str())));
    }
    if (options.impedance_given &&
        std::abs(z - Impedance(options.resistance, options.reactance)) > 1.0) {
      warn(
          format_text("the design uses NEC-2's %s for the element at %s MHz, not --resistance "
                      "%s --reactance %s",
                      impedance_text(z).c_str(), shortest(f).c_str(),
                      shortest(options.resistance).c_str(), shortest(options.reactance).c_str()));
    }
    options.resistance = z.real();
    options.reactance = z.imag();
    options.impedance_given = false;  // NEC-2's, not the command line's
    nec_side = NecSide{std::move(element.value()), std::move(bare.value()), {}, {}};
    if (!grid.empty()) nec_side->band = AntennaTable(nec_side->bare.band);
  }

  std::string error;
  std::optional<AntennaTable> antenna;
  if (!options.antenna_path.empty()) {
    antenna = load_covering_sweep(options.antenna_path, options.sweep, error);
    if (!antenna) return refuse(error);
  }
  std::optional<AntennaTable> readings;
  if (!options.measured_path.empty()) {
    readings = load_covering_sweep(options.measured_path, options.sweep, error);
    if (!readings) return refuse(error);
    error = design_frequency_fault(*readings, options.measured_path, f);
    if (!error.empty()) return refuse(error);
  }

  // Readings taken through a feed line, carried back to the gamma (or, for
  // --antenna, to the element); the report shows both.
  std::optional<FeedLineReport> feed_line;
  if (options.feed_line()) {
    std::optional<FeedLineReport> carried = carry_back(options, antenna, readings, error);
    if (!carried) return refuse(error);
    feed_line = std::move(carried);
  }

  // The antenna at the design frequency, as the file or the reading gives it.
  std::optional<Impedance> found;
  std::string found_where;
  std::optional<MeasuredAntenna> measured;
  if (antenna) {
    if (!options.impedance_given) {
      error = design_frequency_fault(*antenna, options.antenna_path, f);
      if (!error.empty()) return refuse(error);
    }
    if (antenna->covers(f, f)) {
      found = antenna->at(f);
      found_where = visible_bytes(options.antenna_path);
    }
  }
  if (options.measured || readings) {
    LineGeometry geometry;
    try {
      geometry = geometry_of_inputs(design_inputs(options));
    } catch (const engine::MathFaultError& e) {
      return refuse(math_fault_text(e));
    }
    const BuiltMatch built{*options.rod_length_in, *options.capacitance_pf};
    MeasuredAntenna m;
    // An omega's reading, less its shunt capacitor, is the gamma section's.
    const auto at_gamma = [&options, f](Impedance reading) {
      return options.omega ? reading_without_shunt(reading, f, *options.shunt_capacitance_pf)
                           : reading;
    };
    const Impedance reading_at_design = readings ? readings->at(f) : Impedance{};
    if (options.omega && readings) {
      *readings = readings_without_shunt(*readings, *options.shunt_capacitance_pf);
    }
    if (options.measured) {
      const Impedance reading = feed_line ? feed_line->carried : *options.measured;
      const AntennaInference inference = infer_antenna(geometry, built, f, at_gamma(reading));
      if (!inference.ok()) return refuse("--measured: " + inference.error);
      m.reading = reading;
      m.antenna = inference.antenna;
    } else {
      InferredAntenna inferred = infer_antenna_table(geometry, built, *readings);
      if (!inferred.ok())
        return refuse(visible_bytes(options.measured_path) + ": " + inferred.error);
      m.reading = reading_at_design;
      m.antenna = inferred.antenna.at(f);
      m.readings_path = options.measured_path;
      m.inferred = std::move(inferred.antenna);
    }
    found = m.antenna;
    found_where = "the reading, run back to the antenna,";
    measured = std::move(m);
  }
  // An impedance the engine is to design for must survive single
  // precision with a resistance: 1e-300 ohms is 0 there, and 0 fails.
  if ((!options.impedance_given && !nec_side) || measured) {
    const Impedance z = *found;
    const float r = static_cast<float>(z.real());
    const float x = static_cast<float>(z.imag());
    if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(x)) {
      return refuse(format_text(
          "%s gives %s at %s MHz: the design needs a resistance above 0 ohms and both parts "
          "finite in single precision",
          found_where.c_str(), impedance_text(z).c_str(), shortest(f).c_str()));
    }
  }
  if (!options.impedance_given && !nec_side) {
    const Impedance z = *found;
    options.resistance = z.real();
    options.reactance = z.imag();
  } else if (antenna && found &&
             std::abs(*found - Impedance(options.resistance, options.reactance)) > 1.0) {
    warn(format_text("the design uses --resistance %s --reactance %s, but %s gives %s at %s MHz",
                     shortest(options.resistance).c_str(), shortest(options.reactance).c_str(),
                     found_where.c_str(), impedance_text(*found).c_str(), shortest(f).c_str()));
  }

  EngineDesign design;
  try {
    design = run_engine_design(design_inputs(options));
  } catch (const engine::MathFaultError& e) {
    return refuse(math_fault_text(e));
  }
  if (!design.matched() && !(options.rod_length_in && (options.capacitance_pf || options.omega))) {
    return refuse(
        format_text("no gamma match is possible with these parameters (largest feed line impedance "
                    "possible is %.4f ohms): give --rod-length and --capacitance",
                    static_cast<double>(design.outcome.largest_feed_impedance)));
  }

  const AntennaTable* band = antenna ? &*antenna : nullptr;
  if (nec_side && nec_side->band) band = &*nec_side->band;
  TuneReport report;
  try {
    report = build_tune_report(options, design, band, measured ? &*measured : nullptr);
  } catch (const engine::MathFaultError& e) {
    return refuse(math_fault_text(e));  // the design for one reading of a file
  }
  report.feed_line = std::move(feed_line);
  if (report.omega && !report.omega->evaluated) {
    return refuse(
        "--omega: " + omega_misfit_text(*report.omega, f, options.line_impedance, options.unit) +
        "; or give --capacitance and --shunt-capacitance to check a build");
  }
  if (report.coax && !report.coax->capacitor.ok()) {
    return refuse("--capacitor-tube " +
                  given_length_text(*options.capacitor_tube_in, options.unit) + ": " +
                  report.coax->capacitor.error);
  }
  if (report.coax && report.coax->capacitor.margin_warning) {
    warn(
        format_text("the coaxial capacitor's breakdown margin is %.2f, below %g: use a wider "
                    "tube or a stronger dielectric",
                    *report.coax->capacitor.margin, MIN_BREAKDOWN_MARGIN));
  }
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
      report.sweep->source = SweepAntenna::Nec;
      report.sweep->antenna_path.clear();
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
          format_text(
              "rod %s of %s diameter at %s, capacitor %.2f pF; the deck's lengths "
              "in inches",
              length_text(report.as_built.built.rod_length_in, options.unit).c_str(),
              given_length_text(options.rod_diameter_in(), options.unit).c_str(),
              given_length_text(to_inches(options.spacing, options.unit), options.unit).c_str(),
              report.as_built.built.capacitance_pf)};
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
    JsonValue document = report_json(report);
    document["nec"] =
        nec_side ? nec::nec_json(nec_side->element, nec_side->study, model) : JsonValue();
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
  if (report.sweep && !options.csv_summary_path.empty()) {
    written =
        write_file(options.csv_summary_path, render_sweep_summary_csv(*report.sweep)) && written;
  }
  if (report.sweep && !options.smith_path.empty()) {
    written =
        write_file(options.smith_path, render_smith_chart(*report.sweep, options.frequency_mhz,
                                                          options.line_impedance)) &&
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
