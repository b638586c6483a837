#include "gamma_match/tune/pictures/smith_chart.h"

#include <cmath>
#include <complex>
#include <optional>
#include <string_view>
#include <vector>

#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double WIDTH = 640;
constexpr double HEIGHT = 680;
constexpr double CENTRE_X = WIDTH / 2;  // the chart's centre and radius, in SVG user units
constexpr double CENTRE_Y = 330;
constexpr double RADIUS = 250;

// Normalised resistances of the grid's circles and reactances of its arcs.
constexpr double GRID_VALUES[] = {0.2, 0.5, 1.0, 2.0, 5.0};

// Beyond this normalised magnitude an impedance lies, at any size the
// chart is drawn, on the open-circuit point.
constexpr double OPEN_CIRCUIT = 1e12;

constexpr std::string_view CLIP = "clip-path=\"url(#chart-area)\"";

// The chart's point of a reflection coefficient: up is positive reactance.
SvgPoint at(std::complex<double> gamma) {
  return {CENTRE_X + RADIUS * gamma.real(), CENTRE_Y - RADIUS * gamma.imag()};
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
void background_layer(std::string& svg) {
  svg_append(svg, svg_rect({0, 0}, WIDTH, HEIGHT, "fill=\"white\""));
  svg_append(svg, "<defs><clipPath id=\"chart-area\">" + svg_circle({CENTRE_X, CENTRE_Y}, RADIUS) +
                      "</clipPath></defs>");
}

// Circles of constant resistance, arcs of constant reactance, the real
// axis and the rim, with the normalised values written beside them.
void grid_layer(std::string& svg) {
  std::vector<std::string> lines;
  std::vector<std::string> labels;
  for (const double r : GRID_VALUES) {
    lines.push_back(svg_circle({CENTRE_X + RADIUS * r / (1 + r), CENTRE_Y}, RADIUS / (1 + r)));
    labels.push_back(svg_text({CENTRE_X + RADIUS * (r - 1) / (r + 1) + 3, CENTRE_Y - 4},
                              shortest(r), "font-size=\"11\" fill=\"#777\""));
  }
  for (const double x : GRID_VALUES) {
    for (const double sign : {1.0, -1.0}) {
      const double reactance = sign * x;
      lines.push_back(svg_circle({CENTRE_X + RADIUS, CENTRE_Y - RADIUS / reactance}, RADIUS / x));
      // Where the arc meets the rim: the reflection coefficient of j x.
      const std::complex<double> rim =
          (std::complex<double>(0, reactance) - 1.0) / (std::complex<double>(0, reactance) + 1.0);
      const SvgPoint label = at(rim * 1.07);
      labels.push_back(svg_text({label.x, label.y + 4}, (sign > 0 ? "+j" : "-j") + shortest(x),
                                "text-anchor=\"middle\" font-size=\"11\" fill=\"#777\""));
    }
  }
  lines.push_back(svg_line(at({-1, 0}), at({1, 0})));
  svg_append(svg, svg_group(std::string(CLIP) + " fill=\"none\" stroke=\"#ccc\" stroke-width=\"1\"",
                            lines));
  svg_append(svg, svg_circle({CENTRE_X, CENTRE_Y}, RADIUS, "fill=\"none\" stroke=\"black\""));
  for (const std::string& label : labels) svg_append(svg, label);
}

// The circles on which the SWR is 2 and 1.5, labelled at their foot.
void swr_layer(std::string& svg) {
  for (const SvgSwrLimit& c : SVG_SWR_LIMITS) {
    const double magnitude = (c.swr - 1) / (c.swr + 1);
    const std::string colour(c.colour);
    svg_append(svg, svg_circle({CENTRE_X, CENTRE_Y}, RADIUS * magnitude,
                               "fill=\"none\" stroke=\"" + colour +
                                   "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""));
    const SvgPoint foot = at({0, -magnitude});
    svg_append(svg, svg_text({foot.x, foot.y + 14}, c.label,
                             "text-anchor=\"middle\" font-size=\"12\" fill=\"" + colour + "\" " +
                                 std::string(SVG_LABEL_HALO)));
  }
}

// An impedance curve, the model's through the refined points between the
// sweep's, or NEC-2's: one polyline per run of defined points.
template <typename Point>
void curve_layer(std::string& svg, const std::vector<Point>& points, double z0,
                 std::string_view stroke = "stroke=\"#1f4e9c\" stroke-width=\"2\"") {
  const std::string style = "fill=\"none\" " + std::string(stroke);
  std::vector<SvgPoint> run;
  const auto flush = [&] {
    if (run.size() > 1) svg_append(svg, svg_polyline(run, style));
    run.clear();
  };
  for (const Point& p : points) {
    const auto gamma = reflection(p.input, z0);
    if (!gamma) {
      flush();
      continue;
    }
    run.push_back(at(*gamma));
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

// A marked point with its label to the side away from the chart's centre,
// so that the label stays clear of the curve's middle.
void mark(std::string& svg, std::complex<double> gamma, const std::string& label,
          std::string_view colour, Shape shape) {
  const SvgPoint p = at(gamma);
  marker(svg, p, colour, shape);
  const bool left = gamma.real() < 0;
  svg_append(svg, svg_text({p.x + (left ? -9 : 9), p.y - 7}, label,
                           std::string(left ? "text-anchor=\"end\"" : "text-anchor=\"start\"") +
                               " font-size=\"12\" fill=\"" + std::string(colour) + "\" " +
                               std::string(SVG_LABEL_HALO)));
}

// What the two shapes of the sweep's ends stand for.
void legend_layer(std::string& svg) {
  constexpr double Y = HEIGHT - 20;
  marker(svg, {WIDTH / 2 - 100, Y - 4}, "#555", Shape::Dot);
  svg_append(svg, svg_text({WIDTH / 2 - 90, Y}, "sweep start", "fill=\"#555\""));
  marker(svg, {WIDTH / 2 + 20, Y - 4}, "#555", Shape::Square);
  svg_append(svg, svg_text({WIDTH / 2 + 30, Y}, "sweep end", "fill=\"#555\""));
}

// The first and last points of a curve with a defined impedance, and the
// design frequency: the model's labelled with their frequencies, NEC-2's
// (when `nec` names it) in its own colour, labelled as NEC-2's.
template <typename Point>
void curve_marks(std::string& svg, const std::vector<Point>& points,
                 const std::optional<Point>& at_design, double design_frequency_mhz, double z0,
                 std::string_view nec = {}) {
  const Point* first = nullptr;
  const Point* last = nullptr;
  for (const Point& p : points) {
    if (!reflection(p.input, z0)) continue;
    if (first == nullptr) first = &p;
    last = &p;
  }
  const std::string who = nec.empty() ? std::string() : std::string(nec) + ' ';
  const std::string_view ends = nec.empty() ? "#555" : SVG_NEC_COLOUR;
  const std::string_view design = nec.empty() ? "#27ae60" : SVG_NEC_COLOUR;
  if (first != nullptr) {
    mark(svg, *reflection(first->input, z0), who + shortest(first->frequency_mhz) + " MHz", ends,
         Shape::Dot);
  }
  if (last != nullptr && last != first) {
    mark(svg, *reflection(last->input, z0), who + shortest(last->frequency_mhz) + " MHz", ends,
         Shape::Square);
  }
  if (at_design) {
    if (const auto gamma = reflection(at_design->input, z0)) {
      mark(svg, *gamma, who + "design " + shortest(design_frequency_mhz) + " MHz", design,
           Shape::Dot);
    }
  }
}

void marks_layer(std::string& svg, const SweepReport& sweep, double design_frequency_mhz,
                 double z0) {
  curve_marks(svg, sweep.points, sweep.at_design, design_frequency_mhz, z0);
  if (sweep.nec_findings) {
    curve_marks(svg, sweep.nec, sweep.nec_findings->at_design, design_frequency_mhz, z0, "NEC-2");
  }
}

}  // namespace

std::string render_smith_chart(const SweepReport& sweep, double design_frequency_mhz,
                               double line_impedance_ohm) {
  std::string range = "no frequency";
  if (!sweep.points.empty()) {
    range = shortest(sweep.points.front().frequency_mhz) + " to " +
            shortest(sweep.points.back().frequency_mhz) + " MHz";
  }
  const std::string title = "Input impedance of the gamma match from " + range;
  const std::string antenna = antenna_caption(sweep);
  std::string svg;
  svg_append(svg, svg_document_start(WIDTH, HEIGHT, "font-family=\"sans-serif\" font-size=\"13\""));
  svg_append(svg, svg_title(title));
  background_layer(svg);
  svg_append(svg, svg_text({WIDTH / 2, 28}, title, "text-anchor=\"middle\" font-size=\"16\""));
  svg_append(svg, svg_text({WIDTH / 2, 46}, antenna, "text-anchor=\"middle\" fill=\"#555\""));
  grid_layer(svg);
  swr_layer(svg);
  curve_layer(svg, points_with_refined(sweep), line_impedance_ohm);
  curve_layer(
      svg, solved_with_refined(sweep), line_impedance_ohm,
      "stroke=\"" + std::string(SVG_NEC_COLOUR) + "\" stroke-width=\"2\" stroke-dasharray=\"8 4\"");
  marks_layer(svg, sweep, design_frequency_mhz, line_impedance_ohm);
  svg_append(svg, svg_text({WIDTH / 2, HEIGHT - 40},
                           "normalised to the feed line of " + shortest(line_impedance_ohm) +
                               " ohms; resistance on the circles, reactance on the arcs",
                           "text-anchor=\"middle\" fill=\"#555\""));
  legend_layer(svg);
  svg_append(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
