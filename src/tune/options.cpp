#include "options.h"

#include <gamma_match/engine/gamma_engine.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "text_fields.h"

#ifndef GAMMA_TUNE_VERSION
#define GAMMA_TUNE_VERSION "0"
#endif

namespace gamma_match::tune {

namespace {

constexpr std::string_view PROGRAM = "gamma_tune";

enum class Range { Positive, Any };

struct NumberRule {
  std::string_view option;
  double TuneOptions::*field;
  Range range;
  std::string_view unit;
};

// The design values go to the engine in single precision, so "finite" means
// finite there too: 1e39 is refused rather than handed on as infinity.
constexpr std::array<NumberRule, 8> NUMBER_RULES{{
    {"--frequency", &TuneOptions::frequency_mhz, Range::Positive, "MHz"},
    {"--resistance", &TuneOptions::resistance, Range::Positive, "ohms"},
    {"--reactance", &TuneOptions::reactance, Range::Any, "ohms"},
    {"--line", &TuneOptions::line_impedance, Range::Positive, "ohms"},
    {"--element-diameter", &TuneOptions::element_diameter, Range::Positive, ""},
    {"--rod-diameter", &TuneOptions::rod_diameter, Range::Positive, ""},
    {"--spacing", &TuneOptions::spacing, Range::Positive, ""},
    {"--power", &TuneOptions::power_w, Range::Positive, "watts"},
}};

bool in_single_range(double value) {
  return std::fabs(value) <= FLT_MAX;
}

// An empty text when the value is in range, else the reason.
std::string range_error(double value, Range range) {
  // Each test is written so that NaN fails it.
  switch (range) {
    case Range::Positive:
      if (value > 0.0 && in_single_range(value)) return {};
      return "must be a finite number above 0";
    case Range::Any:
      break;
  }
  if (in_single_range(value)) return {};
  return "must be a finite number";
}

std::string value_text(double value) {
  return std::isfinite(value) ? shortest(value) : (std::isnan(value) ? "nan" : "inf");
}

OptionsParse refuse(std::string message) {
  OptionsParse parse;
  parse.exit_status = EXIT_USAGE;
  parse.err = std::string(PROGRAM) + ": " + message + "\n";
  return parse;
}

}  // namespace

OptionsParse parse_options(int argc, const char* const* argv) {
  TuneOptions o;
  std::string sweep_text;
  double rod_length = 0.0;
  double capacitance = 0.0;

  CLI::App app{
      "Checks a gamma match as built: the design at its frequency, the SWR, return loss and "
      "capacitor current and voltage, the tuning sensitivity and, with --sweep, the SWR across "
      "a band.",
      std::string(PROGRAM)};
  app.set_version_flag("--version", std::string(PROGRAM) + " " + GAMMA_TUNE_VERSION);
  app.add_option("--frequency", o.frequency_mhz, "Design frequency (MHz)")
      ->type_name("MHZ")
      ->required();
  app.add_option("--resistance", o.resistance, "Antenna feed point resistance R (ohms)")
      ->type_name("OHMS")
      ->required();
  app.add_option("--reactance", o.reactance, "Antenna feed point reactance X (ohms)")
      ->type_name("OHMS")
      ->required();
  app.add_option("--line", o.line_impedance, "Feed line impedance (ohms)")
      ->type_name("OHMS")
      ->required();
  app.add_option("--element-diameter", o.element_diameter, "Driven element diameter D")
      ->type_name("LENGTH")
      ->required();
  app.add_option("--rod-diameter", o.rod_diameter, "Gamma rod diameter d (same unit as D)")
      ->type_name("LENGTH")
      ->required();
  app.add_option("--spacing", o.spacing,
                 "Gamma rod spacing S, centre to centre (same unit); above D/2 + d/2")
      ->type_name("LENGTH")
      ->required();
  auto* rod_option = app.add_option("--rod-length", rod_length,
                                    "Gamma rod length as built (inches; default: designed)")
                         ->type_name("INCHES");
  auto* capacitance_option = app.add_option("--capacitance", capacitance,
                                            "Series capacitor as built (pF; default: designed)")
                                 ->type_name("PF");
  app.add_option("--power", o.power_w, "Transmitter power (watts)")
      ->type_name("WATTS")
      ->capture_default_str();
  auto* sweep_option = app.add_option("--sweep", sweep_text, "Band sweep FROM:TO:STEP (MHz)")
                           ->type_name("FROM:TO:STEP");
  app.add_option("--antenna", o.antenna_path,
                 "Antenna impedance across the band: Touchstone .s1p or CSV of MHz,R,X")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--csv", o.csv_path, "Write the sweep as CSV")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--svg", o.svg_path, "Draw the SWR across the sweep as SVG")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_flag("--json", o.json, "Print the whole report as one JSON document");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help or --version
      std::ostringstream out, err;
      OptionsParse parse;
      parse.exit_status = app.exit(e, out, err);
      parse.out = out.str();
      parse.err = err.str();
      return parse;
    }
    return refuse(e.what());
  }

  for (const NumberRule& rule : NUMBER_RULES) {
    const double value = o.*rule.field;
    const std::string error = range_error(value, rule.range);
    if (!error.empty()) {
      return refuse(std::string(rule.option) + " " + error +
                    (rule.unit.empty() ? "" : " (" + std::string(rule.unit) + ")") + ", not " +
                    value_text(value));
    }
  }
  if (!engine::spacing_accepted(static_cast<float>(o.element_diameter),
                                static_cast<float>(o.rod_diameter),
                                static_cast<float>(o.spacing))) {
    const float bound = engine::half_diameter_sum(static_cast<float>(o.element_diameter),
                                                  static_cast<float>(o.rod_diameter));
    return refuse("--spacing: S must be greater than D/2 + d/2 (" + shortest_single(bound) + ")");
  }
  if (*rod_option) {
    const std::string error = range_error(rod_length, Range::Positive);
    if (!error.empty()) {
      return refuse("--rod-length " + error + " (inches), not " + value_text(rod_length));
    }
    o.rod_length_in = rod_length;
  }
  if (*capacitance_option) {
    const std::string error = range_error(capacitance, Range::Positive);
    if (!error.empty()) {
      return refuse("--capacitance " + error + " (pF), not " + value_text(capacitance));
    }
    o.capacitance_pf = capacitance;
  }
  if (*sweep_option) {
    const SweepRangeParse range = parse_sweep_range(sweep_text);
    if (!range.ok()) return refuse("--sweep " + sweep_text + ": " + range.error);
    o.sweep = range.range;
  }

  OptionsParse parse;
  parse.run = true;
  parse.options = o;
  return parse;
}

}  // namespace gamma_match::tune
