// Tick marks for a plot's axis: whole multiples of a step of 1, 2 or 5
// times a power of ten.
#pragma once

namespace gamma_match::tune {

// No axis carries more ticks than this, whatever its span.
inline constexpr int MAX_TICKS = 20;

// About `about` ticks across [low, high]. Every count is bounded here, so
// no drawing loop depends on a step that a collapsed or overflowing span
// could make 0 or infinite: such a span gets no ticks.
struct Ticks {
  double first = 0.0;
  double step = 0.0;
  int count = 0;
  int decimals = 0;  // for the labels: enough to tell the ticks apart
  double at(int i) const { return first + i * step; }
};

Ticks ticks_across(double low, double high, int about);

}  // namespace gamma_match::tune
