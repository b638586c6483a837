#include "gamma_match/tune/cli/options.h"

#include <gamma_match/engine/gamma_engine.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

#include "gamma_match/tune/cli/analyzer_options.h"
#include "gamma_match/tune/cli/help_text.h"
#include "gamma_match/tune/cli/tune_request.h"
#include "gamma_match/tune/model/dielectric.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/tower_deck.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

#ifndef GAMMA_TUNE_VERSION
#define GAMMA_TUNE_VERSION "0"
#endif

namespace gamma_match::tune {

namespace {

constexpr std::string_view PROGRAM = "gamma_tune";

// What a message echoes of an option's text at most.
constexpr std::size_t MAX_ECHOED_BYTES = 160;

enum class Range { Positive, AtLeastOne, Any };

// Whether a numeric option must be given, may be left at the default that
// TuneOptions holds, or may be left out altogether.
enum class Presence { Required, Defaulted, Optional };

// A length is given in the --unit; D, d and S are kept in it (the line
// model needs only their ratios), every other length is held in inches.
enum class Length { None, KeptInUnit, ToInches };

// One numeric option: how it appears on the command line, which values it
// takes, and where an accepted value goes.
struct NumberOption {
  std::string_view name;
  std::string_view type_name;
  std::string_view help;
  Presence presence;
  Range range;
  std::string_view unit;                 // named in the complaint about a value out of range
  double TuneOptions::*field = nullptr;  // Required and Defaulted
  std::optional<double> TuneOptions::*optional = nullptr;  // Optional
  Length length = Length::None;                            // lengths name the --unit instead
};

// The design values go to the engine in single precision, so "finite" means
// finite there too: 1e39 is refused rather than handed on as infinity.
constexpr std::array<NumberOption, 29> NUMBER_OPTIONS{{
    {"--frequency", "MHZ", "Design frequency (MHz)", Presence::Required, Range::Positive, "MHz",
     &TuneOptions::frequency_mhz},
    {"--resistance", "OHMS",
     "Antenna feed point resistance R (ohms; default: from --antenna, the reading or NEC-2)",
     Presence::Optional, Range::Positive, "ohms", &TuneOptions::resistance},
    {"--reactance", "OHMS", "Antenna feed point reactance X (ohms; given along with R)",
     Presence::Optional, Range::Any, "ohms", &TuneOptions::reactance},
    {"--line", "OHMS", "Feed line impedance (ohms)", Presence::Required, Range::Positive, "ohms",
     &TuneOptions::line_impedance},
    {"--element-diameter", "LENGTH", "Driven element diameter D", Presence::Required,
     Range::Positive, "", &TuneOptions::element_diameter, nullptr, Length::KeptInUnit},
    {"--rod-diameter", "LENGTH", "Gamma rod diameter d", Presence::Required, Range::Positive, "",
     &TuneOptions::rod_diameter, nullptr, Length::KeptInUnit},
    {"--spacing", "LENGTH", "Gamma rod spacing S, centre to centre; above D/2 + d/2",
     Presence::Required, Range::Positive, "", &TuneOptions::spacing, nullptr, Length::KeptInUnit},
    {"--rod-length", "LENGTH", "Gamma rod length as built (default: designed)", Presence::Optional,
     Range::Positive, "", nullptr, &TuneOptions::rod_length_in, Length::ToInches},
    {"--capacitance", "PF", "Series capacitor as built (pF; default: designed)", Presence::Optional,
     Range::Positive, "pF", nullptr, &TuneOptions::capacitance_pf},
    {"--shunt-capacitance", "PF", "Omega: shunt capacitor as built (pF; default: designed)",
     Presence::Optional, Range::Positive, "pF", nullptr, &TuneOptions::shunt_capacitance_pf},
    {"--capacitor-limit", "PF", "Omega: largest capacitor the shortest rod may call for (pF)",
     Presence::Defaulted, Range::Positive, "pF", &TuneOptions::capacitor_limit_pf},
    {"--balun", "RATIO",
     "T match: impedance ratio of the balun from the feed line; 1 for a balanced line",
     Presence::Defaulted, Range::Positive, "", &TuneOptions::balun_ratio},
    {"--tower-height", "LENGTH",
     "Shunt-fed tower: its height; --element-diameter is its equivalent diameter",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::tower_height_in,
     Length::ToInches},
    {"--radial-length", "LENGTH", "Shunt-fed tower: length of each radial for NEC-2",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::radial_length_in,
     Length::ToInches},
    {"--power", "WATTS", "Power delivered into the match (watts)", Presence::Defaulted,
     Range::Positive, "watts", &TuneOptions::power_w},
    {"--capacitor-tube", "LENGTH",
     "Coaxial capacitor: inside diameter of the tube the rod slides into", Presence::Optional,
     Range::Positive, "", nullptr, &TuneOptions::capacitor_tube_in, Length::ToInches},
    {"--capacitor-rod", "LENGTH",
     "Coaxial capacitor: diameter of its inner conductor (default: the gamma rod's d)",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::capacitor_rod_in,
     Length::ToInches},
    {"--permittivity", "ER", "Coaxial capacitor: relative permittivity of its dielectric",
     Presence::Optional, Range::AtLeastOne, "", nullptr, &TuneOptions::permittivity},
    {"--element-length", "LENGTH", "Straight element, centre-fed, for NEC-2", Presence::Optional,
     Range::Positive, "", nullptr, &TuneOptions::element_length_in, Length::ToInches},
    {"--height", "LENGTH",
     "Element height over the ground for NEC-2 (average ground unless --ground), or the base "
     "deck's array raised by it",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::height_in, Length::ToInches},
    {"--ground-permittivity", "ER",
     "NEC-2 ground: its relative permittivity (with its conductivity)", Presence::Optional,
     Range::AtLeastOne, "", nullptr, &TuneOptions::ground_permittivity},
    {"--ground-conductivity", "S/M", "NEC-2 ground: its conductivity (S/m, with its permittivity)",
     Presence::Optional, Range::Positive, "S/m", nullptr, &TuneOptions::ground_conductivity},
    {"--capacitor-tube-outside", "LENGTH",
     "NEC-2 with --capacitor-position inside: the tube itself, of this outside diameter",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::capacitor_tube_outside_in,
     Length::ToInches},
    {"--capacitor-tube-length", "LENGTH",
     "NEC-2 with --capacitor-position inside: the tube's length from the rod's feed end "
     "(default: the rod inside it that the capacitor needs, the refined one's with --nec-refine)",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::capacitor_tube_length_in,
     Length::ToInches},
    {"--strap-diameter", "LENGTH", "NEC-2: diameter of the shorting strap (default: the element's)",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::strap_diameter_in,
     Length::ToInches},
    {"--nec-time-limit", "SECONDS", "Time limit of each nec2c run (seconds)", Presence::Defaulted,
     Range::Positive, "seconds", &TuneOptions::nec_time_limit_s},
    {"--cable-length", "LENGTH", "Feed line the readings were taken through: its length",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::cable_length_in,
     Length::ToInches},
    {"--cable-impedance", "OHMS",
     "Feed line: characteristic impedance (ohms; default: the --cable's, else --line)",
     Presence::Optional, Range::Positive, "ohms", nullptr, &TuneOptions::cable_impedance},
    {"--cable-vf", "VF",
     "Feed line: velocity factor, above 0 and at most 1 (default: the --cable's)",
     Presence::Optional, Range::Positive, "", nullptr, &TuneOptions::cable_velocity_factor},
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
  // A finite double beyond single precision is too large, not infinite: the
  // limit is the largest single-precision number.
  if (std::isfinite(value) && !in_single_range(value) && (range == Range::Any || value > 0.0)) {
    return (value > 0.0 ? "must be at most " : "must be at least -") + shortest_single(FLT_MAX) +
           ", the largest number the design's single precision holds";
  }
  // Each test is written so that NaN fails it.
  switch (range) {
    case Range::Positive:
      if (value > 0.0 && in_single_range(value)) return {};
      return "must be a finite number above 0";
    case Range::AtLeastOne:
      if (value >= 1.0 && in_single_range(value)) return {};
      return "must be a finite number of 1 or more";
    case Range::Any:
      break;
  }
  if (in_single_range(value)) return {};
  return "must be a finite number";
}

std::string value_text(double value) {
  return std::isfinite(value) ? shortest(value) : (std::isnan(value) ? "nan" : "inf");
}

// A whole number written as the builder reads it: decimal digits alone,
// a minus before them at most; not "0x2" (hexadecimal to the parser), nor
// " 2" with blanks around it.
const CLI::Validator& plain_integer() {
  static const CLI::Validator validator(
      [](std::string& text) -> std::string {
        const std::size_t digits = text.starts_with('-') ? 1 : 0;
        const bool plain = text.size() > digits &&
                           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits),
                                       text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (plain) return {};
        // The parser's message is quoted as a whole where it is written.
        const bool cut = text.size() > MAX_ECHOED_BYTES;
        return "must be a whole number in decimal digits, not \"" +
               text.substr(0, MAX_ECHOED_BYTES) + (cut ? "..." : "") + "\"";
      },
      "", "plain integer");
  return validator;
}

// The options of the NEC-2 model: the element (a length, or a deck of the
// array), what to do with it and which nec2c runs it.
void add_nec_options(CLI::App& app, TuneOptions& o,
                     const std::array<CLI::Option*, NUMBER_OPTIONS.size()>& numbers) {
  CLI::Option* length = numbers[option_index("--element-length")];
  auto* taper = app.add_option("--element-taper", o.element_taper_text,
                               "Tapered element for NEC-2, its tubes from the centre out, one "
                               "half: LENGTHxDIAMETER,... such as 72x1.25,60x1,84x0.875; the "
                               "rod sits beside the first, of diameter D")
                    ->type_name("TUBES")
                    ->excludes(length);
  auto* base = app.add_option("--nec-base", o.nec_base_path,
                              "NEC-2 deck of the array whose driven wire gets the gamma")
                   ->type_name("FILE")
                   ->excludes(length)
                   ->excludes(taper);
  auto* ground = app.add_option("--ground", o.ground,
                                "NEC-2 ground (Sommerfeld-Norton): " + nec::ground_choices() +
                                    "; in place of a base deck's own")
                     ->type_name("NAME");
  app.add_option("--capacitor-position", o.capacitor_position,
                 "NEC-2: the series capacitor on the feed wire (feed), inside the rod at its "
                 "feed end (inside, the --capacitor-tube's length) or a T's at the rods' inner "
                 "ends (ends)")
      ->type_name("feed|inside|ends");
  ground->excludes(numbers[option_index("--ground-permittivity")]);
  ground->excludes(numbers[option_index("--ground-conductivity")]);
  auto* tag = app.add_option("--driven-tag", o.driven_tag,
                             "Tag of the base deck's driven wire: straight and fed at its centre")
                  ->type_name("N")
                  ->check(plain_integer())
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

// The capacitor's tube in the NEC-2 deck, its length and as itself: inside
// the rod, and wider outside than its bore.
std::string check_tube_outside(const TuneOptions& o) {
  if (o.capacitor_tube_length_in && o.capacitor_position != "inside") {
    return "--capacitor-tube-length needs --capacitor-position inside";
  }
  if (!o.capacitor_tube_outside_in) return {};
  if (o.capacitor_position != "inside") {
    return "--capacitor-tube-outside needs --capacitor-position inside";
  }
  if (o.capacitor_tube_in && !(*o.capacitor_tube_outside_in > *o.capacitor_tube_in)) {
    return "--capacitor-tube-outside " + given_length_text(*o.capacitor_tube_outside_in, o.unit) +
           " must exceed the tube's bore, --capacitor-tube " +
           given_length_text(*o.capacitor_tube_in, o.unit);
  }
  return {};
}

// The NEC-2 options need the element; an antenna file and the element would
// both give the antenna's impedance.
// The ground: by name or by its two constants, under the element or the
// base deck's array.
std::string check_ground_options(const TuneOptions& o) {
  if (o.ground_permittivity.has_value() != o.ground_conductivity.has_value()) {
    return o.ground_permittivity ? "--ground-permittivity needs --ground-conductivity"
                                 : "--ground-conductivity needs --ground-permittivity";
  }
  const bool given = !o.ground.empty() || o.ground_permittivity.has_value();
  const std::string name = o.ground.empty() ? "--ground-permittivity" : "--ground";
  if (!o.ground.empty() && !nec::ground_named(o.ground)) {
    return "--ground must be " + nec::ground_choices() + ", not " + visible_bytes(o.ground);
  }
  if (given && !o.nec_element() && !o.tower_height_in) {
    return name + " needs the element: give --element-length, --element-taper or --nec-base";
  }
  if (o.strap_diameter_in && !o.nec_element()) {
    return "--strap-diameter needs the element: give --element-length, --element-taper or "
           "--nec-base";
  }
  if (o.capacitor_position != "feed" && o.capacitor_position != "inside" &&
      o.capacitor_position != "ends") {
    return "--capacitor-position must be feed, inside or ends, not " +
           visible_bytes(o.capacitor_position);
  }
  if (o.capacitor_position == "ends" && !o.t_match) {
    return "--capacitor-position ends is the T match's (--t-match): a gamma's capacitor sits on "
           "the feed wire or inside the rod";
  }
  if (o.capacitor_position == "ends" && !o.nec_element()) {
    return "--capacitor-position ends needs the element: give --element-length, "
           "--element-taper or --nec-base";
  }
  if (o.capacitor_position == "inside") {
    if (!o.nec_element()) {
      return "--capacitor-position inside needs the element: give --element-length, "
             "--element-taper or --nec-base";
    }
    if (!o.capacitor_tube_in) return "--capacitor-position inside needs --capacitor-tube";
  }
  if (std::string error = check_tube_outside(o); !error.empty()) return error;
  const bool free = o.ground == "free";
  if (given && !free && o.lone_element() && !o.height_in) {
    return name + " needs --height: the element would lie on the ground";
  }
  return {};
}

std::string check_nec_options(const TuneOptions& o) {
  if (std::string error = check_ground_options(o); !error.empty()) return error;
  if (o.nec_element()) {
    for (const auto& [given, name] : {std::pair{!o.antenna_path.empty(), "--antenna"},
                                      std::pair{o.measured.has_value(), "--measured"},
                                      std::pair{!o.measured_path.empty(), "--measured-file"}}) {
      if (given) {
        return std::string(name) +
               " and the element to NEC-2 both give the antenna impedance: use one";
      }
    }
    if (o.driven_tag < 1 && !o.nec_base_path.empty()) {
      return "--driven-tag must be a tag number of 1 or more, not " + std::to_string(o.driven_tag);
    }
    return {};
  }
  if (o.tower_height_in) return {};  // the tower is its own element to NEC-2
  for (const auto& [given, name] :
       {std::pair{!o.nec_deck_path.empty(), "--nec-deck"}, std::pair{o.nec_verify, "--nec-verify"},
        std::pair{o.nec_refine, "--nec-refine"}}) {
    if (given)
      return std::string(name) +
             " needs the element: give --element-length, --element-taper or --nec-base";
  }
  return {};
}

// The feed line the readings were taken through: a named cable or its
// figures, or its two-port file.
void add_cable_options(CLI::App& app, TuneOptions& o) {
  app.add_option("--cable", o.cable,
                 "Feed line the readings were taken through: " + cable_choices())
      ->type_name("NAME");
  app.add_option("--cable-loss", o.cable_loss_text,
                 "Feed line: matched loss at a frequency, such as 1.08/100ft@30 or 3.5/100m@30 "
                 "(default: the --cable's, else none)")
      ->type_name("DB/100ft@MHZ");
  app.add_option("--cable-s2p", o.cable_s2p_path,
                 "Feed line: its two-port Touchstone file, port 1 at the analyzer")
      ->type_name("FILE");
}

// "1.08/100ft@30": dB per 100 ft or per 100 m at a frequency in MHz, as dB
// per 100 m and the frequency; false when the text is not of that form.
bool parse_cable_loss(std::string_view text, double& db_per_100m, double& mhz) {
  const std::size_t slash = text.find('/');
  const std::size_t at = text.find('@');
  if (slash == std::string_view::npos || at == std::string_view::npos || at < slash) return false;
  const std::optional<double> db = parse_number(text.substr(0, slash));
  const std::string_view per = text.substr(slash + 1, at - slash - 1);
  const std::optional<double> f = parse_number(text.substr(at + 1));
  if (!db || !f || !(*db >= 0.0) || !(*f > 0.0)) return false;
  if (per == "100ft") {
    db_per_100m = *db * 100.0 / METRES_PER_100_FT;
  } else if (per == "100m") {
    db_per_100m = *db;
  } else {
    return false;
  }
  mhz = *f;
  return true;
}

// The feed line options go together and need readings to carry back.
std::string check_cable_options(TuneOptions& o) {
  if (!o.cable.empty()) {
    const std::optional<CableType> cable = cable_named(o.cable);
    if (!cable) return "--cable must be " + cable_choices() + ", not " + visible_bytes(o.cable);
  }
  if (!o.cable_loss_text.empty()) {
    double db = 0.0;
    double mhz = 0.0;
    if (!parse_cable_loss(o.cable_loss_text, db, mhz)) {
      return "--cable-loss " + visible_bytes(o.cable_loss_text) +
             ": expected DB/100ft@MHZ or DB/100m@MHZ, such as 1.08/100ft@30";
    }
    o.cable_loss_db_per_100m = db;
    o.cable_loss_mhz = mhz;
  }
  if (o.cable_velocity_factor && !(*o.cable_velocity_factor <= 1.0)) {
    return "--cable-vf must be at most 1, not " + shortest(*o.cable_velocity_factor);
  }
  const bool line = !o.cable.empty() || o.cable_velocity_factor.has_value();
  if (!o.cable_s2p_path.empty()) {
    for (const auto& [given, name] : {std::pair{!o.cable.empty(), "--cable"},
                                      std::pair{o.cable_velocity_factor.has_value(), "--cable-vf"},
                                      std::pair{o.cable_length_in.has_value(), "--cable-length"},
                                      std::pair{o.cable_impedance.has_value(), "--cable-impedance"},
                                      std::pair{!o.cable_loss_text.empty(), "--cable-loss"}}) {
      if (given)
        return std::string("--cable-s2p excludes ") + name + ": the file describes the line";
    }
  } else if (line && !o.cable_length_in) {
    return std::string(o.cable.empty() ? "--cable-vf" : "--cable") + " needs --cable-length";
  } else if (!line && o.cable_measure.empty()) {
    for (const auto& [given, name] : {std::pair{o.cable_length_in.has_value(), "--cable-length"},
                                      std::pair{o.cable_impedance.has_value(), "--cable-impedance"},
                                      std::pair{!o.cable_loss_text.empty(), "--cable-loss"}}) {
      if (given) return std::string(name) + " needs --cable or --cable-vf";
    }
  }
  if (o.feed_line() && !o.measured && o.measured_path.empty() && o.antenna_path.empty() &&
      o.analyzer().empty()) {
    return std::string(o.cable_s2p_path.empty() ? (o.cable.empty() ? "--cable-vf" : "--cable")
                                                : "--cable-s2p") +
           " needs the readings taken through it: --measured, --measured-file or --antenna";
  }
  return {};
}

// Where the model stops meaning anything, although the figures are finite:
// below 1 kHz no antenna is fed through a gamma, a wire thinner than a
// millionth of the spacing has no two-wire line beside it whose impedance
// the model may take, and a feed line losing more than 1000 dB per 100 m
// takes nothing to the antenna.
inline constexpr double MIN_DESIGN_MHZ = 0.001;
inline constexpr double MAX_SPACING_PER_DIAMETER = 1e6;
inline constexpr double MAX_CABLE_LOSS_DB = 1000.0;
// No antenna a gamma feeds, and no line, lies beyond a megohm or within a
// milliohm of nothing; a line below an ohm is none that is built.
inline constexpr double MAX_IMPEDANCE_OHMS = 1e6;
inline constexpr double MIN_RESISTANCE_OHMS = 0.001;
inline constexpr double MIN_LINE_OHMS = 1.0;
// A capacitor from a thousandth of a picofarad (less than the strap's own)
// to a millifarad; up to 10 MW into the match; a feed line up to 100 km.
inline constexpr double MIN_CAPACITANCE_PF = 0.001;
inline constexpr double MAX_CAPACITANCE_PF = 1e9;
inline constexpr double MAX_POWER_W = 1e7;
inline constexpr double MAX_CABLE_LENGTH_M = 1e5;

// Empty when value lies from low to high, else the refusal: "--line must
// be from 1 to 1000000 ohms, ...", or "at most" where low is 0 (a value
// already known to be above it).
std::string bound_text(std::string_view name, double value, double low, double high,
                       std::string_view unit) {
  // Written so that NaN fails it.
  if (value >= low && value <= high) return {};
  // Whole bounds in whole digits: 1000000, not 1e+06.
  const auto figure = [](double bound) {
    return std::fabs(bound) >= 1.0 ? format_text("%.0f", bound) : shortest(bound);
  };
  std::string text = std::string(name) + " must be ";
  text += low == 0.0 ? std::string("at most ") : "from " + figure(low) + " to ";
  text +=
      figure(high) + ' ' + std::string(unit) + ", where the model holds, not " + value_text(value);
  return text;
}

// The impedances, capacitors, power and lengths, each within what the
// model means something for.
std::string check_value_bounds(const TuneOptions& o) {
  struct Bound {
    const char* name;
    std::optional<double> value;
    double low;
    double high;
    const char* unit;
  };
  const auto given = [](double value, bool is_given) {
    return is_given ? std::optional<double>(value) : std::nullopt;
  };
  const Bound bounds[] = {
      {"--resistance", given(o.resistance, o.impedance_given), MIN_RESISTANCE_OHMS,
       MAX_IMPEDANCE_OHMS, "ohms"},
      {"--reactance", given(o.reactance, o.impedance_given), -MAX_IMPEDANCE_OHMS,
       MAX_IMPEDANCE_OHMS, "ohms"},
      {"--line", o.line_impedance, MIN_LINE_OHMS, MAX_IMPEDANCE_OHMS, "ohms"},
      {"--cable-impedance", o.cable_impedance, MIN_LINE_OHMS, MAX_IMPEDANCE_OHMS, "ohms"},
      {"--measured resistance", o.measured ? std::optional(o.measured->real()) : std::nullopt,
       -MAX_IMPEDANCE_OHMS, MAX_IMPEDANCE_OHMS, "ohms"},
      {"--measured reactance", o.measured ? std::optional(o.measured->imag()) : std::nullopt,
       -MAX_IMPEDANCE_OHMS, MAX_IMPEDANCE_OHMS, "ohms"},
      {"--capacitance", o.capacitance_pf, MIN_CAPACITANCE_PF, MAX_CAPACITANCE_PF, "pF"},
      {"--shunt-capacitance", o.shunt_capacitance_pf, MIN_CAPACITANCE_PF, MAX_CAPACITANCE_PF, "pF"},
      {"--capacitor-limit", o.capacitor_limit_pf, MIN_CAPACITANCE_PF, MAX_CAPACITANCE_PF, "pF"},
      {"--power", o.power_w, 0.0, MAX_POWER_W, "watts"},
  };
  for (const Bound& b : bounds) {
    if (!b.value) continue;
    if (std::string error = bound_text(b.name, *b.value, b.low, b.high, b.unit); !error.empty()) {
      return error;
    }
  }
  const double longest_cable_in = MAX_CABLE_LENGTH_M / metres_per_inch();
  if (o.cable_length_in && !(*o.cable_length_in <= longest_cable_in)) {
    return "--cable-length must be at most 100 km (" + given_length_text(longest_cable_in, o.unit) +
           "), where the model holds, not " + value_text(from_inches(*o.cable_length_in, o.unit));
  }
  // A rod longer than a wavelength is no gamma rod: its section's line
  // repeats every half wave.
  if (o.rod_length_in) {
    const double wavelength = wavelength_in(o.frequency_mhz);
    if (!(*o.rod_length_in <= wavelength)) {
      return "--rod-length must be at most a wavelength at the design frequency (" +
             given_length_text(wavelength, o.unit) + "), where the model holds, not " +
             value_text(from_inches(*o.rod_length_in, o.unit));
    }
  }
  return {};
}

std::string check_model_bounds(const TuneOptions& o) {
  if (!(o.frequency_mhz >= MIN_DESIGN_MHZ && o.frequency_mhz <= MAX_SWEEP_MHZ)) {
    return "--frequency must be from " + shortest(MIN_DESIGN_MHZ) + " to " +
           format_text("%.0f", MAX_SWEEP_MHZ) + " MHz, where the model holds, not " +
           value_text(o.frequency_mhz);
  }
  // The limit is kept in milliseconds: a shorter one would be reported as
  // other than it was given.
  if (!(o.nec_time_limit_s >= 0.001)) {
    return "--nec-time-limit must be at least 0.001 seconds, the limit's resolution, not " +
           value_text(o.nec_time_limit_s);
  }
  for (const auto& [diameter, name] : {std::pair{o.element_diameter, "--element-diameter"},
                                       std::pair{o.rod_diameter, "--rod-diameter"}}) {
    if (!(o.spacing <= MAX_SPACING_PER_DIAMETER * diameter)) {
      return std::string(name) + " must be at least a millionth of the spacing S (" +
             given_length_text(to_inches(o.spacing, o.unit), o.unit) +
             "), where the rod and "
             "element still form a line, not " +
             value_text(diameter);
    }
  }
  if (o.cable_loss_db_per_100m && !o.cable_loss_text.empty()) {
    const std::string loss = quoted_excerpt(o.cable_loss_text, MAX_ECHOED_BYTES);
    if (!(*o.cable_loss_db_per_100m <= MAX_CABLE_LOSS_DB)) {
      return "--cable-loss " + loss + ": at most " + shortest(MAX_CABLE_LOSS_DB) +
             " dB per 100 m (304.8 per 100 ft), where any signal still reaches the antenna";
    }
    if (!(o.cable_loss_mhz >= MIN_DESIGN_MHZ && o.cable_loss_mhz <= MAX_SWEEP_MHZ)) {
      return "--cable-loss " + loss + ": the frequency must be from " + shortest(MIN_DESIGN_MHZ) +
             " to " + format_text("%.0f", MAX_SWEEP_MHZ) + " MHz";
    }
  }
  return {};
}

// The omega match: a rod as built, strapped where it is; its own capacitor
// options; nothing yet that the omega does not model.
void add_omega_options(CLI::App& app, TuneOptions& o, CLI::Option* rod_length, CLI::Option* shunt,
                       CLI::Option* limit) {
  CLI::Option* omega =
      app.add_flag("--omega", o.omega,
                   "Omega match: the rod as built (--rod-length) with a series and a shunt "
                   "capacitor")
          ->needs(rod_length);
  shunt->needs(omega);
  limit->needs(omega);
}

// The T match: two gamma sections fed balanced, through a balun of a ratio.
void add_t_match_options(CLI::App& app, TuneOptions& o, CLI::Option* balun) {
  CLI::Option* t_match =
      app.add_flag("--t-match", o.t_match,
                   "T match: a gamma section each side of the element's centre, fed balanced")
          ->excludes("--omega");
  balun->needs(t_match);
}

// The shunt-fed tower: its height, and the radials NEC-2 models.
void add_tower_options(CLI::App& app, TuneOptions& o, CLI::Option* height, CLI::Option* length) {
  CLI::Option* radials =
      app.add_option("--radials", o.radials,
                     "Shunt-fed tower: number of radials for NEC-2 (default: real ground alone)")
          ->type_name("N")
          ->check(plain_integer())
          ->needs(height)
          ->needs(length);
  length->needs(radials);
  height->excludes("--omega")->excludes("--t-match");
}

// What each kind of match asks of the other options: the gamma nothing
// beyond every match's needs.
std::string kind_options_check(const GammaRequest&, const TuneOptions&) {
  return {};
}

// The band's match and the tuning chart are the gamma's.
std::string gamma_extras_check(const TuneOptions& o, const std::string& name) {
  if (o.band_from_mhz) return name + " does not take --band yet";
  if (!o.tuning_chart_path.empty()) return name + " does not take --tuning-chart yet";
  return {};
}

// An omega's reading needs its shunt capacitor as built.
std::string kind_options_check(const OmegaMatchRequest& omega, const TuneOptions& o) {
  if (std::string error = gamma_extras_check(o, "--omega"); !error.empty()) return error;
  if ((o.measured || !o.measured_path.empty()) && !omega.shunt_capacitance_pf) {
    return std::string(o.measured ? "--measured" : "--measured-file") +
           " with --omega needs --shunt-capacitance, the shunt capacitor as built";
  }
  return {};
}

// The T has its capacitors on its balanced feed.
std::string kind_options_check(const TMatchRequest&, const TuneOptions& o) {
  if (std::string error = gamma_extras_check(o, "--t-match"); !error.empty()) return error;
  if (o.capacitor_position == "inside") {
    return "--t-match has its capacitors on the balanced feed: not --capacitor-position inside";
  }
  return {};
}

// What the tower does not take yet, and radials it cannot.
std::string kind_options_check(const TowerRequest&, const TuneOptions& o) {
  if (o.nec_element()) {
    return "--tower-height is the element: give none of --element-length, --element-taper and "
           "--nec-base";
  }
  if (o.radial_length_in && (o.radials < 1 || o.radials > nec::MAX_RADIALS)) {
    return format_text("--radials must be 1 to %d, not %d", nec::MAX_RADIALS, o.radials);
  }
  if (o.ground == "free") return "--ground free: a tower stands on the ground";
  return {};
}

// The tubes of --element-taper, "LENGTHxDIAMETER,..." from the centre out,
// in inches; empty with the complaint where the text is not of that form
// or a figure is out of range. The centre tube is the one the rod sits
// beside: its diameter is D.
constexpr std::size_t MAX_TUBES = 16;

inline constexpr double MIN_TUBE_WAVELENGTHS = 1e-6;

std::string parse_taper(TuneOptions& o) {
  const std::string option =
      "--element-taper " + quoted_excerpt(o.element_taper_text, MAX_ECHOED_BYTES);
  // "72X1.25" as well as "72x1.25".
  std::string text = o.element_taper_text;
  std::replace(text.begin(), text.end(), 'X', 'x');
  const std::vector<std::string_view> tubes = split_on(text, ',');
  if (tubes.size() > MAX_TUBES) {
    return format_text("%s: at most %zu tubes, not %zu", option.c_str(), MAX_TUBES, tubes.size());
  }
  std::vector<TubeSection> taper;
  for (std::size_t i = 0; i < tubes.size(); ++i) {
    const std::vector<std::string_view> figures = split_on(tubes[i], 'x');
    const std::optional<double> length =
        figures.size() == 2 ? parse_number(figures[0]) : std::nullopt;
    const std::optional<double> diameter =
        figures.size() == 2 ? parse_number(figures[1]) : std::nullopt;
    if (!length || !diameter) {
      return option +
             ": expected LENGTHxDIAMETER for each tube from the centre out, separated by commas, "
             "such as 72x1.25,60x1,84x0.875";
    }
    for (const auto& [value, what] : {std::pair{*length, "length"}, {*diameter, "diameter"}}) {
      const std::string error = range_error(value, Range::Positive);
      if (!error.empty()) {
        return format_text("%s: tube %zu's %s %s (%s), not %s", option.c_str(), i + 1, what,
                           error.c_str(), std::string(unit_name(o.unit)).c_str(),
                           value_text(value).c_str());
      }
    }
    // A tube shorter than it is thick is no tube of an element, and one
    // thinner than a millionth of a wavelength no wire NEC-2 models.
    if (!(*length >= *diameter)) {
      return format_text("%s: tube %zu's length must be at least its diameter (%s), not %s",
                         option.c_str(), i + 1, value_text(*diameter).c_str(),
                         value_text(*length).c_str());
    }
    // (A frequency outside the model's is refused on its own.)
    const bool modelled = o.frequency_mhz >= MIN_DESIGN_MHZ && o.frequency_mhz <= MAX_SWEEP_MHZ;
    const double thinnest_in = MIN_TUBE_WAVELENGTHS * wavelength_in(o.frequency_mhz);
    if (modelled && !(to_inches(*diameter, o.unit) >= thinnest_in)) {
      return format_text(
          "%s: tube %zu's diameter must be at least a millionth of the wavelength (%s), where "
          "NEC-2's thin wire still models it, not %s",
          option.c_str(), i + 1, given_length_text(thinnest_in, o.unit).c_str(),
          value_text(*diameter).c_str());
    }
    taper.push_back({to_inches(*length, o.unit), to_inches(*diameter, o.unit)});
  }
  // D and the centre tube are one tube, given twice.
  const double centre = from_inches(taper.front().diameter, o.unit);
  if (!(std::fabs(centre - o.element_diameter) <= 1e-9 * o.element_diameter)) {
    return format_text(
        "%s: the centre tube, %s, is the one the rod sits beside: "
        "--element-diameter must be its diameter, not %s",
        option.c_str(), given_length_text(taper.front().diameter, o.unit).c_str(),
        given_length_text(to_inches(o.element_diameter, o.unit), o.unit).c_str());
  }
  o.element_taper_in = std::move(taper);
  return {};
}

OptionsParse refuse(std::string message) {
  OptionsParse parse;
  parse.exit_status = EXIT_USAGE;
  parse.err = std::string(PROGRAM) + ": " + message + "\n";
  return parse;
}

// "R,X" in ohms, both finite.
std::optional<Impedance> parse_reading(std::string_view text) {
  const std::vector<std::string_view> fields = split_on(text, ',');
  if (fields.size() != 2) return std::nullopt;
  const std::optional<double> r = parse_number(fields[0]);
  const std::optional<double> x = parse_number(fields[1]);
  if (!r || !x) return std::nullopt;
  return Impedance(*r, *x);
}

std::string dielectric_choices() {
  std::string names;
  const auto materials = dielectric_materials();
  for (std::size_t i = 0; i < materials.size(); ++i) {
    if (i > 0) names += i + 1 == materials.size() ? " or " : ", ";
    names += materials[i].name;
  }
  return names;
}

// An option given an empty value, as an unset shell variable gives it:
// refused rather than taken as the option left out. The options whose own
// check says what an empty value lacks are left to it.
std::string empty_value_error(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_type_size() == 0 || option->count() == 0) continue;
    const std::string name = option->get_name();
    // --build-readings: CLI11 marks where each of its triples ends with an
    // empty result; its own check refuses an empty value.
    if (name == "--unit" || name == "--element-taper" || name == "--measured" ||
        name == "--build-readings") {
      continue;
    }
    for (const std::string& value : option->results()) {
      if (value.empty()) {
        return name + " has an empty value: it takes " + option->get_type_name();
      }
    }
  }
  return {};
}

}  // namespace

