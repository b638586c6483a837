// The tuning chart: the SWR over a grid of rod lengths (strap positions)
// and capacitor values around the build, at the design frequency or as the
// worst case across a band, with the build and the best point, for the
// builder up the tower who needs to know which way to go next.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"

namespace gamma_match::tune {

// The SWR contours the chart draws.
inline constexpr double TUNING_CHART_LEVELS[] = {1.1, 1.2, 1.5, 2.0, 3.0};
// Grid points along each axis.
inline constexpr int TUNING_CHART_POINTS = 61;

// Every tenth point of the grid along each axis, as the reports tabulate
// it: the rod lengths down from the longest, as the chart draws them.
inline constexpr std::size_t TUNING_TABLE_EVERY = 10;

struct TuningTable {
  std::vector<double> rods_in;           // decreasing
  std::vector<double> capacitances_pf;   // increasing
  std::vector<std::vector<double>> swr;  // a row of capacitances_pf.size() for each rod
};

struct TuningChart {
  bool band = false;  // the worst case across from_mhz to to_mhz, else at frequency_mhz
  double frequency_mhz = 0.0;
  double from_mhz = 0.0;
  double to_mhz = 0.0;
  BuiltMatch build;  // as built (on the antenna a reading gives)
  BuiltMatch best;   // the match the report advises
  double build_swr = 0.0;
  double best_swr = 0.0;
  std::vector<double> rods_in;          // increasing
  std::vector<double> capacitances_pf;  // increasing
  std::vector<double> swr;  // rods_in.size() rows of capacitances_pf.size(); not finite: infinity
  TuningTable table;        // the grid's tabulated points
  double at(std::size_t rod, std::size_t capacitor) const {
    return swr[rod * capacitances_pf.size() + capacitor];
  }
};

// A point of the chart: a capacitor and a rod length.
struct ChartPoint {
  double capacitance_pf = 0.0;
  double rod_length_in = 0.0;
};

// The contour of one SWR level as line segments, by marching squares on
// the grid, each crossing interpolated linearly along its cell's edge; a
// cell whose corners alternate about the level is split by the value at
// its centre. An SWR beyond 1000 counts as 1000.
std::vector<std::pair<ChartPoint, ChartPoint>> tuning_contour(const TuningChart& chart,
                                                              double level);

// The chart's grid around the build and the best point: each axis spans
// both points with half their distance again on either side, and at least
// 10 % of the rod and 15 % of the capacitor on either side of the middle,
// never below a tenth of the smaller value.
TuningChart tuning_chart(const std::function<double(const BuiltMatch&)>& swr_of,
                         const BuiltMatch& build, const BuiltMatch& best);

}  // namespace gamma_match::tune
