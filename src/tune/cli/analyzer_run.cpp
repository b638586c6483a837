#include "gamma_match/tune/cli/analyzer_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "gamma_match/tune/analyzer/analyzer_sweep.h"
#include "gamma_match/tune/analyzer/interrupts.h"
#include "gamma_match/tune/analyzer/text_shell.h"
#include "gamma_match/tune/analyzer/v2_registers.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/cli/output_file.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/model/cable_measure.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// As any file of the run that cannot be written.
constexpr int EXIT_RECORD_FAILED = 1;

std::chrono::milliseconds time_limit(double seconds) {
  return std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000.0)));
}

AnalyzerBand band_of(const TuneOptions& o) {
  if (o.sweep) return band_of_grid(o.sweep->from_mhz, o.sweep->to_mhz, o.sweep->step_mhz);
  return band_around(o.frequency_mhz);
}

// "20270103-204512", "2027-01-03 20:45:12 UTC" and "20:45:12 UTC", now.
struct Times {
  std::string stamp;
  std::string shown;
  std::string clock;
};

Times times_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  (void)::gmtime_r(&now, &utc);
  char stamp[32];
  char shown[40];
  char clock[24];
  (void)std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  (void)std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S UTC", &utc);
  (void)std::strftime(clock, sizeof clock, "%H:%M:%S UTC", &utc);
  return {stamp, shown, clock};
}

// The build in a file name: "rod-31.67in-cap-158.22pF", or "antenna".
std::string build_name(const std::optional<BuiltMatch>& build, LengthUnit unit) {
  if (!build) return "antenna";
  return format_text("rod-%.*f%s-cap-%.2fpF", unit_decimals(unit),
                     from_inches(build->rod_length_in, unit),
                     std::string(unit_symbol(unit)).c_str(), build->capacitance_pf);
}

std::string build_text(const std::optional<BuiltMatch>& build, LengthUnit unit) {
  if (!build) return "the bare element";
  return "rod " + length_text(build->rod_length_in, unit) + ", capacitor " +
         format_text("%.2f pF", build->capacitance_pf);
}

}  // namespace

bool AnalyzerSession::open(std::string& error, bool& interrupted) {
  interrupted = false;
  close();
  const std::string& device = device_;
  port_ = SerialPort::open(device, error);
  if (!port_) return false;
  const std::chrono::milliseconds limit = time_limit(options_.analyzer_time_limit_s);
  analyzer_ = options_.analyzer_protocol == "v2"
                  ? port_analyzer(*port_, limit, v2_register_protocol(device, limit))
                  : text_shell_analyzer(*port_, limit);
  AnalyzerFault fault;
  if (!analyzer_->identify(identity_, fault)) {
    error = fault.message;
    interrupted = fault.interrupted;
    close();
    return false;
  }
  return true;
}

void AnalyzerSession::close() {
  analyzer_.reset();
  port_.reset();
}

AnalyzerSweep AnalyzerSession::sweep(const std::optional<BuiltMatch>& build,
                                     const std::string& label) {
  AnalyzerSweep result;
  const std::string& device = device_;
  const auto [stamp, shown, clock] = times_now();
  result.time = clock;
  const int number = sweeps_ + 1;
  const std::vector<std::string> heading = {
      format_text("gamma_tune: sweep %d from %s (%s)", number, device.c_str(), identity_.c_str()),
      shown + ", " + (build || label == "antenna" ? build_text(build, options_.unit) : label)};
  AnalyzerReading reading = take_band(*analyzer_, device, band_of(options_), heading);
  if (!reading.load.ok()) {
    result.error = reading.load.error;
    result.interrupted = reading.interrupted;
    return result;
  }
  sweeps_ = number;
  if (!options_.record_dir.empty()) {
    result.record_path = options_.record_dir + "/" + stamp + format_text("-%03d-", number) +
                         (build ? build_name(build, options_.unit) : label) + ".s1p";
    const std::string failed = write_output_file(result.record_path, reading.record);
    if (!failed.empty()) {
      result.error = failed;
      result.record_failed = true;
      return result;
    }
  }
  result.file =
      AntennaFile{device, std::move(reading.load.table), std::move(reading.load.warnings)};
  return result;
}

