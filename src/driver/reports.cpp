/*
 * Turns the outcome of a finished design into console text. write_report picks the layout by the
 * outcome's kind: a match prints its values through constant formats that pair a label with a
 * numeric field, while the two no-solution kinds print fixed text and the largest feed impedance
 * in free form. Nothing is computed or kept here, and the order of the write calls is the order of
 * the lines in the report.
 */
#include "reports.h"

#include <array>

namespace gamma_match::driver {

namespace {

using console::fixed_point;
using console::FormatPiece;
using console::FreeFormItem;
using console::literal;

// One report line: a label and a value in field 11.2.
constexpr std::array<FormatPiece, 2> labelled(std::string_view label) {
  return {literal(label), fixed_point(11, 2)};
}
// A reactance line: the value is followed by the j of the imaginary unit.
constexpr std::array<FormatPiece, 3> reactance(std::string_view label) {
  return {literal(label), fixed_point(11, 2), literal("j")};
}

constexpr auto LENGTH_DEG = labelled("Gamma length (deg)   ");
constexpr auto LENGTH_FEET = labelled("Gamma length (feet)  ");
constexpr auto LENGTH_INCHES = labelled("Gamma length (inches) ");
constexpr auto LENGTH_CM = labelled("Gamma length (cm)     ");
constexpr auto CAPACITOR = labelled("Gamma capacitor (pF)   ");
constexpr auto CAPACITOR_REACTANCE = reactance("Gamma capacitor reactance (ohms) ");
constexpr auto SHUNT_REACTANCE = reactance("Equivalent gamma rod shunt reactance (ohms) ");
// Four decimals keep small inductances readable: 0.0042 would show as 0.00 in the two-decimal
// field of the other lines.
constexpr std::array SHUNT_INDUCTANCE{literal("Equivalent gamma rod shunt inductance (microH) "),
                                      fixed_point(12, 4)};
constexpr auto STEP_UP = labelled("Step Up Value, SU    ");
// The last argument, 2, repeats the 11.2 field, so one piece takes both the real and the imaginary
// part, and the j follows the second.
constexpr std::array STEPPED_UP{literal("Stepped Up Antenna Impedance (ohms) "),
                                fixed_point(11, 2, 2), literal("j")};

constexpr std::string_view NOT_CONVERGED =
    " *** Search did not converge, try different parameters ";
constexpr std::string_view NO_SOLUTION =
    "   *** No gamma match solution is possible with these parameters ";
// Differs from NO_SOLUTION only by a second trailing space, so sharing one constant would change
// the text of a report.
constexpr std::string_view NO_SOLUTION_IN_QUARTER_WAVE =
    "   *** No gamma match solution is possible with these parameters  ";
constexpr std::string_view QUARTER_WAVE = "       for gamma rod length less than 1/4 wavelength ";
constexpr std::string_view LARGEST_FEED = "       Largest feed line impedance possible is ";

void write_value(console::ConsoleOutput& out, console::FixedFormat format, float value) {
  // The span points at this function's own copy of the value and is valid only during the call.
  out.write_fixed_format(format, std::span<const float>(&value, 1));
}

void write_matched(console::ConsoleOutput& out, bool converged, const engine::MatchReport& report) {
  // The notice comes first and replaces nothing: the values of the last refined point still follow
  // it.
  if (!converged) out.write_free_form_line({FreeFormItem::of_text(NOT_CONVERGED)});
  write_value(out, LENGTH_DEG, report.length_deg);
  write_value(out, LENGTH_FEET, report.length_feet);
  write_value(out, LENGTH_INCHES, report.length_inches);
  write_value(out, LENGTH_CM, report.length_cm);
  write_value(out, CAPACITOR, report.capacitor_pf);
  out.write_free_form_line({});
  write_value(out, CAPACITOR_REACTANCE, report.capacitor_reactance);
  write_value(out, SHUNT_REACTANCE, report.shunt_reactance);
  write_value(out, SHUNT_INDUCTANCE, report.shunt_inductance_uh);
  write_value(out, STEP_UP, report.step_up);
  // The format has no names for its values, so the real part must come first.
  const std::array impedance{report.stepped_up_impedance.re, report.stepped_up_impedance.im};
  out.write_fixed_format(STEPPED_UP, impedance);
}

void write_largest_feed(console::ConsoleOutput& out, float largest_feed_impedance) {
  out.write_free_form_line(
      {FreeFormItem::of_text(LARGEST_FEED), FreeFormItem::of_value(largest_feed_impedance)});
}

}  // namespace

void write_report(console::ConsoleOutput& out, const engine::ScanOutcome& outcome,
                  const engine::MatchReport& report) {
  // There is no default case: a kind added to the enum writes nothing until it gets a case here.
  switch (outcome.kind) {
    case engine::OutcomeKind::Matched:
      write_matched(out, outcome.converged, report);
      break;
    case engine::OutcomeKind::PeakBelowFeed:
      out.write_free_form_line({});
      out.write_free_form_line({FreeFormItem::of_text(NO_SOLUTION)});
      write_largest_feed(out, outcome.largest_feed_impedance);
      // This report closes with an empty line; the quarter-wave report below ends on the feed
      // impedance line.
      out.write_free_form_line({});
      break;
    case engine::OutcomeKind::NoSolutionInQuarterWave:
      out.write_free_form_line({});
      out.write_free_form_line({FreeFormItem::of_text(NO_SOLUTION_IN_QUARTER_WAVE)});
      out.write_free_form_line({FreeFormItem::of_text(QUARTER_WAVE)});
      write_largest_feed(out, outcome.largest_feed_impedance);
      break;
  }
}

}  // namespace gamma_match::driver
