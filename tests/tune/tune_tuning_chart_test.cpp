// The tuning chart's grid and contours, and its drawing at both widths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gamma_match/tune/pictures/tuning_chart_svg.h"
#include "gamma_match/tune/sweep/tuning_chart.h"
#include "xml_check.h"

namespace gamma_match::tune {
namespace {

// A tilted bowl with its lowest point, SWR 1, at 38.7 in and 135.6 pF.
double bowl(const BuiltMatch& b) {
  const double dx = (b.rod_length_in - 38.7) / 3.0;
  const double dy = (b.capacitance_pf - 135.6) / 12.0;
  return 1.0 + dx * dx + dy * dy + 0.5 * dx * dy;
}

const BuiltMatch BUILD{31.67, 158.22};
const BuiltMatch BEST{38.7, 135.6};

TEST(TuningChartGrid, AroundBothPointsWithTheSwrOfEach) {
  const TuningChart c = tuning_chart(bowl, BUILD, BEST);
  ASSERT_EQ(c.rods_in.size(), static_cast<std::size_t>(TUNING_CHART_POINTS));
  ASSERT_EQ(c.capacitances_pf.size(), static_cast<std::size_t>(TUNING_CHART_POINTS));
  ASSERT_EQ(c.swr.size(), c.rods_in.size() * c.capacitances_pf.size());
  // Each axis holds both points with half their distance again beyond.
  const double rod_gap = BEST.rod_length_in - BUILD.rod_length_in;
  const double pf_gap = BUILD.capacitance_pf - BEST.capacitance_pf;
  EXPECT_NEAR(c.rods_in.front(), BUILD.rod_length_in - rod_gap / 2, 1e-9);
  EXPECT_NEAR(c.rods_in.back(), BEST.rod_length_in + rod_gap / 2, 1e-9);
  EXPECT_NEAR(c.capacitances_pf.front(), BEST.capacitance_pf - pf_gap / 2, 1e-9);
  EXPECT_NEAR(c.capacitances_pf.back(), BUILD.capacitance_pf + pf_gap / 2, 1e-9);
  EXPECT_DOUBLE_EQ(c.build_swr, bowl(BUILD));
  EXPECT_DOUBLE_EQ(c.best_swr, 1.0);
  EXPECT_DOUBLE_EQ(c.at(7, 11), bowl({c.rods_in[7], c.capacitances_pf[11]}));
  // A build on the best point still gets a chart of some width.
  const TuningChart same = tuning_chart(bowl, BEST, BEST);
  EXPECT_NEAR(same.rods_in.back() - same.rods_in.front(), 0.2 * BEST.rod_length_in, 1e-9);
  EXPECT_NEAR(same.capacitances_pf.back() - same.capacitances_pf.front(), 0.3 * BEST.capacitance_pf,
              1e-9);
}

// Every segment's ends lie on the level (to the grid's linear
// interpolation), a closed bowl's contour closes on itself, and a level
// below the lowest SWR or a chart without a finite SWR draws nothing.
TEST(TuningChartContours, OnTheLevelAndClosed) {
  const TuningChart c = tuning_chart(bowl, BUILD, BEST);
  for (const double level : TUNING_CHART_LEVELS) {
    SCOPED_TRACE(level);
    const auto segments = tuning_contour(c, level);
    std::size_t ends_inside = 0;
    for (const auto& [a, b] : segments) {
      for (const ChartPoint& p : {a, b}) {
        EXPECT_NEAR(bowl({p.rod_length_in, p.capacitance_pf}), level, 2e-3 * level);
        ends_inside += p.rod_length_in > c.rods_in.front() && p.rod_length_in < c.rods_in.back() &&
                       p.capacitance_pf > c.capacitances_pf.front() &&
                       p.capacitance_pf < c.capacitances_pf.back();
      }
    }
    EXPECT_FALSE(segments.empty());
    if (level <= 1.2) {
      EXPECT_EQ(ends_inside, 2 * segments.size());  // well inside: no end on the edge
    }
  }
  EXPECT_TRUE(tuning_contour(c, 0.5).empty());
  const TuningChart blank = tuning_chart([](const BuiltMatch&) { return NAN; }, BUILD, BEST);
  EXPECT_TRUE(tuning_contour(blank, 1.5).empty());
}

TEST(TuningChartDrawing, WellFormedAtBothWidthsWithTheMarksAndTheLegend) {
  TuningChart c = tuning_chart(bowl, BUILD, BEST);
  c.frequency_mhz = 14.2;
  for (const PictureWidth width : {PictureWidth::Wide, PictureWidth::Narrow}) {
    const std::string svg = render_tuning_chart(c, LengthUnit::Inch, width);
    EXPECT_EQ(xml_check::problem(svg), "");
    for (const char* text : {">SWR 1.1<", ">SWR 1.2<", ">SWR 1.5<", ">SWR 2<", ">SWR 3<", ">build<",
                             ">best<", "marker-end=\"url(#arrow)\"", ">SWR at 14.2 MHz"}) {
      EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(svg.find("No contour here"), std::string::npos);
  }
  const TuningChart blank = tuning_chart([](const BuiltMatch&) { return 50.0; }, BUILD, BEST);
  const std::string svg = render_tuning_chart(blank, LengthUnit::Centimetre);
  EXPECT_NE(svg.find("No contour here: the lowest SWR is 50.00"), std::string::npos);
  EXPECT_NE(svg.find("Rod length to the strap (cm)"), std::string::npos);
}

}  // namespace
}  // namespace gamma_match::tune