int take_analyzer_sweep(const TuneOptions& o, AnalysisRequest& request, std::string& error) {
  const InterruptGuard guard;
  AnalyzerSession session(o);
  bool interrupted = false;
  if (!session.open(error, interrupted)) return interrupted ? EXIT_INTERRUPTED : EXIT_USAGE;
  std::optional<BuiltMatch> build;
  if (!o.measured_analyzer.empty()) build = BuiltMatch{*o.rod_length_in, *o.capacitance_pf};
  AnalyzerSweep sweep = session.sweep(build);
  if (!sweep.ok()) {
    error = sweep.error;
    if (sweep.record_failed) return EXIT_RECORD_FAILED;
    return sweep.interrupted ? EXIT_INTERRUPTED : EXIT_USAGE;
  }
  (o.measured_analyzer.empty() ? request.antenna : request.readings) = std::move(sweep.file);
  return 0;
}

namespace {

bool is_device(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Tells the builder what to do on standard error and waits for Enter on
// standard input.
bool wait_for_enter(const std::string& what, std::string& error) {
  const std::string prompt = "gamma_tune: " + what + ", then press Enter\n";
  (void)write_all(STDERR_FILENO, prompt);
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1 && c == '\n') return true;
    if (n == 0 || (n < 0 && errno != EINTR)) {
      error = "--cable-measure from the analyzer: no Enter on standard input (" + what + ")";
      return false;
    }
  }
}

// One end's sweep: the file, or the analyzer's sweep once the builder says
// the far end is ready.
std::optional<AntennaTable> far_end_sweep(const TuneOptions& o, const std::string& path,
                                          const std::string& end, std::string& error, int& status) {
  status = EXIT_USAGE;
  if (!is_device(path)) {
    AntennaLoad load = load_antenna_file(path);
    if (!load.ok()) {
      error = load.error;
      return std::nullopt;
    }
    return std::move(load.table);
  }
  if (!wait_for_enter(
          end == "open" ? "leave the cable's far end open" : "short the cable's far end", error)) {
    return std::nullopt;
  }
  const InterruptGuard guard;
  AnalyzerSession session(o, path);
  bool interrupted = false;
  if (!session.open(error, interrupted)) {
    if (interrupted) status = EXIT_INTERRUPTED;
    return std::nullopt;
  }
  AnalyzerSweep sweep = session.sweep(std::nullopt, "cable-" + end);
  if (!sweep.ok()) {
    error = sweep.error;
    status = sweep.record_failed ? EXIT_RECORD_FAILED
                                 : (sweep.interrupted ? EXIT_INTERRUPTED : EXIT_USAGE);
    return std::nullopt;
  }
  return std::move(sweep.file->table);
}

}  // namespace

int measure_cable_option(TuneOptions& o, std::string& note, std::string& error) {
  int status = 0;
  const std::optional<AntennaTable> open =
      far_end_sweep(o, o.cable_measure[0], "open", error, status);
  if (!open) return status;
  const std::optional<AntennaTable> shorted =
      far_end_sweep(o, o.cable_measure[1], "short", error, status);
  if (!shorted) return status;
  const CableMeasurement m =
      measure_cable(*open, *shorted, *o.cable_length_in * metres_per_inch(), o.frequency_mhz);
  if (!m.ok()) {
    error = "--cable-measure: " + m.error;
    return EXIT_USAGE;
  }
  const double db = std::max(0.0, m.loss_db_per_100m);  // a lossless line's rounding
  const std::string loss = format_text("%.4g/100m@%s", db, shortest(m.loss_mhz).c_str());
  note = format_text(
      "cable measured from %.4f to %.4f MHz (%zu points): --cable-impedance %.2f "
      "--cable-vf %.4f --cable-loss %s",
      m.from_mhz, m.to_mhz, m.points, m.impedance, m.velocity_factor, loss.c_str());
  const bool readings =
      o.measured || !o.measured_path.empty() || !o.antenna_path.empty() || !o.analyzer().empty();
  if (readings) {
    // As the figures read back from the note, so that a later run given
    // them is this one.
    o.cable_impedance = std::stod(format_text("%.2f", m.impedance));
    o.cable_velocity_factor = std::stod(format_text("%.4f", m.velocity_factor));
    o.cable_loss_text = loss;
    o.cable_loss_db_per_100m = std::stod(format_text("%.4g", db));
    o.cable_loss_mhz = m.loss_mhz;
  }
  return 0;
}

}  // namespace gamma_match::tune
