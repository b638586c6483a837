// What one analysis is asked for, as a front end gives it: the design's
// values as the user gave them, where the antenna's impedance comes from,
// the readings of the match as built, the coaxial capacitor, the sweep and
// the element given to NEC-2. Every front end (the command line, the page)
// builds one request and renders the one report built from it.
//
// Files arrive read: a front end reads them its own way (the command line
// from a path, the page from the file picker) and hands over the table and
// the name it shows.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gamma_match/tune/analysis/matches/gamma.h"
#include "gamma_match/tune/analysis/matches/omega.h"
#include "gamma_match/tune/analysis/matches/t_match.h"
#include "gamma_match/tune/analysis/matches/tower.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/build_fit.h"
#include "gamma_match/tune/model/feed_line.h"
#include "gamma_match/tune/model/omega_match.h"
#include "gamma_match/tune/model/tapered_element.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/sweep/sweep.h"
#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

// An analyzer or simulator file, read: the name it goes by in messages and
// in the report, its points, and the reader's warnings about lines that
// looked wrong ("line 4: ...").
struct AntennaFile {
  std::string name;
  AntennaTable table;
  std::vector<std::string> warnings;
};

// The series capacitor built as a coaxial capacitor: the tube's bore, its
// inner conductor (default: the gamma rod), both in inches, and the
// dielectric by name or by its permittivity.
struct CoaxRequest {
  double tube_bore_in = 0.0;
  std::optional<double> rod_diameter_in;
  std::string dielectric;
  std::optional<double> permittivity;
};

// The element given to NEC-2, lengths in inches, and what to do with it.
// The element is a straight one of element_length_in (at height_in over
// the ground), or the driven wire `driven_tag` of a base deck of the array
// (raised by height_in, over its own ground or the one given). Its own impedance takes the place of
// R + jX.
struct NecRequest {
  std::optional<double> element_length_in;
  // Or a tapered element, its tubes from the centre out (the first of the
  // request's element_diameter): NEC-2 models it stepped, the design takes
  // the uniform element that stands for it.
  TubeList element_taper_in;
  std::optional<double> height_in;  // of the straight element, or the base deck's array raised
  // The ground; none: the base deck's own, else average ground with a
  // height and free space without.
  std::optional<nec::Ground> ground;
  std::optional<double> strap_diameter_in;  // none: the feed wire's (the element's)
  // The coaxial capacitor (coax) inside the rod at its feed end, not on the
  // feed wire.
  bool capacitor_inside = false;
  // A T's capacitors at the rods' inner ends, not on the source segment.
  bool capacitors_at_rod_ends = false;
  // Inside: the tube's outside diameter, the tube itself in the deck; none:
  // the rod's own diameter along the tube.
  std::optional<double> tube_outside_in;
  // Inside: the tube's length from the rod's feed end; none: the length of
  // rod inside the tube that the capacitor needs.
  std::optional<double> tube_length_in;
  std::string base_deck_name;  // empty: the straight element
  std::string base_deck_text;
  int driven_tag = 0;
  bool verify = false;  // check the match as built in NEC-2
  bool refine = false;  // refine the rod and capacitor in NEC-2
  bool deck = false;    // give the deck of the match as built
};

// A band to match across: the rod and capacitor with the lowest worst-case
// SWR from from_mhz to to_mhz, beside the single-frequency match.
struct BandRequest {
  double from_mhz = 0.0;
  double to_mhz = 0.0;
};

// The kinds of match, each of its own module under matches/: exactly one
// of them is asked for, the plain gamma unless another is.
using MatchRequest = std::variant<GammaRequest, OmegaMatchRequest, TMatchRequest, TowerRequest>;

// The kind accessor of a request or a report, whose `match` holds one
// kind: kind<Kind>() is that kind's alternative when it is of this kind,
// else nullptr.
template <class Holder>
struct MatchKinds {
  template <class Kind>
  const Kind* kind() const {
    return std::get_if<Kind>(&static_cast<const Holder&>(*this).match);
  }
  template <class Kind>
  Kind* kind() {
    return std::get_if<Kind>(&static_cast<Holder&>(*this).match);
  }
};

struct AnalysisRequest : MatchKinds<AnalysisRequest> {
  // The design values as given. D, d and S are in `unit`; every other
  // length is in inches.
  double frequency_mhz = 0.0;
  // R + jX; none when a file, a reading or NEC-2 gives the antenna's
  // impedance.
  std::optional<Impedance> impedance;
  double line_impedance = 0.0;
  double element_diameter = 0.0;
  double rod_diameter = 0.0;
  double spacing = 0.0;
  LengthUnit unit = LengthUnit::Inch;  // of the lengths given and reported
  // The match as built; absent: the design's own values.
  std::optional<double> rod_length_in;
  std::optional<double> capacitance_pf;
  double power_w = 100.0;
  std::optional<SweepRange> sweep;
  // The antenna across the band (it must cover the sweep). At the design
  // frequency it gives R + jX when those are not given; a design
  // frequency outside it is refused then.
  std::optional<AntennaFile> antenna;
  // What an analyzer reads at the gamma's input, as built: one reading at
  // the design frequency, or a file of readings across the band (not both,
  // and not with an antenna file).
  std::optional<Impedance> reading;
  std::optional<AntennaFile> readings;
  // Readings at the gamma's input of other builds of this antenna, taken
  // as `readings` were (through the same feed line): with them and
  // `readings` the builds teach the model its spacing (build_fit.h).
  std::vector<BuildReadings> other_builds;
  // The feed line the reading, the readings or the antenna file were taken
  // through: they are carried back through it to the gamma's input (or the
  // element) before anything else.
  std::optional<FeedPath> feed_line;
  std::optional<BandRequest> band;
  bool tuning_chart = false;  // the SWR over strap and capacitor around the build
  std::optional<CoaxRequest> coax;
  std::optional<NecRequest> nec;
  MatchRequest match;

  // Whether the analysis runs NEC-2: for the element given to it, or a
  // tower, which is its own element.
  bool runs_nec() const { return nec.has_value() || kind<TowerRequest>() != nullptr; }

  double rod_diameter_in() const { return to_inches(rod_diameter, unit); }
  double element_diameter_in() const { return to_inches(element_diameter, unit); }
  double spacing_in() const { return to_inches(spacing, unit); }
  // The design's geometry as the engine takes it, the lengths in `unit`.
  engine::DesignInputs geometry_inputs() const {
    engine::DesignInputs inputs;
    inputs.frequency_mhz = static_cast<float>(frequency_mhz);
    inputs.line_impedance = static_cast<float>(line_impedance);
    inputs.element_diameter = static_cast<float>(element_diameter);
    inputs.rod_diameter = static_cast<float>(rod_diameter);
    inputs.rod_spacing = static_cast<float>(spacing);
    return inputs;
  }
};

}  // namespace gamma_match::tune
