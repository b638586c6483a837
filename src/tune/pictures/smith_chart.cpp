#include "gamma_match/tune/pictures/smith_chart.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

#include "gamma_match/tune/pictures/label_layout.h"
#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// Normalised resistances of the grid's circles and reactances of its arcs.
constexpr double GRID_VALUES[] = {0.2, 0.5, 1.0, 2.0, 5.0};

// Beyond this normalised magnitude an impedance lies, at any size the
// chart is drawn, on the open-circuit point.
constexpr double OPEN_CIRCUIT = 1e12;

constexpr std::string_view CLIP = "clip-path=\"url(#chart-area)\"";

// The chart's measures in user units, wide and narrow.
struct Frame {
  double width;
  double radius;
  double font;        // the caption, the notes and the legend
  double title_font;  // the heading
  double grid_font;   // the values on the circles and the arcs
  double label_font;  // the marks' labels
};

constexpr Frame WIDE = {640, 250, 13, 16, 11, 12};
constexpr Frame NARROW = {320, 128, 16, 18, 16, 16};

struct Layout {
  Frame f;
  std::vector<std::string> title, antenna, note;
  double centre_y = 0;
  double height = 0;
  SvgPoint centre() const { return {f.width / 2, centre_y}; }
  // The chart's point of a reflection coefficient: up is positive reactance.
  SvgPoint at(std::complex<double> gamma) const {
    return {f.width / 2 + f.radius * gamma.real(), centre_y - f.radius * gamma.imag()};
  }
  double title_y(std::size_t i) const { return f.title_font * 1.75 + i * (f.title_font + 4); }
  double antenna_y(std::size_t i) const {
    return title_y(title.size() - 1) + f.font + 5 + i * (f.font + 5);
  }
  double note_y(std::size_t i) const { return centre_y + f.radius + 60 + i * (f.font + 5); }
  double legend_y() const { return note_y(note.size() - 1) + 20; }
};

Layout layout_of(PictureWidth width, const std::string& title, const std::string& antenna,
                 const std::string& note) {
  Layout l{width == PictureWidth::Wide ? WIDE : NARROW, {}, {}, {}};
  const double room = l.f.width - 20;
  l.title = wrap_text(title, l.f.title_font, room);
  l.antenna = wrap_text(antenna, l.f.font, room);
  l.note = wrap_text(note, l.f.font, room);
  l.centre_y = l.antenna_y(l.antenna.size() - 1) + 34 + l.f.radius;
  l.height = l.legend_y() + 20;
  return l;
}

// The reflection coefficient of z ohms against a line of z0 ohms, or none
// for an undefined impedance. Kept within the chart: a magnitude above 1
// is drawn on the rim.
std::optional<std::complex<double>> reflection(Impedance z, double z0) {
  if (!(z0 > 0.0 && std::isfinite(z0)) || std::isnan(z.real()) || std::isnan(z.imag())) {
    return std::nullopt;
  }
  const Impedance n = z / z0;
  if (!std::isfinite(n.real()) || !std::isfinite(n.imag()) || std::abs(n) > OPEN_CIRCUIT) {
    return std::complex<double>(1.0, 0.0);
  }
  std::complex<double> gamma = (n - 1.0) / (n + 1.0);
  if (!std::isfinite(gamma.real()) || !std::isfinite(gamma.imag())) return std::nullopt;
  const double magnitude = std::abs(gamma);
  if (magnitude > 1.0) gamma /= magnitude;
  return gamma;
}

// The white page and the clip path that keeps the arcs inside the chart.
void background_layer(std::string& svg, const Layout& l) {
  svg_append(svg, svg_rect({0, 0}, l.f.width, l.height, "fill=\"white\""));
  svg_append(svg, "<defs><clipPath id=\"chart-area\">" + svg_circle(l.centre(), l.f.radius) +
                      "</clipPath></defs>");
}

