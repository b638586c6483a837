// The SWR plot for sweeps of every shape: the document is well-formed, its
// numbers are finite and its tick loops end, whatever the frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "tune/swr_plot.h"
#include "xml_check.h"

namespace gamma_match::tune {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::nan("");

SweepReport sweep_of(const std::vector<double>& mhz, double swr) {
  SweepReport sweep;
  for (const double f : mhz) sweep.points.push_back({f, {25.0, -10.0}, {50.0, 0.0}, swr});
  return sweep;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(SwrPlotShapes, WellFormedWithFiniteNumbersForAnySweep) {
  struct Case {
    const char* what;
    std::vector<double> mhz;
    double swr;
  };
  const Case cases[] = {
      {"an ordinary band", {14.0, 14.1, 14.2, 14.3, 14.4}, 1.3},
      {"one frequency", {14.2}, 1.0},
      {"no frequency", {}, 1.0},
      {"two points on one frequency", {14.2, 14.2}, 1.1},
      {"a span below any tick step", {14.0, 14.0000000001}, 1.1},
      {"a span beyond any double", {-1e308, 1e308}, 2.5},
      {"from 1 to 1e308", {1.0, 1e308}, 1.5},
      {"an infinite frequency", {1.0, INF}, 1.5},
      {"an undefined frequency", {NAN_VALUE, 14.0}, 1.5},
      {"a decreasing sweep", {14.4, 14.0}, 1.5},
      {"an infinite SWR", {14.0, 14.4}, INF},
      {"an undefined SWR", {14.0, 14.4}, NAN_VALUE},
      {"an SWR far above the axis", {14.0, 14.4}, 1e300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = render_swr_plot(sweep_of(c.mhz, c.swr), 14.2);
    EXPECT_EQ(xml_check::problem(svg), "");
    // Every coordinate is a plain finite number.
    const std::regex coordinate(R"re(\b(x|y|x1|y1|x2|y2|width|height|points)="([^"]*)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), coordinate);
         it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(std::regex_match((*it)[2].str(), std::regex(R"([-0-9., ]+)"))) << (*it)[0];
    }
    // Both axes together: at most 20 frequency and 10 SWR grid lines, the
    // two limit lines and the design frequency.
    EXPECT_LE(count_of(svg, "<line "), 33u);
  }
}

TEST(SwrPlotShapes, TicksOfAnOrdinaryBand) {
  const std::string svg =
      render_swr_plot(sweep_of({13.6, 13.8, 14.0, 14.2, 14.4, 14.6, 14.8}, 1.2), 14.2);
  for (const char* label : {">13.6</text>", ">14.0</text>", ">14.8</text>", ">1.0</text>",
                            ">3.0</text>", "SWR 2:1", "design 14.2 MHz"}) {
    EXPECT_NE(svg.find(label), std::string::npos) << label;
  }
}

}  // namespace
}  // namespace gamma_match::tune
