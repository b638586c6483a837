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

constexpr auto kLengthDeg = labelled("Gamma length (deg)   ");
constexpr auto kLengthFeet = labelled("Gamma length (feet)  ");
constexpr auto kLengthInches = labelled("Gamma length (inches) ");
constexpr auto kLengthCm = labelled("Gamma length (cm)     ");
constexpr auto kCapacitor = labelled("Gamma capacitor (pF)   ");
constexpr auto kCapacitorReactance = reactance("Gamma capacitor reactance (ohms) ");
constexpr auto kShuntReactance = reactance("Equivalent gamma rod shunt reactance (ohms) ");
constexpr std::array kShuntInductance{literal("Equivalent gamma rod shunt inductance (microH) "),
                                      fixed_point(12, 4)};
constexpr auto kStepUp = labelled("Step Up Value, SU    ");
constexpr std::array kSteppedUp{literal("Stepped Up Antenna Impedance (ohms) "),
                                fixed_point(11, 2, 2), literal("j")};

constexpr std::string_view kNotConverged =
    " *** Search did not converge, try different parameters ";
constexpr std::string_view kNoSolution =
    "   *** No gamma match solution is possible with these parameters ";
constexpr std::string_view kNoSolutionInQuarterWave =
    "   *** No gamma match solution is possible with these parameters  ";
constexpr std::string_view kQuarterWave = "       for gamma rod length less than 1/4 wavelength ";
constexpr std::string_view kLargestFeed = "       Largest feed line impedance possible is ";

void write_value(console::ConsoleOutput& out, console::FixedFormat format, float value) {
  out.write_fixed_format(format, std::span<const float>(&value, 1));
}

void write_matched(console::ConsoleOutput& out, bool converged, const engine::MatchReport& report) {
  if (!converged) out.write_free_form_line({FreeFormItem::of_text(kNotConverged)});
  write_value(out, kLengthDeg, report.length_deg);
  write_value(out, kLengthFeet, report.length_feet);
  write_value(out, kLengthInches, report.length_inches);
  write_value(out, kLengthCm, report.length_cm);
  write_value(out, kCapacitor, report.capacitor_pf);
  out.write_free_form_line({});
  write_value(out, kCapacitorReactance, report.capacitor_reactance);
  write_value(out, kShuntReactance, report.shunt_reactance);
  write_value(out, kShuntInductance, report.shunt_inductance_uh);
  write_value(out, kStepUp, report.step_up);
  const std::array impedance{report.stepped_up_impedance.re, report.stepped_up_impedance.im};
  out.write_fixed_format(kSteppedUp, impedance);
}

void write_largest_feed(console::ConsoleOutput& out, float largest_feed_impedance) {
  out.write_free_form_line(
      {FreeFormItem::of_text(kLargestFeed), FreeFormItem::of_value(largest_feed_impedance)});
}

}  // namespace

void write_report(console::ConsoleOutput& out, const engine::ScanOutcome& outcome,
                  const engine::MatchReport& report) {
  switch (outcome.kind) {
    case engine::OutcomeKind::Matched:
      write_matched(out, outcome.converged, report);
      break;
    case engine::OutcomeKind::PeakBelowFeed:
      out.write_free_form_line({});
      out.write_free_form_line({FreeFormItem::of_text(kNoSolution)});
      write_largest_feed(out, outcome.largest_feed_impedance);
      out.write_free_form_line({});
      break;
    case engine::OutcomeKind::NoSolutionInQuarterWave:
      out.write_free_form_line({});
      out.write_free_form_line({FreeFormItem::of_text(kNoSolutionInQuarterWave)});
      out.write_free_form_line({FreeFormItem::of_text(kQuarterWave)});
      write_largest_feed(out, outcome.largest_feed_impedance);
      break;
  }
}

}  // namespace gamma_match::driver
