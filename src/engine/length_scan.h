// The two tests of the length scan. Both compare stored values exactly, a
// tie fires, and both are ordered comparisons: a NaN on either side never
// fires.
#pragma once

namespace gamma_match::engine {

// The peak test: the resistance is not above the previous step's.
constexpr bool resistance_stopped_rising(float input_resistance, float previous_resistance) {
  return input_resistance <= previous_resistance;
}

// The match test: the resistance has reached the feed line impedance.
constexpr bool resistance_reaches_feed(float input_resistance, float line_impedance) {
  return input_resistance >= line_impedance;
}

}  // namespace gamma_match::engine
