// Figures at the precision they hold: a value the builder typed keeps the
// decimals it was typed with, a computed value gets a stated number of
// significant digits, and a figure that has no meaning at its precision
// (the angle of a reflection too small to show, a return loss beyond what
// an analyzer reads) is not written as a number.
#pragma once

#include <complex>
#include <string>
#include <string_view>

namespace gamma_match::tune {

// The decimals a typed decimal number shows: "14" 0, "14.350" 3, "1.5e-2"
// 3, "2e3" 0. Text that is not a number shows 0.
int typed_decimals(std::string_view typed);

// A computed value to `digits` significant digits, without trailing zeros
// ("14.2", "0.35", "1.2e-05"); "nan", "inf" and "-inf" as they are.
std::string significant(double value, int digits);

// The significant digits every computed figure of the CSV files holds.
inline constexpr int CSV_SIGNIFICANT_DIGITS = 7;

// The decimals of a reflection coefficient's magnitude in the reports.
inline constexpr int REFLECTION_DECIMALS = 4;

// A reflection coefficient: its magnitude to REFLECTION_DECIMALS and its
// angle in degrees, "0.1234 at 140.7 deg"; a magnitude that rounds to
// zero has no angle and is written alone, "0.0000".
std::string reflection_text(std::complex<double> reflection);

// Beyond this return loss a figure means nothing: a load this close to the
// line is a match to any analyzer's precision.
inline constexpr double RETURN_LOSS_LIMIT_DB = 60.0;

// A return loss to the hundredth of a dB, "23.52", or "above 60 dB" beyond
// RETURN_LOSS_LIMIT_DB (a perfect match's infinite one too); "nan" for an
// undefined one.
std::string return_loss_text(double return_loss_db);

}  // namespace gamma_match::tune
