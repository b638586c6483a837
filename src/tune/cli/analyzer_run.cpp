#include "gamma_match/tune/cli/analyzer_run.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "gamma_match/tune/analyzer/analyzer_sweep.h"
#include "gamma_match/tune/analyzer/interrupts.h"
#include "gamma_match/tune/analyzer/text_shell.h"
#include "gamma_match/tune/cli/options.h"
#include "gamma_match/tune/cli/output_file.h"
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
  const std::string& device = options_.analyzer();
  port_ = SerialPort::open(device, error);
  if (!port_) return false;
  analyzer_ = text_shell_analyzer(*port_, time_limit(options_.analyzer_time_limit_s));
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

AnalyzerSweep AnalyzerSession::sweep(const std::optional<BuiltMatch>& build) {
  AnalyzerSweep result;
  const std::string& device = options_.analyzer();
  const auto [stamp, shown, clock] = times_now();
  result.time = clock;
  const int number = sweeps_ + 1;
  const std::vector<std::string> heading = {
      format_text("gamma_tune: sweep %d from %s (%s)", number, device.c_str(), identity_.c_str()),
      shown + ", " + build_text(build, options_.unit)};
  AnalyzerReading reading = take_band(*analyzer_, device, band_of(options_), heading);
  if (!reading.load.ok()) {
    result.error = reading.load.error;
    result.interrupted = reading.interrupted;
    return result;
  }
  sweeps_ = number;
  if (!options_.record_dir.empty()) {
    result.record_path = options_.record_dir + "/" + stamp + format_text("-%03d-", number) +
                         build_name(build, options_.unit) + ".s1p";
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

}  // namespace gamma_match::tune