// Circles of constant resistance, arcs of constant reactance, the real
// axis and the rim; the values that name them are labels placed after the
// curves.
void grid_layer(std::string& svg, const Layout& l) {
  const double radius = l.f.radius;
  const SvgPoint c = l.centre();
  std::vector<std::string> lines;
  for (const double r : GRID_VALUES) {
    lines.push_back(svg_circle({c.x + radius * r / (1 + r), c.y}, radius / (1 + r)));
  }
  for (const double x : GRID_VALUES) {
    for (const double sign : {1.0, -1.0}) {
      lines.push_back(svg_circle({c.x + radius, c.y - radius / (sign * x)}, radius / x));
    }
  }
  lines.push_back(svg_line(l.at({-1, 0}), l.at({1, 0})));
  svg_append(svg, svg_group(std::string(CLIP) + " fill=\"none\" stroke=\"#ccc\" stroke-width=\"1\"",
                            lines));
  svg_append(svg, svg_circle(c, radius, "fill=\"none\" stroke=\"black\""));
}

// The grid's values: each resistance above the real axis where its circle
// crosses it, each reactance outside the rim where its arc meets it.
std::vector<Label> grid_labels(const Layout& l) {
  std::vector<Label> labels;
  const std::string style = "fill=\"#777\"";
  for (const double r : GRID_VALUES) {
    labels.emplace_back(l.at({(r - 1) / (r + 1), 0}), shortest(r), l.f.grid_font, style,
                        LabelPlaces::AroundPoint, 3);
    labels.back().legend = "resistance circle " + shortest(r);
  }
  for (const double x : GRID_VALUES) {
    for (const double sign : {1.0, -1.0}) {
      const double reactance = sign * x;
      // Where the arc meets the rim: the reflection coefficient of j x.
      const std::complex<double> rim =
          (std::complex<double>(0, reactance) - 1.0) / (std::complex<double>(0, reactance) + 1.0);
      labels.emplace_back(l.at(rim * 1.07), (sign > 0 ? "+j" : "-j") + shortest(x), l.f.grid_font,
                          style, LabelPlaces::Centred, 0, 0, l.centre());
      labels.back().legend = "reactance arc " + labels.back().text;
    }
  }
  return labels;
}

