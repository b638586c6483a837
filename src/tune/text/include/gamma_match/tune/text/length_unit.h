// The builder's length units and their conversion to inches, the unit in
// which the engine and the line model hold every rod length.
//
// One inch is the engine's own centimetres-per-inch constant, widened: a rod
// length typed in centimetres then has the electrical length that the
// engine's wavelength in inches gives it, and a length reported in
// centimetres agrees with the engine's own centimetre figure. Nothing here
// checks its number: infinities and NaN convert as they come.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gamma_match::tune {

enum class LengthUnit { Inch, Centimetre, Millimetre, Metre };

// The unit's symbol as the builder types it: "in", "cm", "mm" or "m".
std::string_view unit_symbol(LengthUnit unit);

// The unit named by its symbol (exactly, lower case); nullopt otherwise.
std::optional<LengthUnit> parse_length_unit(std::string_view symbol);

// The decimals a length in the unit is written with: a hundredth of an
// inch or of a centimetre, a tenth of a millimetre, a tenth of a millimetre
// in metres.
int unit_decimals(LengthUnit unit);

// The unit's name in a message: "inches", "centimetres", ...
std::string_view unit_name(LengthUnit unit);

// The symbols accepted, for a message: "in, cm, mm or m".
std::string_view length_unit_choices();

// Every unit, in the order the choices name them.
std::span<const LengthUnit> length_units();

// A length in `unit` as inches, and back.
double to_inches(double length, LengthUnit unit);
double from_inches(double length_in, LengthUnit unit);

// A length held in inches, written in `unit` with its decimals and symbol:
// "32.09 in", "81.51 cm", as quantity_text writes it ("<0.01 in").
std::string length_text(double length_in, LengthUnit unit);

// A length as the builder gave it, to six significant digits: "0.3125 in".
// This and length_text write an undefined or infinite length as "of no
// finite length".
std::string given_length_text(double length_in, LengthUnit unit);

// One inch in metres, for the physical formulas (fields, capacitance per
// metre) that work in SI units.
double metres_per_inch();

}  // namespace gamma_match::tune
