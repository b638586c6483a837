// The pictures' labels, read back from the SVG documents themselves: for a
// table of sweeps, at both widths, no two texts overlap and no segment of
// a curve crosses a text. A text's box is its baseline, anchor and font
// size with the width it is written with (textLength), or for the texts
// outside the plot the same estimate of the font's advance widths.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "gamma_match/tune/files/antenna_file.h"
#include "gamma_match/tune/pictures/label_layout.h"
#include "gamma_match/tune/pictures/rx_plot.h"
#include "gamma_match/tune/pictures/smith_chart.h"
#include "gamma_match/tune/pictures/swr_plot.h"
#include "worked_request.h"

namespace gamma_match::tune {
namespace {

struct Text {
  std::string content;
  SvgBox box;
};

std::map<std::string, std::string> attributes_of(const std::string& tag) {
  std::map<std::string, std::string> found;
  static const std::regex attribute(R"re(([a-zA-Z-]+)="([^"]*)")re");
  for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    found[(*it)[1]] = (*it)[2];
  }
  return found;
}

std::string unescaped(std::string text) {
  for (const auto& [entity, c] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
      text.replace(at, std::string(entity).size(), c);
      at += 1;
    }
  }
  return text;
}

// Every unrotated text of the document with its box.
std::vector<Text> texts_of(const std::string& svg) {
  const double document_size =
      std::stod(attributes_of(svg.substr(svg.find("<svg"), 400))["font-size"]);
  std::vector<Text> texts;
  static const std::regex element(R"re(<text ([^>]*)>([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    auto a = attributes_of((*it)[1]);
    if (a.count("transform")) continue;
    const std::string content = unescaped((*it)[2]);
    const double size = a.count("font-size") ? std::stod(a["font-size"]) : document_size;
    const double width =
        a.count("textLength") ? std::stod(a["textLength"]) : text_width(content, size);
    double left = std::stod(a["x"]);
    if (a["text-anchor"] == "middle") left -= width / 2;
    if (a["text-anchor"] == "end") left -= width;
    const double y = std::stod(a["y"]);
    texts.push_back({content, {left, y - 0.76 * size, left + width, y + 0.24 * size}});
  }
  return texts;
}

struct Segment {
  SvgPoint from, to;
};

// The segments of the model's and NEC-2's curves.
std::vector<Segment> curve_segments(const std::string& svg) {
  std::vector<Segment> segments;
  static const std::regex element(R"re(<polyline ([^>]*)/>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    auto a = attributes_of((*it)[1]);
    if (a["stroke"] != "#1f4e9c" && a["stroke"] != "#8e44ad" && a["stroke"] != "#a0522d") continue;
    std::vector<SvgPoint> points;
    std::istringstream list(a["points"]);
    std::string pair;
    while (list >> pair) {
      const auto comma = pair.find(',');
      points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
    }
    for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({points[i - 1], points[i]});
  }
  return segments;
}

void expect_clear(const std::string& svg) {
  const std::vector<Text> texts = texts_of(svg);
  ASSERT_GT(texts.size(), 10u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(texts[i].box.overlaps(texts[j].box))
          << '"' << texts[i].content << "\" and \"" << texts[j].content << '"';
    }
  }
  for (const Segment& s : curve_segments(svg)) {
    for (const Text& t : texts) {
      EXPECT_FALSE(segment_crosses(s.from, s.to, t.box))
          << '"' << t.content << "\" crossed by " << s.from.x << ',' << s.from.y << " to " << s.to.x
          << ',' << s.to.y;
    }
  }
}

struct SweepCase {
  const char* name;
  std::string range;
  std::string antenna;  // a fixture, or empty for R + jX held
  std::optional<double> rod_length_in;
  bool nec = false;  // a second curve beside the model's, as NEC-2's is drawn
};

TuneReport report_of(const SweepCase& c) {
  AnalysisRequest o = worked_request();
  o.sweep = parse_sweep_range(c.range).range;
  o.rod_length_in = c.rod_length_in;
  if (!c.antenna.empty()) {
    AntennaLoad load = load_antenna_file(std::string(TUNE_FIXTURES) + "/" + c.antenna);
    EXPECT_TRUE(load.ok()) << load.error;
    o.antenna = AntennaFile{c.antenna, std::move(load.table), {}};
  }
  Analysis analysis = analyse(o);
  EXPECT_TRUE(analysis.ok()) << analysis.failure->message;
  TuneReport r = std::move(analysis.report);
  if (c.nec) {
    for (const SweepPoint& p : r.sweep->points) {
      const Impedance input = p.input * std::complex<double>(1.08, 0.06);
      const double g = std::abs((input - 50.0) / (input + 50.0));
      const double swr = g < 1 ? (1 + g) / (1 - g) : std::numeric_limits<double>::infinity();
      r.sweep->nec.push_back({p.frequency_mhz, input, swr, 2.1});
    }
    // NEC-2's own band edges, lowest SWR and design point, with their labels.
    r.sweep->nec_findings = find_solved_findings(r.sweep->nec, 50.0, 14.2);
  }
  return r;
}

TEST(PictureLabels, NoneOverlapsAnotherOrACurve) {
  const SweepCase cases[] = {
      {"flat", "13.8:14.6:0.05", "", std::nullopt},
      {"sharp", "13.9:14.5:0.005", "sharp_element.csv", std::nullopt},
      {"sharp_detuned", "13.9:14.5:0.005", "sharp_element.csv", 29.0},
      {"band_edge", "14:14.35:0.01", "", 36.0},
      {"design_at_the_end", "14.2:14.5:0.01", "", 33.0},
      {"nec_beside", "13.8:14.6:0.05", "", 30.0, true},
      {"nec_sharp", "13.9:14.5:0.01", "sharp_element.csv", std::nullopt, true},
  };
  for (const SweepCase& c : cases) {
    const TuneReport r = report_of(c);
    ASSERT_TRUE(r.sweep);
    for (const PictureWidth width : {PictureWidth::Wide, PictureWidth::Narrow}) {
      const std::string suffix = width == PictureWidth::Wide ? "wide" : "narrow";
      const std::string swr = render_swr_plot(*r.sweep, 14.2, width);
      const std::string smith = render_smith_chart(*r.sweep, 14.2, 50.0, width);
      const std::string rx = render_rx_plot(*r.sweep, 14.2, 50.0, width);
      std::ofstream(std::string("labels_") + c.name + "_rx_" + suffix + ".svg") << rx;
      // Left beside the test for a builder's eye (and rsvg-convert).
      std::ofstream(std::string("labels_") + c.name + "_swr_" + suffix + ".svg") << swr;
      std::ofstream(std::string("labels_") + c.name + "_smith_" + suffix + ".svg") << smith;
      SCOPED_TRACE(std::string(c.name) + " " + suffix);
      {
        SCOPED_TRACE("SWR plot");
        expect_clear(swr);
      }
      {
        SCOPED_TRACE("Smith chart");
        expect_clear(smith);
      }
      {
        SCOPED_TRACE("R and X plot");
        expect_clear(rx);
      }
    }
  }
}

// The narrow Smith chart keeps its labels off the SWR circles, and a grid
// value with no room is left off rather than told below the legend.
TEST(PictureLabels, NarrowSmithChartClearOfItsSwrCircles) {
  const SweepCase cases[] = {
      {"flat", "13.8:14.6:0.05", "", std::nullopt},
      {"matched_near_the_centre", "14:14.4:0.01", "", std::nullopt},
      {"band_edge", "14:14.35:0.01", "", 36.0},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TuneReport r = report_of(c);
    ASSERT_TRUE(r.sweep);
    const std::string smith = render_smith_chart(*r.sweep, 14.2, 50.0, PictureWidth::Narrow);
    EXPECT_EQ(smith.find("resistance circle"), std::string::npos);
    EXPECT_EQ(smith.find("reactance arc"), std::string::npos);
    static const std::regex dashed(R"re(<circle ([^>]*stroke-dasharray="6 4"[^>]*)/>)re");
    int circles = 0;
    for (auto it = std::sregex_iterator(smith.begin(), smith.end(), dashed);
         it != std::sregex_iterator(); ++it, ++circles) {
      auto a = attributes_of((*it)[1]);
      const double cx = std::stod(a["cx"]), cy = std::stod(a["cy"]), radius = std::stod(a["r"]);
      std::vector<SvgPoint> circle;
      for (int i = 0; i <= 72; ++i) {
        circle.push_back({cx + radius * std::cos(i * std::numbers::pi / 36),
                          cy + radius * std::sin(i * std::numbers::pi / 36)});
      }
      for (const Text& t : texts_of(smith)) {
        for (std::size_t i = 1; i < circle.size(); ++i) {
          EXPECT_FALSE(segment_crosses(circle[i - 1], circle[i], t.box))
              << '"' << t.content << "\" on the circle of radius " << radius;
        }
      }
    }
    EXPECT_EQ(circles, 2);
  }
}

TEST(PictureLabels, TextExtentsAndCrossings) {
  EXPECT_DOUBLE_EQ(text_width("14.2", 2048), 1303 * 3 + 651);
  EXPECT_DOUBLE_EQ(text_width("\xc3\xa9", 2048), 2048);  // one character beyond ASCII
  const SvgBox box{10, 10, 20, 20};
  EXPECT_TRUE(segment_crosses({0, 15}, {30, 15}, box));
  EXPECT_TRUE(segment_crosses({12, 12}, {13, 13}, box));
  EXPECT_FALSE(segment_crosses({0, 0}, {30, 5}, box));
  EXPECT_FALSE(segment_crosses({0, 30}, {9, 0}, box));
  EXPECT_EQ(wrap_text("one two three", 10, text_width("one two", 10)),
            (std::vector<std::string>{"one two", "three"}));
  LabelLayout layout({0, 0, 100, 100});
  layout.keep_clear({{0, 50}, {100, 50}});
  EXPECT_TRUE(layout.place(Label({50, 50}, "a", 12, "")));
  EXPECT_FALSE(layout.place(Label({50, 50}, std::string(40, 'W'), 12, "")));
  ASSERT_EQ(layout.left_out().size(), 1u);
}

}  // namespace
}  // namespace gamma_match::tune
