#include "gamma_match/tune/text/length_unit.h"

#include <gamma_match/engine/gamma_engine.h>

#include <array>
#include <cmath>

#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double CM_PER_INCH = engine::CM_PER_INCH;

struct UnitRow {
  LengthUnit unit;
  std::string_view symbol;
  std::string_view name;
  double centimetres;  // one of the unit, in centimetres
  int decimals;
};

constexpr std::array<UnitRow, 4> UNITS{{
    {LengthUnit::Inch, "in", "inches", CM_PER_INCH, 2},
    {LengthUnit::Centimetre, "cm", "centimetres", 1.0, 2},
    {LengthUnit::Millimetre, "mm", "millimetres", 0.1, 1},
    {LengthUnit::Metre, "m", "metres", 100.0, 4},
}};

const UnitRow& row_of(LengthUnit unit) {
  for (const UnitRow& row : UNITS) {
    if (row.unit == unit) return row;
  }
  return UNITS.front();
}

}  // namespace

std::string_view unit_symbol(LengthUnit unit) {
  return row_of(unit).symbol;
}

std::string_view unit_name(LengthUnit unit) {
  return row_of(unit).name;
}

int unit_decimals(LengthUnit unit) {
  return row_of(unit).decimals;
}

std::optional<LengthUnit> parse_length_unit(std::string_view symbol) {
  for (const UnitRow& row : UNITS) {
    if (row.symbol == symbol) return row.unit;
  }
  return std::nullopt;
}

std::span<const LengthUnit> length_units() {
  static constexpr std::array<LengthUnit, UNITS.size()> UNIT_ORDER = [] {
    std::array<LengthUnit, UNITS.size()> order{};
    for (std::size_t i = 0; i < UNITS.size(); ++i) order[i] = UNITS[i].unit;
    return order;
  }();
  return UNIT_ORDER;
}

std::string_view length_unit_choices() {
  return "in, cm, mm or m";
}

// Inches are exact in their own unit, so a length in inches passes through
// unchanged instead of by way of centimetres and back.
double to_inches(double length, LengthUnit unit) {
  if (unit == LengthUnit::Inch) return length;
  return length * row_of(unit).centimetres / CM_PER_INCH;
}

double from_inches(double length_in, LengthUnit unit) {
  if (unit == LengthUnit::Inch) return length_in;
  return length_in * CM_PER_INCH / row_of(unit).centimetres;
}

std::string length_text(double length_in, LengthUnit unit) {
  if (!std::isfinite(length_in)) return "of no finite length";
  const std::string_view symbol = unit_symbol(unit);
  // Within a report's cell; a length that is there never reads as none.
  return quantity_text(from_inches(length_in, unit), unit_decimals(unit)) + ' ' +
         std::string(symbol);
}

std::string given_length_text(double length_in, LengthUnit unit) {
  // An undefined or infinite length (a search that found no figure) is
  // said, not written as "nan in".
  if (!std::isfinite(length_in)) return "of no finite length";
  const std::string_view symbol = unit_symbol(unit);
  return format_text("%.6g %.*s", from_inches(length_in, unit), static_cast<int>(symbol.size()),
                     symbol.data());
}

double metres_per_inch() {
  return CM_PER_INCH / 100.0;
}

}  // namespace gamma_match::tune