OptionsParse parse_options(int argc, const char* const* argv) {
  TuneOptions o;
  std::string sweep_text;
  std::string unit_text = "in";
  std::string measured_text;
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
  const auto number_option = [&number_options](std::string_view name) {
    for (std::size_t i = 0; i < NUMBER_OPTIONS.size(); ++i) {
      if (NUMBER_OPTIONS[i].name == name) return number_options[i];
    }
    return static_cast<CLI::Option*>(nullptr);
  };
  CLI::Option* rod_length_option = number_option("--rod-length");
  CLI::Option* capacitance_option = number_option("--capacitance");
  CLI::Option* tube_option = number_option("--capacitor-tube");
  app.add_option("--unit", unit_text, "Unit of every length: in, cm, mm or m")
      ->type_name("UNIT")
      ->capture_default_str();
  app.add_option("--tuning-chart", o.tuning_chart_path,
                 "Draw the SWR over strap and capacitor around the build as SVG")
      ->type_name("FILE");
  app.add_option("--band", o.band_text,
                 "Match for the band FROM:TO (MHz): the lowest worst-case SWR across it")
      ->type_name("FROM:TO");
  auto* sweep_option = app.add_option("--sweep", sweep_text, "Band sweep FROM:TO:STEP (MHz)")
                           ->type_name("FROM:TO:STEP");
  auto* antenna_option =
      app.add_option("--antenna", o.antenna_path,
                     "Antenna impedance across the band: Touchstone .s1p or CSV of MHz,R,X")
          ->type_name("FILE");
  auto* measured_option =
      app.add_option("--measured", measured_text,
                     "Impedance read at the gamma's input at the design frequency, as built "
                     "(ohms)")
          ->type_name("R,X")
          ->needs(rod_length_option)
          ->needs(capacitance_option)
          ->excludes(antenna_option);
  app.add_option("--measured-file", o.measured_path,
                 "Impedances read at the gamma's input across the band, as built")
      ->type_name("FILE")
      ->needs(rod_length_option)
      ->needs(capacitance_option)
      ->excludes(antenna_option)
      ->excludes(measured_option);
  app.add_option("--build-readings", o.build_readings,
                 "Readings at the gamma's input of another build of this antenna (rod length, "
                 "capacitor, file), again for each: with --measured-file's, the builds teach "
                 "the model its rod spacing")
      ->type_name("ROD CAP FILE")
      ->expected(3)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* dielectric_option = app.add_option("--dielectric", o.dielectric,
                                           "Coaxial capacitor: dielectric " + dielectric_choices())
                                ->type_name("MATERIAL")
                                ->needs(tube_option);
  number_option("--permittivity")->needs(tube_option)->excludes(dielectric_option);
  number_option("--capacitor-rod")->needs(tube_option);
  app.add_option("--csv", o.csv_path, "Write the sweep as CSV")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--svg", o.svg_path, "Draw the SWR across the sweep as SVG")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--csv-summary", o.csv_summary_path,
                 "Write the sweep's lowest SWR and bandwidths as CSV")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--smith", o.smith_path,
                 "Draw the input impedance across the sweep on a Smith chart as SVG")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_option("--rx-plot", o.rx_plot_path,
                 "Draw the antenna's and the gamma input's R and X across the sweep as SVG")
      ->type_name("FILE")
      ->needs(sweep_option);
  app.add_flag("--json", o.json, "Print the whole report as one JSON document");
  add_nec_options(app, o, number_options);
  add_cable_options(app, o);
  add_analyzer_options(app, o, {rod_length_option, capacitance_option, &plain_integer()});
  add_omega_options(app, o, rod_length_option, number_option("--shunt-capacitance"),
                    number_option("--capacitor-limit"));
  add_t_match_options(app, o, number_option("--balun"));
  add_tower_options(app, o, number_option("--tower-height"), number_option("--radial-length"));
  set_help(app);

  // An option misspelt is named as such, before CLI11 would call a required
  // one missing.
  if (std::string error = unknown_option(app, argc, argv); !error.empty()) return refuse(error);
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
    // The parser quotes the values it refuses: shown as their bytes.
    return refuse(visible_bytes(e.what()));
  }

  if (std::string error = empty_value_error(app); !error.empty()) return refuse(error);
  const std::optional<LengthUnit> unit = parse_length_unit(unit_text);
  if (!unit) {
    return refuse("--unit must be " + std::string(length_unit_choices()) + ", not " +
                  visible_bytes(unit_text));
  }
  o.unit = *unit;
  for (std::size_t i = 0; i < NUMBER_OPTIONS.size(); ++i) {
    const NumberOption& rule = NUMBER_OPTIONS[i];
    if (rule.presence == Presence::Optional && !*number_options[i]) continue;
    double value = numbers[i];
    const std::string error = range_error(value, rule.range);
    const std::string_view unit_named = rule.length == Length::None ? rule.unit : unit_name(o.unit);
    if (!error.empty()) {
      return refuse(std::string(rule.name) + " " + error +
                    (unit_named.empty() ? "" : " (" + std::string(unit_named) + ")") + ", not " +
                    value_text(value));
    }
    if (rule.length == Length::ToInches) value = to_inches(value, o.unit);
    if (rule.field != nullptr) o.*rule.field = value;
    if (rule.optional != nullptr) o.*rule.optional = value;
  }
  const bool resistance_given = number_option("--resistance")->count() > 0;
  const bool reactance_given = number_option("--reactance")->count() > 0;
  o.impedance_given = resistance_given && reactance_given;
  if (resistance_given != reactance_given) {
    return refuse(std::string(resistance_given ? "--resistance needs --reactance"
                                               : "--reactance needs --resistance") +
                  ": the antenna impedance is given whole or not at all");
  }
  if (!o.element_taper_text.empty() || app.count("--element-taper") > 0) {
    if (std::string error = parse_taper(o); !error.empty()) return refuse(error);
  }
  if (o.height_in && !o.nec_element()) {
    return refuse("--height requires --element-length, --element-taper or --nec-base");
  }
  if (!o.impedance_given && o.antenna_path.empty() && measured_text.empty() &&
      o.measured_path.empty() && o.analyzer().empty() && !o.nec_element() && !o.tower_height_in) {
    return refuse(
        "--resistance and --reactance are required without --antenna, --measured, "
        "--measured-file or the element to NEC-2 (--element-length, --element-taper or "
        "--nec-base)");
  }
  if (*measured_option) {
    o.measured = parse_reading(measured_text);
    if (!o.measured) {
      return refuse("--measured " + visible_bytes(measured_text) +
                    ": expected R,X in ohms, such as 31.5,-12.2");
    }
  }
  if (*dielectric_option && !dielectric_named(o.dielectric)) {
    return refuse("--dielectric must be " + dielectric_choices() + ", not " +
                  visible_bytes(o.dielectric));
  }
  if (o.capacitor_tube_in && o.dielectric.empty() && !o.permittivity) {
    return refuse("--capacitor-tube needs --dielectric or --permittivity");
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
    if (!range.ok()) return refuse("--sweep " + visible_bytes(sweep_text) + ": " + range.error);
    o.sweep = range.range;
  }
  if (std::string error = check_nec_options(o); !error.empty()) return refuse(error);
  if (std::string error = check_cable_options(o); !error.empty()) return refuse(error);
  if (std::string error = check_model_bounds(o); !error.empty()) return refuse(error);
  if (std::string error = check_value_bounds(o); !error.empty()) return refuse(error);
  if (std::string error = check_analyzer_options(o); !error.empty()) return refuse(error);
  if (!o.band_text.empty()) {
    const std::vector<std::string_view> ends = split_on(o.band_text, ':');
    const std::optional<double> from = ends.size() == 2 ? parse_number(ends[0]) : std::nullopt;
    const std::optional<double> to = ends.size() == 2 ? parse_number(ends[1]) : std::nullopt;
    if (!from || !to || !(*from > 0.0) || !(*to > *from) || !(*to <= MAX_SWEEP_MHZ)) {
      return refuse("--band " + visible_bytes(o.band_text) +
                    ": expected FROM:TO in MHz, 0 < FROM < TO, such as 14:14.35");
    }
    o.band_from_mhz = from;
    o.band_to_mhz = to;
  }
  if (std::string error =
          std::visit([&o](const auto& kind) { return kind_options_check(kind, o); }, match_of(o));
      !error.empty()) {
    return refuse(error);
  }

  OptionsParse parse;
  parse.run = true;
  parse.options = o;
  return parse;
}

std::vector<NamedFile> output_files(const TuneOptions& o) {
  return {{"--csv", o.csv_path},
          {"--svg", o.svg_path},
          {"--tuning-chart", o.tuning_chart_path},
          {"--smith", o.smith_path},
          {"--rx-plot", o.rx_plot_path},
          {"--csv-summary", o.csv_summary_path},
          {"--nec-deck", o.nec_deck_path},
          {"--record", o.record_dir}};
}

std::vector<NamedFile> input_files(const TuneOptions& o) {
  return {{"--antenna", o.antenna_path},
          {"--measured-file", o.measured_path},
          {"--nec-base", o.nec_base_path},
          {"--cable-s2p", o.cable_s2p_path},
          {"--cable-measure", o.cable_measure.empty() ? "" : o.cable_measure[0]},
          {"--cable-measure", o.cable_measure.empty() ? "" : o.cable_measure[1]},
          {"--watch-build", o.watch_build_path},
          {"--antenna-analyzer", o.antenna_analyzer},
          {"--measured-analyzer", o.measured_analyzer}};
}

}  // namespace gamma_match::tune
