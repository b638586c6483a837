#include "gamma_match/tune/nec/tower_deck.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune::nec {

namespace {

constexpr double SPEED_OF_LIGHT = 299792458.0;
// Segments no longer than a fortieth of a wavelength, and at least this
// many on the tower.
constexpr double SEGMENTS_PER_WAVELENGTH = 40.0;
constexpr int MIN_TOWER_SEGMENTS = 11;

int segments_for(double length_in, double wavelength_in, int at_least) {
  const double wanted = std::ceil(length_in / (wavelength_in / SEGMENTS_PER_WAVELENGTH));
  return std::max(at_least, static_cast<int>(wanted));
}

std::string wire_card(int tag, int segments, double x1, double y1, double z1, double x2, double y2,
                      double z2, double radius) {
  return format_text("GW %d %d %.6g %.6g %.6g %.6g %.6g %.6g %.6g", tag, segments, x1, y1, z1, x2,
                     y2, z2, radius);
}

NecError refused(std::string message) {
  return {NecErrorKind::DeckRefused, std::move(message)};
}

double wavelength_of(const TowerModel& t) {
  return SPEED_OF_LIGHT / (t.frequency_mhz * 1e6) / METRES_PER_INCH;
}

// The radials from the tower's foot at height `foot`, evenly round it,
// tagged from first_tag.
void add_radials(std::vector<std::string>& cards, const TowerModel& t, double foot, int first_tag) {
  const int segments = segments_for(t.radial_length_in, wavelength_of(t), 3);
  for (int i = 0; i < t.radials; ++i) {
    const double a = 2.0 * std::numbers::pi * i / t.radials;
    cards.push_back(wire_card(first_tag + i, segments, 0, 0, foot, t.radial_length_in * std::cos(a),
                              t.radial_length_in * std::sin(a), foot, RADIAL_DIAMETER_IN / 2.0));
  }
}

// The cards after the wires: inches to metres, average ground, the
// source's cards, one frequency; the deck as text.
std::string finished(std::vector<std::string> cards, const TowerModel& t,
                     const std::vector<std::string>& source) {
  cards.push_back(format_text("GS 0 0 %.6g", METRES_PER_INCH));
  cards.push_back("GE 1");
  cards.push_back("GN 2 0 0 0 " + shortest(AVERAGE_GROUND_PERMITTIVITY) + " " +
                  shortest(AVERAGE_GROUND_CONDUCTIVITY));
  cards.insert(cards.end(), source.begin(), source.end());
  cards.push_back(format_text("FR 0 1 0 0 %.9g 0", t.frequency_mhz));
  cards.push_back("XQ");
  cards.push_back("EN");
  std::string text;
  for (const std::string& card : cards) text += card + "\n";
  return text;
}

}  // namespace

std::string tower_ground_text(const TowerModel& tower) {
  if (tower.radials == 0) return "over average ground";
  return format_text("with %d radials of %s over average ground", tower.radials,
                     length_text(tower.radial_length_in, LengthUnit::Inch).c_str());
}

NecOutcome<std::string> tower_base_deck(const TowerModel& t) {
  const double wavelength_in = wavelength_of(t);
  const double radius = t.diameter_in / 2.0;
  const int tower_segments = segments_for(t.height_in, wavelength_in, MIN_TOWER_SEGMENTS);
  if (!(t.height_in / tower_segments / radius >= REFUSED_SEGMENT_RATIO)) {
    return refused("the tower's segments would be shorter than " + shortest(REFUSED_SEGMENT_RATIO) +
                   " of its radii, too short for NEC-2's thin-wire model: give a smaller "
                   "equivalent diameter");
  }
  if (t.radials < 0 || t.radials > MAX_RADIALS) {
    return refused(format_text("--radials must be 0 to %d", MAX_RADIALS));
  }
  std::vector<std::string> cards = comment_cards(
      format_text("tower of %s, %s in equivalent diameter, %s, fed at its base, by gamma_tune",
                  length_text(t.height_in, LengthUnit::Inch).c_str(),
                  shortest(t.diameter_in).c_str(), tower_ground_text(t).c_str()));
  cards.push_back("CE");
  if (t.radials == 0) {
    cards.push_back(wire_card(1, tower_segments, 0, 0, 0, 0, 0, t.height_in, radius));
  } else {
    // The radials are the counterpoise: the source sits on the tower's
    // lowest segment, just above their hub, and nothing touches the ground.
    cards.push_back(
        wire_card(1, tower_segments, 0, 0, RADIAL_HEIGHT_IN, 0, 0, t.height_in, radius));
    add_radials(cards, t, RADIAL_HEIGHT_IN, 2);
  }
  return finished(std::move(cards), t, {"EX 0 1 1 0 1 0"});
}

NecOutcome<std::string> shunt_fed_deck(const TowerModel& t, const ShuntFeed& g) {
  const double wavelength_in = wavelength_of(t);
  const double radius = t.diameter_in / 2.0;
  const double foot = t.radials == 0 ? 0.0 : RADIAL_HEIGHT_IN;
  const double feed = foot + FEED_HEIGHT_IN;
  if (!(g.strap_in > feed && g.strap_in < t.height_in)) {
    return refused("the strap must lie between the feed wire and the tower's top");
  }
  if (t.radials < 0 || t.radials > MAX_RADIALS) {
    return refused(format_text("--radials must be 0 to %d", MAX_RADIALS));
  }
  const auto along = [wavelength_in](double length) {
    return segments_for(length, wavelength_in, 1);
  };
  std::vector<std::string> cards = comment_cards(format_text(
      "shunt-fed tower of %s, %s; gamma wire of %s in at %s in, strap at %s, %.2f pF, by "
      "gamma_tune",
      length_text(t.height_in, LengthUnit::Inch).c_str(), tower_ground_text(t).c_str(),
      shortest(g.wire_diameter_in).c_str(), shortest(g.spacing_in).c_str(),
      length_text(g.strap_in, LengthUnit::Inch).c_str(), g.capacitance_pf));
  cards.push_back("CE");
  const double wire = g.wire_diameter_in / 2.0;
  const double s = g.spacing_in;
  cards.push_back(wire_card(1, along(feed - foot), 0, 0, foot, 0, 0, feed, radius));
  cards.push_back(wire_card(2, along(g.strap_in - feed), 0, 0, feed, 0, 0, g.strap_in, radius));
  cards.push_back(
      wire_card(3, along(t.height_in - g.strap_in), 0, 0, g.strap_in, 0, 0, t.height_in, radius));
  cards.push_back(wire_card(4, FEED_SEGMENTS, 0, 0, feed, s, 0, feed, wire));
  cards.push_back(wire_card(5, along(g.strap_in - feed), s, 0, feed, s, 0, g.strap_in, wire));
  cards.push_back(wire_card(6, FEED_SEGMENTS, s, 0, g.strap_in, 0, 0, g.strap_in, wire));
  add_radials(cards, t, foot, 7);
  const int middle = FEED_SEGMENTS / 2 + 1;
  return finished(std::move(cards), t,
                  {format_text("LD 0 4 %d %d 0 0 %.6e", middle, middle, g.capacitance_pf * 1e-12),
                   format_text("EX 0 4 %d 0 1 0", middle)});
}

}  // namespace gamma_match::tune::nec
