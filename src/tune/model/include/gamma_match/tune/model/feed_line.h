// The feed line between an analyzer and the point it reads: a length of
// cable described by its figures or by name, or a two-port measured as
// S-parameters. A reading taken through it is carried back to the far end
// with the exact transformation of a lossy line.
#pragma once

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

// The speed of light in vacuum, m/s.
inline constexpr double SPEED_OF_LIGHT_M_S = 299792458.0;

// A uniform line of real characteristic impedance. Its matched loss is
// given at one frequency and scales with the square root of frequency, as
// the conductors' skin-effect loss does (dielectric loss, which grows with
// frequency itself, is small in coaxial cable at HF).
struct FeedLine {
  double impedance = 50.0;  // characteristic impedance, ohms
  double velocity_factor = 1.0;
  double length_m = 0.0;
  double loss_db_per_100m = 0.0;  // matched loss at loss_mhz
  double loss_mhz = 1.0;

  // The matched loss of the whole length at f MHz, in dB.
  double loss_db(double frequency_mhz) const;
  // The electrical length at f MHz, in degrees.
  double electrical_degrees(double frequency_mhz) const;
  // The propagation constant times the length, alpha l + j beta l.
  std::complex<double> gamma_length(double frequency_mhz) const;
};

// The impedance at the line's input with load at its far end.
Impedance line_input(const FeedLine& line, double frequency_mhz, Impedance load);
// The load at the far end that gives input at the line's input: the
// reading carried back through the line.
Impedance line_load(const FeedLine& line, double frequency_mhz, Impedance input);

// A common coaxial cable, its figures as the manual's table gives them.
struct CableType {
  std::string_view name;
  double impedance;
  double velocity_factor;
  double loss_db_per_100ft;  // matched loss at loss_mhz
  double loss_mhz;
};

std::span<const CableType> cable_types();
// The cable of that name, in any case ("rg-213" is RG-213).
std::optional<CableType> cable_named(std::string_view name);
// "RG-58, RG-59, ... or 9913".
std::string cable_choices();

inline constexpr double METRES_PER_100_FT = 30.48;

// The line of a cable type and length.
FeedLine line_of(const CableType& cable, double length_m);

// The S-parameters of a two-port at one frequency; port 1 faces the
// analyzer, port 2 the point read.
struct TwoPortPoint {
  double frequency_mhz = 0.0;
  std::complex<double> s11, s21, s12, s22;
};

// The value a fraction t of the way from a to b, interpolated linearly in
// magnitude and in phase, the phase turning the short way round; linearly
// in real and imaginary parts where either has no magnitude. A line's
// transmission turns by its electrical length at each step of frequency
// with its magnitude nearly unchanged: interpolated in real and imaginary
// parts it would cut the corner and lose magnitude between the points.
std::complex<double> interpolated_polar(std::complex<double> a, std::complex<double> b, double t);

// Between its points a two-port's S-parameters turn by the line's
// electrical length (its reflections twice as far), and interpolation
// follows them only while the turn is small: a turn of S21 above this, in
// degrees, between the points around a frequency used gets a warning. The
// error grows with the square of the turn; for 25 m of 52 ohm cable in a
// 50 ohm system, read with 22 - j10 ohms at its far end, it is 0.05 % at a
// turn of 13 degrees, 0.14 % at 23 and 0.5 % at 45.
inline constexpr double TWO_PORT_TURN_WARNING_DEG = 30.0;

// A turn of S21 between two neighbouring points of a two-port file.
struct TwoPortTurn {
  double degrees = 0.0;
  double from_mhz = 0.0;
  double to_mhz = 0.0;
};

// A two-port measured across a band against one reference resistance.
// Between its points each S-parameter is interpolated as
// interpolated_polar does.
// Of the power into each port of a two-port, the part that leaves it by
// either port: |S11|^2 + |S21|^2 for port 1, |S22|^2 + |S12|^2 for port 2.
// A passive two-port, as a feed line is, gives out no more than it takes:
// both are at most 1, within a measurement's noise.
struct PowerBalance {
  double port1 = 0.0;
  double port2 = 0.0;
};

PowerBalance power_balance(const TwoPortPoint& point);

// Above this, a measured balance is more than an analyzer's noise explains
// (0.2 dB: a calibrated thru or open reads within it); above the largest,
// the file is no feed line's (3 dB: twice the power given out as taken).
inline constexpr double TWO_PORT_NOISE_BALANCE = 1.05;
inline constexpr double TWO_PORT_MAX_BALANCE = 2.0;

class TwoPortTable {
 public:
  TwoPortTable() = default;
  TwoPortTable(std::vector<TwoPortPoint> points, double reference)
      : points_(std::move(points)), reference_(reference) {}

  const std::vector<TwoPortPoint>& points() const { return points_; }
  double reference() const { return reference_; }
  double first_mhz() const { return points_.front().frequency_mhz; }
  double last_mhz() const { return points_.back().frequency_mhz; }
  bool covers(double from_mhz, double to_mhz) const;
  TwoPortPoint at(double frequency_mhz) const;
  // The largest turn of S21's phase between two neighbouring points whose
  // step holds a frequency from from_mhz to to_mhz (none: 0 degrees).
  TwoPortTurn largest_s21_turn(double from_mhz, double to_mhz) const;

 private:
  std::vector<TwoPortPoint> points_;
  double reference_ = 50.0;
};

// The impedance at port 1 with load on port 2, and the load on port 2 that
// gives input at port 1 (the two-port's inverse cascaded with the reading).
Impedance two_port_input(const TwoPortTable& table, double frequency_mhz, Impedance load);
Impedance two_port_load(const TwoPortTable& table, double frequency_mhz, Impedance input);

// The path from the analyzer to the point read: a line or a two-port.
struct FeedPath {
  std::optional<FeedLine> line;
  std::optional<TwoPortTable> two_port;
  std::string cable_name;     // the named cable's, else empty
  std::string two_port_path;  // the .s2p file's, else empty
  std::string loss_text;      // the line's loss as given or as the cable's table gives it

  // The reading carried back to the far end.
  Impedance back(double frequency_mhz, Impedance reading) const;
  // What the analyzer reads with load at the far end.
  Impedance forward(double frequency_mhz, Impedance load) const;
};

// The path through length_m of a named cable, its loss as the table gives
// it ("1.08 dB/100 ft at 30 MHz").
FeedPath cable_path(const CableType& cable, double length_m);

}  // namespace gamma_match::tune
