// The SWR plot and the Smith chart for sweeps of every shape: the document
// is well-formed, its numbers are finite and its loops end, whatever the
// frequencies and impedances; and the marks a builder reads are where they
// belong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "xml_check.h"

namespace gamma_match::tune {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NAN_VALUE = std::nan("");

SweepReport sweep_of(const std::vector<double>& mhz, double swr, Impedance input = {50.0, 0.0}) {
  SweepReport sweep;
  for (const double f : mhz) sweep.points.push_back({f, {25.0, -10.0}, input, swr});
  return sweep;
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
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
  // Impedances for the Smith chart, each drawn with every sweep above.
  const Impedance inputs[] = {{50.0, 0.0},  {0.0, 0.0},      {INF, 0.0},       {NAN_VALUE, 10.0},
                              {-30.0, 5.0}, {1e300, -1e300}, {1e-300, 1e-300}, {25.0, NAN_VALUE}};
  const std::regex coordinate(R"re(\b(x|y|x1|y1|x2|y2|cx|cy|r|width|height|points)="([^"]*)")re");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> documents = {render_swr_plot(sweep_of(c.mhz, c.swr), 14.2)};
    for (const Impedance z : inputs) {
      SweepReport sweep = sweep_of(c.mhz, c.swr, z);
      sweep.at_design = SweepPoint{14.2, {25.0, -10.0}, z, c.swr};
      documents.push_back(render_smith_chart(sweep, 14.2, 50.0));
    }
    for (const std::string& svg : documents) {
      EXPECT_EQ(xml_check::problem(svg), "");
      // Every coordinate is a plain finite number.
      for (auto it = std::sregex_iterator(svg.begin(), svg.end(), coordinate);
           it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(std::regex_match((*it)[2].str(), std::regex(R"([-0-9., ]+)"))) << (*it)[0];
      }
    }
    // Both axes together: at most 20 frequency and 14 SWR grid lines, the
    // two limit lines, the design frequency and four band edges.
    EXPECT_LE(count_of(documents.front(), "<line "), 41u);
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

// A sweep of the 20 m band whose dip lies between two sweep frequencies,
// with its refined minimum and band edges, and one SWR beyond the axis.
SweepReport marked_sweep() {
  SweepReport sweep;
  const double swr[] = {8.0, 2.6, 1.7, 2.4, 40.0};
  for (int i = 0; i < 5; ++i) {
    sweep.points.push_back({13.9 + 0.15 * i, {25.0, -10.0}, {50.0, 0.0}, swr[i]});
  }
  sweep.minimum = {true, 14.2184, 1.02};
  sweep.swr_2 = {SWR_LIMIT_2, true, 14.1, 14.3, false, false};
  sweep.swr_1_5 = {SWR_LIMIT_1_5, true, 14.17, 14.23, false, false};
  for (const auto& [f, swr] :
       {std::pair{14.1, 2.0}, {14.17, 1.5}, {14.2184, 1.02}, {14.23, 1.5}, {14.3, 2.0}}) {
    sweep.refined.push_back({f, {25.0, -10.0}, {50.0, 0.0}, swr});
  }
  return sweep;
}

TEST(SwrPlotMarks, EdgesMinimumBandsAndTheTopEdge) {
  const std::string svg = render_swr_plot(marked_sweep(), 14.2);
  // 1 to 2 takes the lower half of the plot, from y 390 up to 235.
  EXPECT_TRUE(has(svg, R"(<line x1="80" y1="390" x2="730" y2="390"/>)"));
  EXPECT_TRUE(has(svg, R"(<line x1="80" y1="235" x2="730" y2="235"/>)"));
  EXPECT_TRUE(has(svg, R"(<text x="72" y="239" text-anchor="end">2.0</text>)"));
  // The frequency axis runs from 13.9 at x 80 to 14.5 at x 730; each edge
  // is a dot on its limit line.
  for (const char* dot :
       {R"(<circle cx="296.67" cy="235" r="3.5")", R"(<circle cx="513.33" cy="235" r="3.5")",
        R"(<circle cx="372.5" cy="312.5" r="3.5")", R"(<circle cx="437.5" cy="312.5" r="3.5")"}) {
    EXPECT_TRUE(has(svg, dot)) << dot;
  }
  EXPECT_TRUE(has(svg, R"(<circle cx="424.93" cy="386.9" r="5")"));
  EXPECT_TRUE(has(svg, ">lowest 1.02 at 14.2184 MHz</text>"));
  EXPECT_TRUE(has(svg, ">2:1 band 14.1000 to 14.3000 MHz; 1.5:1 band 14.1700 to 14.2300 MHz<"));
  // The curve passes through the minimum and the edges, and the SWR of 40
  // at 14.5 MHz is drawn at the top edge, which the plot says.
  EXPECT_TRUE(has(svg, "296.67,235 "));
  EXPECT_TRUE(has(svg, "424.93,386.9 "));
  EXPECT_TRUE(has(svg, " 730,80\"/>"));
  EXPECT_TRUE(has(svg, ">SWR above 10 drawn at the top edge</text>"));
  // The 20 m band, 14.0 to 14.35 MHz, shaded within the plot.
  EXPECT_TRUE(has(svg, R"(<rect x="188.33" y="80" width="379.17" height="310")"));
  EXPECT_TRUE(has(svg, ">20 m band</text>"));
}

TEST(SwrPlotMarks, OnlyTheEdgesFoundInsideTheSweep) {
  SweepReport sweep = marked_sweep();
  sweep.swr_2.low_open = true;      // the sweep starts inside the band
  sweep.swr_1_5 = {SWR_LIMIT_1_5};  // no band
  sweep.points.back().swr = 2.4;
  const std::string svg = render_swr_plot(sweep, 14.2);
  EXPECT_EQ(count_of(svg, "r=\"3.5\""), 1u);
  EXPECT_TRUE(has(svg, "2:1 band 14.1000 to 14.3000 MHz, at least; 1.5:1 band none<"));
  EXPECT_FALSE(has(svg, "drawn at the top edge"));
}

TEST(SmithChartMarks, PointsWhereTheImpedanceSays) {
  struct Case {
    const char* what;
    Impedance input;
    const char* point;  // the chart's centre is 320,330, its radius 250
  };
  const Case cases[] = {
      {"matched", {50.0, 0.0}, "320,330"},
      {"a short circuit", {0.0, 0.0}, "70,330"},
      {"an open circuit", {INF, 0.0}, "570,330"},
      {"inductive, on the r = 1 circle", {50.0, 50.0}, "370,230"},
      {"capacitive, on the r = 1 circle", {50.0, -50.0}, "370,430"},
      {"a negative resistance, on the rim", {-150.0, 0.0}, "570,330"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = render_smith_chart(sweep_of({14.0, 14.4}, 1.0, c.input), 14.2, 50.0);
    EXPECT_TRUE(has(svg, std::string("points=\"") + c.point + "\"")) << svg;
  }
}

TEST(SmithChartMarks, SwrCirclesEndsAndDesign) {
  SweepReport sweep = sweep_of({13.9, 14.2, 14.5}, 1.0);
  sweep.points.front().input = {100.0, 0.0};
  sweep.points.back().input = {25.0, 0.0};
  sweep.at_design = SweepPoint{14.2, {25.0, -10.0}, {50.0, 0.0}, 1.0};
  const std::string svg = render_smith_chart(sweep, 14.2, 50.0);
  // SWR 1.5 and 2: |reflection| of 0.2 and 1/3.
  EXPECT_TRUE(has(svg, R"(<circle cx="320" cy="330" r="50" fill="none" stroke="#e67e22")"));
  EXPECT_TRUE(has(svg, R"(<circle cx="320" cy="330" r="83.33" fill="none" stroke="#c0392b")"));
  EXPECT_TRUE(has(svg, ">SWR 1.5:1</text>"));
  EXPECT_TRUE(has(svg, ">SWR 2:1</text>"));
  // 100 ohms at the start, 25 at the end: |reflection| 1/3 either side.
  EXPECT_TRUE(has(svg, R"(<circle cx="403.33" cy="330" r="5")"));
  EXPECT_TRUE(has(svg, R"(<rect x="232.17" y="325.5" width="9" height="9")"));
  EXPECT_TRUE(has(svg, ">13.9 MHz</text>"));
  EXPECT_TRUE(has(svg, ">14.5 MHz</text>"));
  EXPECT_TRUE(has(svg, R"(<circle cx="320" cy="330" r="5")"));
  EXPECT_TRUE(has(svg, ">design 14.2 MHz</text>"));
  EXPECT_TRUE(has(svg, "normalised to the feed line of 50 ohms"));
}

TEST(SmithChartMarks, NamesAreEscaped) {
  SweepReport sweep = sweep_of({14.0, 14.4}, 1.0);
  sweep.source = SweepAntenna::File;
  sweep.antenna_path = "a<b>&\"c\x01\xff.s1p";
  const std::string svg = render_smith_chart(sweep, 14.2, 50.0);
  EXPECT_EQ(xml_check::problem(svg), "");
  EXPECT_TRUE(has(svg, "from a&lt;b&gt;&amp;&quot;c\uFFFD\uFFFD.s1p<")) << svg;
}

TEST(PictureCaptions, WhereTheAntennaImpedanceComesFrom) {
  struct Case {
    SweepAntenna source;
    Impedance held;
    bool corrected;
    const char* caption;
  };
  const Case cases[] = {
      {SweepAntenna::Held, {25.0, -10.0}, false, "antenna impedance held at 25 -10j ohms"},
      {SweepAntenna::Held, {7.28, -0.0}, false, "antenna impedance held at 7.28 +0j ohms"},
      {SweepAntenna::File, {}, false, "antenna impedance from element.s1p"},
      {SweepAntenna::Readings,
       {},
       true,
       "the corrected build; antenna impedance behind the readings in element.s1p"},
  };
  for (const Case& c : cases) {
    SweepReport sweep = sweep_of({14.0, 14.4}, 1.0);
    sweep.source = c.source;
    sweep.held = c.held;
    sweep.corrected = c.corrected;
    if (c.source != SweepAntenna::Held) sweep.antenna_path = "element.s1p";
    EXPECT_EQ(antenna_caption(sweep), c.caption);
    const std::string text = std::string(">") + c.caption + "</text>";
    EXPECT_TRUE(has(render_swr_plot(sweep, 14.2), text)) << c.caption;
    EXPECT_TRUE(has(render_smith_chart(sweep, 14.2, 50.0), text)) << c.caption;
  }
}

// The refined points and the design's go between the sweep's points, once.
TEST(PictureCurves, RefinedPointsInTheirPlaces) {
  SweepReport sweep = sweep_of({14.0, 14.2, 14.4}, 1.3);
  const auto point = [](double f) { return SweepPoint{f, {25.0, -10.0}, {50.0, 0.0}, 1.1}; };
  sweep.refined = {point(14.05), point(14.2), point(14.3)};
  sweep.at_design = point(14.25);
  std::vector<double> frequencies;
  for (const SweepPoint& p : points_with_refined(sweep)) frequencies.push_back(p.frequency_mhz);
  EXPECT_EQ(frequencies, (std::vector<double>{14.0, 14.05, 14.2, 14.25, 14.3, 14.4}));
  sweep.points = sweep_of({14.4, 14.0}, 1.3).points;  // not increasing: drawn as it stands
  EXPECT_EQ(points_with_refined(sweep).size(), 2u);
}

}  // namespace
}  // namespace gamma_match::tune
