#include "gamma_match/tune/model/feed_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// Typical matched loss at 30 MHz, as amateur handbooks tabulate it, and
// the velocity factor of each type's dielectric; LMR-400's from its maker's
// data sheet. RG-8 is the solid polyethylene kind most RG-8/U is, the foam
// kind named apart. The manual lists them and says how to give a maker's
// own figures.
constexpr std::array<CableType, 9> CABLES{{
    {"RG-58", 50.0, 0.66, 2.47, 30.0},
    {"RG-59", 75.0, 0.66, 1.79, 30.0},
    {"RG-174", 50.0, 0.66, 4.56, 30.0},
    {"RG-213", 50.0, 0.66, 1.08, 30.0},
    {"RG-8", 50.0, 0.66, 1.08, 30.0},
    {"RG-8-foam", 50.0, 0.78, 1.08, 30.0},
    {"RG-8X", 50.0, 0.78, 1.96, 30.0},
    {"9913", 50.0, 0.84, 0.68, 30.0},
    {"LMR-400", 50.0, 0.85, 0.7, 30.0},
}};

constexpr double DB_PER_NEPER = 20.0 / std::numbers::ln10;

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::complex<double> reflection(Impedance z, double reference) {
  return (z - reference) / (z + reference);
}

Impedance impedance_of(std::complex<double> gamma, double reference) {
  return reference * (1.0 + gamma) / (1.0 - gamma);
}

}  // namespace

std::complex<double> interpolated_polar(std::complex<double> a, std::complex<double> b, double t) {
  // At a point, and between two equal points, the file's own value.
  if (t == 0.0 || a == b) return a;
  // A value of no magnitude has no phase to follow.
  if (!(std::abs(a) > 0.0) || !(std::abs(b) > 0.0)) {
    return {std::lerp(a.real(), b.real(), t), std::lerp(a.imag(), b.imag(), t)};
  }
  // The phase from a to b the short way round, as unwrapping the phase
  // along the file makes it.
  const double turn = std::arg(b / a);
  return std::polar(std::lerp(std::abs(a), std::abs(b), t), std::arg(a) + t * turn);
}

double FeedLine::loss_db(double frequency_mhz) const {
  return loss_db_per_100m * length_m / 100.0 * std::sqrt(frequency_mhz / loss_mhz);
}

double FeedLine::electrical_degrees(double frequency_mhz) const {
  const double wavelength_m = SPEED_OF_LIGHT_M_S * velocity_factor / (frequency_mhz * 1e6);
  return 360.0 * length_m / wavelength_m;
}

std::complex<double> FeedLine::gamma_length(double frequency_mhz) const {
  const double alpha_l = loss_db(frequency_mhz) / DB_PER_NEPER;
  const double beta_l = electrical_degrees(frequency_mhz) * std::numbers::pi / 180.0;
  return {alpha_l, beta_l};
}

Impedance line_input(const FeedLine& line, double frequency_mhz, Impedance load) {
  const std::complex<double> t = std::tanh(line.gamma_length(frequency_mhz));
  const double z0 = line.impedance;
  return z0 * (load + z0 * t) / (z0 + load * t);
}

Impedance line_load(const FeedLine& line, double frequency_mhz, Impedance input) {
  const std::complex<double> t = std::tanh(line.gamma_length(frequency_mhz));
  const double z0 = line.impedance;
  return z0 * (input - z0 * t) / (z0 - input * t);
}

std::span<const CableType> cable_types() {
  return CABLES;
}

std::optional<CableType> cable_named(std::string_view name) {
  for (const CableType& cable : CABLES) {
    if (same_ignoring_case(cable.name, name)) return cable;
  }
  return std::nullopt;
}

std::string cable_choices() {
  std::string names;
  for (std::size_t i = 0; i < CABLES.size(); ++i) {
    if (i > 0) names += i + 1 == CABLES.size() ? " or " : ", ";
    names += CABLES[i].name;
  }
  return names;
}

