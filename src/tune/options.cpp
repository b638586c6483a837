#include "options.h"

#include <gamma_match/engine/gamma_engine.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <sstream>

#include "text_fields.h"

#ifndef GAMMA_TUNE_VERSION
#define GAMMA_TUNE_VERSION "0"
#endif

namespace gamma_match::tune {

namespace {

constexpr std::string_view PROGRAM = "gamma_tune";

enum class Range { Positive, Any };

// Whether a numeric option must be given, may be left at the default that
// TuneOptions holds, or may be left out altogether; ElementGives: required
// unless the element is given to NEC-2, whose impedance then takes its place.
enum class Presence { Required, Defaulted, Optional, ElementGives };

// One numeric option: how it appears on the command line, which values it
// takes, and where an accepted value goes.
struct NumberOption {
  std::string_view name;
  std::string_view type_name;
  std::string_view help;
  Presence presence;
  Range range;
  std::string_view unit;                 // named in the complaint about a value out of range
  double TuneOptions::*field = nullptr;  // Required, Defaulted and ElementGives
  std::optional<double> TuneOptions::*optional = nullptr;  // Optional
  bool TuneOptions::*given = nullptr;                      // ElementGives
};

// The design values go to the engine in single precision, so "finite" means
// finite there too: 1e39 is refused rather than handed on as infinity.
constexpr std::array<NumberOption, 13> NUMBER_OPTIONS{{
    {"--frequency", "MHZ", "Design frequency (MHz)", Presence::Required, Range::Positive, "MHz",
     &TuneOptions::frequency_mhz},
    {"--resistance", "OHMS",
     "Antenna feed point resistance R (ohms; default with the element: NEC-2's)",
     Presence::ElementGives, Range::Positive, "ohms", &TuneOptions::resistance, nullptr,
     &TuneOptions::resistance_given},
    {"--reactance", "OHMS",
     "Antenna feed point reactance X (ohms; default with the element: NEC-2's)",
     Presence::ElementGives, Range::Any, "ohms", &TuneOptions::reactance, nullptr,
     &TuneOptions::reactance_given},
    {"--line", "OHMS", "Feed line impedance (ohms)", Presence::Required, Range::Positive, "ohms",
     &TuneOptions::line_impedance},
    {"--element-diameter", "LENGTH", "Driven element diameter D", Presence::Required,
     Range::Positive, "", &TuneOptions::element_diameter},
    {"--rod-diameter", "LENGTH", "Gamma rod diameter d (same unit as D)", Presence::Required,
     Range::Positive, "", &TuneOptions::rod_diameter},
    {"--spacing", "LENGTH", "Gamma rod spacing S, centre to centre (same unit); above D/2 + d/2",
     Presence::Required, Range::Positive, "", &TuneOptions::spacing},
    {"--rod-length", "INCHES", "Gamma rod length as built (inches; default: designed)",
     Presence::Optional, Range::Positive, "inches", nullptr, &TuneOptions::rod_length_in},
    {"--capacitance", "PF", "Series capacitor as built (pF; default: designed)", Presence::Optional,
     Range::Positive, "pF", nullptr, &TuneOptions::capacitance_pf},
    {"--power", "WATTS", "Transmitter power (watts)", Presence::Defaulted, Range::Positive, "watts",
     &TuneOptions::power_w},
    {"--element-length", "INCHES",
     "Straight element, centre-fed, for NEC-2 (inches; D, d and S in inches too)",
     Presence::Optional, Range::Positive, "inches", nullptr, &TuneOptions::element_length_in},
    {"--height", "INCHES", "Element height over average ground for NEC-2 (inches)",
     Presence::Optional, Range::Positive, "inches", nullptr, &TuneOptions::height_in},
    {"--nec-time-limit", "SECONDS", "Time limit of each nec2c run (seconds)", Presence::Defaulted,
     Range::Positive, "seconds", &TuneOptions::nec_time_limit_s},
}};

constexpr std::size_t option_index(std::string_view name) {
  std::size_t i = 0;
  while (i < NUMBER_OPTIONS.size() && NUMBER_OPTIONS[i].name != name) ++i;
  return i;
}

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

// The options of the NEC-2 model: the element (a length, or a deck of the
// array), what to do with it and which nec2c runs it.
void add_nec_options(CLI::App& app, TuneOptions& o,
                     const std::array<CLI::Option*, NUMBER_OPTIONS.size()>& numbers) {
  CLI::Option* length = numbers[option_index("--element-length")];
  CLI::Option* height = numbers[option_index("--height")];
  height->needs(length);
  auto* base = app.add_option("--nec-base", o.nec_base_path,
                              "NEC-2 deck of the array whose driven wire gets the gamma (inches "
                              "for D, d and S)")
                   ->type_name("FILE")
                   ->excludes(length)
                   ->excludes(height);
  auto* tag = app.add_option("--driven-tag", o.driven_tag,
                             "Tag of the base deck's driven wire: straight and fed at its centre")
                  ->type_name("N")
                  ->needs(base);
  base->needs(tag);
  app.add_option("--nec-deck", o.nec_deck_path, "Write the NEC-2 deck of the match as built")
      ->type_name("FILE");
  app.add_flag("--nec-verify", o.nec_verify,
               "Check the match as built with NEC-2: impedance, SWR, average gain test");
  app.add_flag("--nec-refine", o.nec_refine,
               "Refine the rod length and capacitor until NEC-2 says the match holds");
  app.add_option("--nec2c", o.nec2c, "The NEC-2 program (default: nec2c on the PATH)")
      ->type_name("PROGRAM");
}

// The NEC-2 options need the element; an antenna file and the element would
// both give the antenna's impedance.
std::string check_nec_options(const TuneOptions& o) {
  if (o.nec_element()) {
    if (!o.antenna_path.empty()) {
      return "--antenna and the element to NEC-2 both give the antenna impedance: use one";
    }
    if (o.driven_tag < 1 && !o.nec_base_path.empty()) {
      return "--driven-tag must be a tag number of 1 or more, not " + std::to_string(o.driven_tag);
    }
    return {};
  }
  for (const auto& [given, name] :
       {std::pair{!o.nec_deck_path.empty(), "--nec-deck"}, std::pair{o.nec_verify, "--nec-verify"},
        std::pair{o.nec_refine, "--nec-refine"}}) {
    if (given) return std::string(name) + " needs the element: give --element-length or --nec-base";
  }
  return {};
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
  std::array<double, NUMBER_OPTIONS.size()> numbers{};
  std::array<CLI::Option*, NUMBER_OPTIONS.size()> number_options{};

  CLI::App app{
      "Checks a gamma match as built: the design at its frequency, the SWR, return loss and "
      "capacitor current and voltage, the tuning sensitivity and, with --sweep, the SWR across "
      "a band.",
      std::string(PROGRAM)};
  app.set_version_flag("--version", std::string(PROGRAM) + " " + GAMMA_TUNE_VERSION);
  for (std::size_t i = 0; i < NUMBER_OPTIONS.size(); ++i) {
    const NumberOption& rule = NUMBER_OPTIONS[i];
    if (rule.field != nullptr) numbers[i] = o.*rule.field;
    CLI::Option* option = app.add_option(std::string(rule.name), numbers[i], std::string(rule.help))
                              ->type_name(std::string(rule.type_name));
    if (rule.presence == Presence::Required) option->required();
    if (rule.presence == Presence::Defaulted) option->capture_default_str();
    number_options[i] = option;
  }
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
  add_nec_options(app, o, number_options);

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

  const bool element =
      *number_options[option_index("--element-length")] || !o.nec_base_path.empty();
  for (std::size_t i = 0; i < NUMBER_OPTIONS.size(); ++i) {
    const NumberOption& rule = NUMBER_OPTIONS[i];
    if (rule.presence == Presence::Optional && !*number_options[i]) continue;
    if (rule.presence == Presence::ElementGives) {
      o.*rule.given = static_cast<bool>(*number_options[i]);
      if (!*number_options[i]) {
        if (element) continue;
        return refuse(std::string(rule.name) +
                      " is required unless --element-length or --nec-base gives the element");
      }
    }
    const double value = numbers[i];
    const std::string error = range_error(value, rule.range);
    if (!error.empty()) {
      return refuse(std::string(rule.name) + " " + error +
                    (rule.unit.empty() ? "" : " (" + std::string(rule.unit) + ")") + ", not " +
                    value_text(value));
    }
    if (rule.field != nullptr) o.*rule.field = value;
    if (rule.optional != nullptr) o.*rule.optional = value;
  }
  if (!engine::spacing_accepted(static_cast<float>(o.element_diameter),
                                static_cast<float>(o.rod_diameter),
                                static_cast<float>(o.spacing))) {
    const float bound = engine::half_diameter_sum(static_cast<float>(o.element_diameter),
                                                  static_cast<float>(o.rod_diameter));
    return refuse("--spacing: S must be greater than D/2 + d/2 (" + shortest_single(bound) + ")");
  }
  if (*sweep_option) {
    const SweepRangeParse range = parse_sweep_range(sweep_text);
    if (!range.ok()) return refuse("--sweep " + sweep_text + ": " + range.error);
    o.sweep = range.range;
  }
  if (std::string error = check_nec_options(o); !error.empty()) return refuse(error);

  OptionsParse parse;
  parse.run = true;
  parse.options = o;
  return parse;
}

std::vector<NamedFile> output_files(const TuneOptions& o) {
  return {{"--csv", o.csv_path}, {"--svg", o.svg_path}, {"--nec-deck", o.nec_deck_path}};
}

std::vector<NamedFile> input_files(const TuneOptions& o) {
  return {{"--antenna", o.antenna_path}, {"--nec-base", o.nec_base_path}};
}

}  // namespace gamma_match::tune