// The circles on which the SWR is 2 and 1.5; their labels go below their
// foot where there is room.
void swr_layer(std::string& svg, const Layout& l) {
  for (const SvgSwrLimit& c : SVG_SWR_LIMITS) {
    const double magnitude = (c.swr - 1) / (c.swr + 1);
    svg_append(svg, svg_circle(l.centre(), l.f.radius * magnitude,
                               "fill=\"none\" stroke=\"" + std::string(c.colour) +
                                   "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""));
  }
}

std::vector<Label> swr_labels(const Layout& l) {
  std::vector<Label> labels;
  for (const SvgSwrLimit& c : SVG_SWR_LIMITS) {
    const double magnitude = (c.swr - 1) / (c.swr + 1);
    const SvgPoint foot = l.at({0, -magnitude});
    labels.emplace_back(SvgPoint{foot.x, foot.y + 0.5 * l.f.label_font + 4}, std::string(c.label),
                        l.f.label_font, "fill=\"" + std::string(c.colour) + "\"",
                        LabelPlaces::Centred, 0, 0, l.centre());
  }
  return labels;
}

// An impedance curve, the model's through the refined points between the
// sweep's, or NEC-2's: one polyline per run of defined points, each kept
// clear of the labels.
template <typename Point>
void curve_layer(std::string& svg, const Layout& l, const std::vector<Point>& points, double z0,
                 LabelLayout& labels,
                 std::string_view stroke = "stroke=\"#1f4e9c\" stroke-width=\"2\"") {
  const std::string style = "fill=\"none\" " + std::string(stroke);
  std::vector<SvgPoint> run;
  const auto flush = [&] {
    if (run.size() > 1) {
      svg_append(svg, svg_polyline(run, style));
      labels.keep_clear(std::move(run));
    }
    run.clear();
  };
  for (const Point& p : points) {
    const auto gamma = reflection(p.input, z0);
    if (!gamma) {
      flush();
      continue;
    }
    run.push_back(l.at(*gamma));
  }
  flush();
}

enum class Shape { Dot, Square };

void marker(std::string& svg, SvgPoint p, std::string_view colour, Shape shape) {
  const std::string fill = "fill=\"" + std::string(colour) + "\" stroke=\"white\"";
  if (shape == Shape::Square) {
    svg_append(svg, svg_rect({p.x - 4.5, p.y - 4.5}, 9, 9, fill));
  } else {
    svg_append(svg, svg_circle(p, 5, fill));
  }
}

// What the two shapes of the sweep's ends stand for.
void legend_layer(std::string& svg, const Layout& l) {
  const double y = l.legend_y();
  const double middle = l.f.width / 2;
  marker(svg, {middle - 100, y - 4}, "#555", Shape::Dot);
  svg_append(svg, svg_text({middle - 90, y}, "sweep start", "fill=\"#555\""));
  marker(svg, {middle + 20, y - 4}, "#555", Shape::Square);
  svg_append(svg, svg_text({middle + 30, y}, "sweep end", "fill=\"#555\""));
}

// The first and last points of a curve with a defined impedance, and the
// design frequency: their markers, kept clear, and their labels, the
// design frequency's first, as it is read first. NEC-2's (when `nec`
// names it) are in its own colour and labelled as NEC-2's.
template <typename Point>
std::vector<Label> curve_marks(std::string& svg, const Layout& l, const std::vector<Point>& points,
                               const std::optional<Point>& at_design, double design_frequency_mhz,
                               double z0, LabelLayout& labels, std::string_view nec = {}) {
  std::vector<Label> marks;
  const auto mark = [&](std::complex<double> gamma, const std::string& text,
                        std::string_view colour, Shape shape) {
    const SvgPoint p = l.at(gamma);
    marker(svg, p, colour, shape);
    labels.keep_clear(SvgBox{p.x - 5, p.y - 5, p.x + 5, p.y + 5});
    marks.emplace_back(p, text, l.f.label_font, "fill=\"" + std::string(colour) + "\"",
                       LabelPlaces::AroundPoint, 9);
  };
  const Point* first = nullptr;
  const Point* last = nullptr;
  for (const Point& p : points) {
    if (!reflection(p.input, z0)) continue;
    if (first == nullptr) first = &p;
    last = &p;
  }
  const std::string who = nec.empty() ? std::string() : std::string(nec) + ' ';
  const std::string_view ends = nec.empty() ? std::string_view("#555") : SVG_NEC_COLOUR;
  const std::string_view design = nec.empty() ? std::string_view("#27ae60") : SVG_NEC_COLOUR;
  if (first != nullptr) {
    mark(*reflection(first->input, z0), who + shortest(first->frequency_mhz) + " MHz", ends,
         Shape::Dot);
  }
  if (last != nullptr && last != first) {
    mark(*reflection(last->input, z0), who + shortest(last->frequency_mhz) + " MHz", ends,
         Shape::Square);
  }
  if (at_design) {
    if (const auto gamma = reflection(at_design->input, z0)) {
      mark(*gamma, who + "design " + shortest(design_frequency_mhz) + " MHz", design, Shape::Dot);
    }
  }
  std::reverse(marks.begin(), marks.end());
  return marks;
}

// The model's marks, then NEC-2's on its curve when it swept the match.
std::vector<Label> marks_layer(std::string& svg, const Layout& l, const SweepReport& sweep,
                               double design_frequency_mhz, double z0, LabelLayout& labels) {
  std::vector<Label> marks =
      curve_marks(svg, l, sweep.points, sweep.at_design, design_frequency_mhz, z0, labels);
  if (sweep.nec_findings) {
    for (Label& label : curve_marks(svg, l, sweep.nec, sweep.nec_findings->at_design,
                                    design_frequency_mhz, z0, labels, "NEC-2")) {
      marks.push_back(std::move(label));
    }
  }
  return marks;
}

}  // namespace

std::string render_smith_chart(const SweepReport& sweep, double design_frequency_mhz,
                               double line_impedance_ohm, PictureWidth width,
                               std::span<const SweepReport> earlier) {
  std::string range = "no frequency";
  if (!sweep.points.empty()) {
    range = shortest(sweep.points.front().frequency_mhz) + " to " +
            shortest(sweep.points.back().frequency_mhz) + " MHz";
  }
  const std::string title =
      "Input impedance of the " + swept_match_name(sweep.match) + " from " + range;
  const std::string note = "normalised to the feed line of " + shortest(line_impedance_ohm) +
                           " ohms; resistance on the circles, reactance on the arcs";
  Layout l = layout_of(width, title, antenna_caption(sweep), note);

  std::string chart;
  grid_layer(chart, l);
  swr_layer(chart, l);
  LabelLayout labels(
      {4, l.antenna_y(l.antenna.size() - 1) + 8, l.f.width - 4, l.note_y(0) - l.f.font - 4});
  // The earlier sweeps are behind the labels, never kept clear of them.
  LabelLayout behind({0, 0, 0, 0});
  for (std::size_t k = 0; k < earlier.size(); ++k) {
    curve_layer(chart, l, points_with_refined(earlier[k]), line_impedance_ohm, behind,
                svg_earlier_stroke(k, earlier.size()));
  }
  curve_layer(chart, l, points_with_refined(sweep), line_impedance_ohm, labels);
  curve_layer(
      chart, l, solved_with_refined(sweep), line_impedance_ohm, labels,
      "stroke=\"" + std::string(SVG_NEC_COLOUR) + "\" stroke-width=\"2\" stroke-dasharray=\"8 4\"");
  // At the narrow width the labels are large against the chart: they keep
  // clear of the SWR circles too, and a grid value with no room is left
  // off (its circle still drawn and named by its neighbours) rather than
  // told below the legend.
  const bool narrow = width == PictureWidth::Narrow;
  if (narrow) {
    for (const SvgSwrLimit& c : SVG_SWR_LIMITS) {
      const double magnitude = (c.swr - 1) / (c.swr + 1);
      std::vector<SvgPoint> circle;
      constexpr int STEPS = 72;
      for (int i = 0; i <= STEPS; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / STEPS;
        circle.push_back(l.at({magnitude * std::cos(angle), magnitude * std::sin(angle)}));
      }
      labels.keep_clear(circle);
    }
  }
  std::vector<Label> wanted =
      marks_layer(chart, l, sweep, design_frequency_mhz, line_impedance_ohm, labels);
  const std::vector<Label> swr = swr_labels(l);
  wanted.insert(wanted.end(), swr.begin(), swr.end());
  std::vector<std::string> placed;
  const auto place = [&](const std::vector<Label>& some) {
    for (const Label& label : some) {
      if (auto text = labels.place(label)) placed.push_back(std::move(*text));
    }
  };
  place(wanted);
  const std::size_t told = labels.left_out().size();
  place(grid_labels(l));
  // The labels with no room, one a line below the legend.
  std::vector<std::string> legend;
  double y = l.legend_y();
  const std::size_t shown = narrow ? told : labels.left_out().size();
  for (std::size_t i = 0; i < shown; ++i) {
    const Label& label = labels.left_out()[i];
    for (const std::string& line : wrap_text(label.legend.empty() ? label.text : label.legend,
                                             label.font_size, l.f.width - 20)) {
      y += label.font_size + 6;
      legend.push_back(svg_text(
          {10, y}, line, label.attributes + " font-size=\"" + svg_number(label.font_size) + "\""));
    }
  }
  l.height = std::max(l.height, y + 20);

  std::string svg;
  svg_append(svg,
             svg_document_start(l.f.width, l.height,
                                "font-family=\"" + std::string(PICTURE_FONT) +
                                    ", sans-serif\" font-size=\"" + svg_number(l.f.font) + "\""));
  svg_append(svg, svg_title(title));
  background_layer(svg, l);
  for (std::size_t i = 0; i < l.title.size(); ++i) {
    svg_append(svg,
               svg_text({l.f.width / 2, l.title_y(i)}, l.title[i],
                        "text-anchor=\"middle\" font-size=\"" + svg_number(l.f.title_font) + "\""));
  }
  for (std::size_t i = 0; i < l.antenna.size(); ++i) {
    svg_append(svg, svg_text({l.f.width / 2, l.antenna_y(i)}, l.antenna[i],
                             "text-anchor=\"middle\" fill=\"#555\""));
  }
  svg += chart;
  for (const std::string& text : placed) svg_append(svg, text);
  for (std::size_t i = 0; i < l.note.size(); ++i) {
    svg_append(svg, svg_text({l.f.width / 2, l.note_y(i)}, l.note[i],
                             "text-anchor=\"middle\" fill=\"#555\""));
  }
  legend_layer(svg, l);
  for (const std::string& text : legend) svg_append(svg, text);
  svg_append(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