FeedLine line_of(const CableType& cable, double length_m) {
  return {cable.impedance, cable.velocity_factor, length_m,
          cable.loss_db_per_100ft * 100.0 / METRES_PER_100_FT, cable.loss_mhz};
}

FeedPath cable_path(const CableType& cable, double length_m) {
  FeedPath path;
  path.line = line_of(cable, length_m);
  path.cable_name = cable.name;
  path.loss_text = format_text("%s dB/100 ft at %s MHz", shortest(cable.loss_db_per_100ft).c_str(),
                               shortest(cable.loss_mhz).c_str());
  return path;
}

bool TwoPortTable::covers(double from_mhz, double to_mhz) const {
  if (points_.empty()) return false;
  const auto slack = [](double f) { return 1e-9 * std::max(1.0, std::fabs(f)); };
  return from_mhz >= first_mhz() - slack(first_mhz()) && to_mhz <= last_mhz() + slack(last_mhz());
}

TwoPortPoint TwoPortTable::at(double frequency_mhz) const {
  if (!(frequency_mhz > first_mhz())) return points_.front();
  if (!(frequency_mhz < last_mhz())) return points_.back();
  const auto above =
      std::upper_bound(points_.begin(), points_.end(), frequency_mhz,
                       [](double f, const TwoPortPoint& p) { return f < p.frequency_mhz; });
  const TwoPortPoint& hi = *above;
  const TwoPortPoint& lo = *(above - 1);
  const double t = (frequency_mhz - lo.frequency_mhz) / (hi.frequency_mhz - lo.frequency_mhz);
  const auto between = [t](std::complex<double> a, std::complex<double> b) {
    return interpolated_polar(a, b, t);
  };
  return {frequency_mhz, between(lo.s11, hi.s11), between(lo.s21, hi.s21), between(lo.s12, hi.s12),
          between(lo.s22, hi.s22)};
}

PowerBalance power_balance(const TwoPortPoint& point) {
  return {std::norm(point.s11) + std::norm(point.s21), std::norm(point.s22) + std::norm(point.s12)};
}

TwoPortTurn TwoPortTable::largest_s21_turn(double from_mhz, double to_mhz) const {
  TwoPortTurn largest;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    const TwoPortPoint& lo = points_[i - 1];
    const TwoPortPoint& hi = points_[i];
    // Only the steps a frequency of the range falls in.
    if (!(hi.frequency_mhz > from_mhz) || lo.frequency_mhz > to_mhz) continue;
    const double degrees = std::fabs(std::arg(hi.s21 / lo.s21)) * 180.0 / std::numbers::pi;
    if (degrees > largest.degrees) {
      largest = {degrees, lo.frequency_mhz, hi.frequency_mhz};
    }
  }
  return largest;
}

Impedance two_port_input(const TwoPortTable& table, double frequency_mhz, Impedance load) {
  const TwoPortPoint s = table.at(frequency_mhz);
  const std::complex<double> gl = reflection(load, table.reference());
  const std::complex<double> gin = s.s11 + s.s12 * s.s21 * gl / (1.0 - s.s22 * gl);
  return impedance_of(gin, table.reference());
}

Impedance two_port_load(const TwoPortTable& table, double frequency_mhz, Impedance input) {
  const TwoPortPoint s = table.at(frequency_mhz);
  const std::complex<double> d = reflection(input, table.reference()) - s.s11;
  const std::complex<double> gl = d / (s.s12 * s.s21 + s.s22 * d);
  return impedance_of(gl, table.reference());
}

Impedance FeedPath::back(double frequency_mhz, Impedance reading) const {
  if (two_port) return two_port_load(*two_port, frequency_mhz, reading);
  return line_load(*line, frequency_mhz, reading);
}

Impedance FeedPath::forward(double frequency_mhz, Impedance load) const {
  if (two_port) return two_port_input(*two_port, frequency_mhz, load);
  return line_input(*line, frequency_mhz, load);
}

}  // namespace gamma_match::tune
