#include "swr_plot.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "bandwidth.h"
#include "svg_elements.h"
#include "text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double WIDTH = 760;
constexpr double HEIGHT = 460;
constexpr double PLOT_LEFT = 80;  // plot area, in SVG user units
constexpr double PLOT_RIGHT = 730;
constexpr double PLOT_TOP = 60;
constexpr double PLOT_BOTTOM = 390;
constexpr double PLOT_MIDDLE_X = (PLOT_LEFT + PLOT_RIGHT) / 2;
constexpr double PLOT_MIDDLE_Y = (PLOT_TOP + PLOT_BOTTOM) / 2;

// The SWR axis runs from 1 to at least 3 so that both limit lines show, and
// to at most 10, above which a match is of no interest.
constexpr double SWR_AXIS_MIN = 3;
constexpr double SWR_AXIS_MAX = 10;

constexpr std::string_view CLIP = "clip-path=\"url(#plot-area)\"";

void add(std::string& svg, const std::string& element) {
  svg += element;
  svg += '\n';
}

// No axis carries more ticks than this, whatever its span.
constexpr int MAX_TICKS = 20;

// Ticks at whole multiples of a step of 1, 2 or 5 times a power of ten,
// about `about` of them across [low, high]. Every count is bounded here, so
// no drawing loop depends on a step that a collapsed or overflowing span
// could make 0 or infinite: such a span gets no ticks.
struct Ticks {
  double first = 0.0;
  double step = 0.0;
  int count = 0;
  int decimals = 0;  // for the labels: enough to tell the ticks apart
  double at(int i) const { return first + i * step; }
};

Ticks ticks_across(double low, double high, int about) {
  Ticks ticks;
  const double raw = (high - low) / about;
  if (!(raw > 0.0 && std::isfinite(raw) && std::isfinite(low))) return ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (const double factor : {5.0, 2.0, 1.0}) {
    if (factor * power >= raw) step = factor * power;
  }
  const double first = std::ceil(low / step - 1e-9) * step;
  const double count = std::floor((high - first) / step + 1e-9) + 1;
  if (!(step > 0.0 && count >= 1 && count <= MAX_TICKS)) return ticks;
  // log10 of a finite positive step is finite, and the clamp keeps the
  // conversion to int inside the range of printf's precision.
  const double decimals = std::clamp(-std::floor(std::log10(step) + 1e-9), 0.0, 17.0);
  ticks.first = first;
  ticks.step = step;
  ticks.count = static_cast<int>(count);
  ticks.decimals = static_cast<int>(decimals);
  return ticks;
}

struct Axes {
  double f_min, f_max, swr_max;
  // A sweep of one frequency, or of a span no double can hold, is drawn
  // at the left edge instead of at coordinates of nan.
  double x(double f) const {
    const double span = f_max - f_min;
    if (!(span > 0.0 && std::isfinite(span))) return PLOT_LEFT;
    return PLOT_LEFT + (f - f_min) / span * (PLOT_RIGHT - PLOT_LEFT);
  }
  double y(double swr) const {
    return PLOT_BOTTOM - (swr - 1.0) / (swr_max - 1.0) * (PLOT_BOTTOM - PLOT_TOP);
  }
};

Axes axes_of(const std::vector<SweepPoint>& points, const std::vector<SolvedPoint>& nec) {
  double highest = 1.0;
  for (const SweepPoint& p : points) {
    if (std::isfinite(p.swr)) highest = std::max(highest, p.swr);
  }
  for (const SolvedPoint& p : nec) {
    if (std::isfinite(p.swr)) highest = std::max(highest, p.swr);
  }
  const double swr_max = std::clamp(std::ceil(highest), SWR_AXIS_MIN, SWR_AXIS_MAX);
  if (points.empty()) return {0.0, 1.0, swr_max};
  return {points.front().frequency_mhz, points.back().frequency_mhz, swr_max};
}

// The white page and the clip path that keeps the curve inside the plot.
void background_layer(std::string& svg) {
  add(svg, svg_rect({0, 0}, WIDTH, HEIGHT, "fill=\"white\""));
  add(svg, "<defs><clipPath id=\"plot-area\">" +
               svg_rect({PLOT_LEFT, PLOT_TOP}, PLOT_RIGHT - PLOT_LEFT, PLOT_BOTTOM - PLOT_TOP) +
               "</clipPath></defs>");
}

// Grid lines with their tick labels, and the frame of the plot area.
void grid_layer(std::string& svg, const Axes& axes) {
  std::vector<std::string> lines;
  std::vector<std::string> labels;
  const Ticks f_ticks = ticks_across(axes.f_min, axes.f_max, 8);
  for (int i = 0; i < f_ticks.count; ++i) {
    const double x = axes.x(f_ticks.at(i));
    lines.push_back(svg_line({x, PLOT_TOP}, {x, PLOT_BOTTOM}));
    labels.push_back(svg_text({x, PLOT_BOTTOM + 20},
                              format_text("%.*f", f_ticks.decimals, f_ticks.at(i)),
                              "text-anchor=\"middle\""));
  }
  // swr_max is a whole number from 3 to 10, so these are 5 to 10 ticks.
  const double swr_step = axes.swr_max <= 4 ? 0.5 : 1.0;
  const int swr_decimals = axes.swr_max <= 4 ? 1 : 0;
  const auto swr_count = static_cast<int>((axes.swr_max - 1.0) / swr_step) + 1;
  for (int i = 0; i < swr_count; ++i) {
    const double s = 1.0 + i * swr_step;
    const double y = axes.y(s);
    lines.push_back(svg_line({PLOT_LEFT, y}, {PLOT_RIGHT, y}));
    labels.push_back(svg_text({PLOT_LEFT - 8, y + 4}, format_text("%.*f", swr_decimals, s),
                              "text-anchor=\"end\""));
  }
  add(svg, svg_group("stroke=\"#ddd\" stroke-width=\"1\"", lines));
  for (const std::string& label : labels) add(svg, label);
  add(svg, svg_rect({PLOT_LEFT, PLOT_TOP}, PLOT_RIGHT - PLOT_LEFT, PLOT_BOTTOM - PLOT_TOP,
                    "fill=\"none\" stroke=\"black\""));
}

// The heading above the plot and the names of the axes.
void labels_layer(std::string& svg, const std::string& title, const std::string& antenna) {
  add(svg, svg_text({WIDTH / 2, 28}, title, "text-anchor=\"middle\" font-size=\"16\""));
  add(svg, svg_text({WIDTH / 2, 46}, antenna, "text-anchor=\"middle\" fill=\"#555\""));
  add(svg,
      svg_text({PLOT_MIDDLE_X, PLOT_BOTTOM + 48}, "Frequency (MHz)", "text-anchor=\"middle\""));
  add(svg, svg_text({24, PLOT_MIDDLE_Y}, "SWR",
                    "text-anchor=\"middle\" transform=\"rotate(-90 24 " +
                        svg_number(PLOT_MIDDLE_Y) + ")\""));
}

struct LimitLine {
  double swr;
  std::string_view label;
  std::string_view colour;
};

constexpr LimitLine LIMIT_LINES[] = {
    {SWR_LIMIT_2, "SWR 2:1", "#c0392b"},
    {SWR_LIMIT_1_5, "SWR 1.5:1", "#e67e22"},
};

void limits_layer(std::string& svg, const Axes& axes) {
  for (const LimitLine& limit : LIMIT_LINES) {
    const double y = axes.y(limit.swr);
    const std::string colour(limit.colour);
    add(svg, svg_line({PLOT_LEFT, y}, {PLOT_RIGHT, y},
                      "stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""));
    add(svg, svg_text({PLOT_RIGHT - 4, y - 5}, limit.label,
                      "text-anchor=\"end\" fill=\"" + colour + "\""));
  }
}

// The design frequency, when the sweep reaches it.
void design_layer(std::string& svg, const Axes& axes, double design_frequency_mhz) {
  if (!(design_frequency_mhz >= axes.f_min && design_frequency_mhz <= axes.f_max)) return;
  const double x = axes.x(design_frequency_mhz);
  add(svg, svg_line({x, PLOT_TOP}, {x, PLOT_BOTTOM},
                    "stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""));
  add(svg, svg_text({x + 4, PLOT_TOP + 14}, "design " + shortest(design_frequency_mhz) + " MHz",
                    "fill=\"#27ae60\""));
}

// An SWR curve: one polyline per run of defined values. Values far above
// the axis are held at a large but finite height so the clip path, not the
// renderer's number range, cuts them off. Points are the model's or NEC-2's.
template <typename Point>
void curve_layer(std::string& svg, const Axes& axes, const std::vector<Point>& points,
                 std::string_view stroke = "stroke=\"#1f4e9c\" stroke-width=\"2\"") {
  const double ceiling = axes.swr_max * 1000;
  const std::string style = std::string(CLIP) + " fill=\"none\" " + std::string(stroke);
  std::vector<SvgPoint> run;
  const auto flush = [&] {
    if (!run.empty()) add(svg, svg_polyline(run, style));
    run.clear();
  };
  for (const Point& p : points) {
    const SvgPoint at{axes.x(p.frequency_mhz), axes.y(std::min(p.swr, ceiling))};
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
      flush();
      continue;
    }
    run.push_back(at);
  }
  flush();
}

}  // namespace

std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz) {
  const Axes axes = axes_of(sweep.points, sweep.nec);
  const std::string title = "SWR of the gamma match from " + shortest(axes.f_min) + " to " +
                            shortest(axes.f_max) + " MHz";
  const std::string antenna =
      sweep.source == SweepAntenna::Nec
          ? "antenna impedance from NEC-2's bare element; solid: the model, dashed: NEC-2"
      : sweep.antenna_path.empty() ? "antenna impedance held at the design value"
                                   : "antenna impedance from " + sweep.antenna_path;
  std::string svg;
  add(svg, svg_document_start(WIDTH, HEIGHT, "font-family=\"sans-serif\" font-size=\"13\""));
  add(svg, svg_title(title));
  background_layer(svg);
  grid_layer(svg, axes);
  labels_layer(svg, title, antenna);
  limits_layer(svg, axes);
  design_layer(svg, axes, design_frequency_mhz);
  curve_layer(svg, axes, sweep.points);
  curve_layer(svg, axes, sweep.nec,
              "stroke=\"#8e44ad\" stroke-width=\"2\" stroke-dasharray=\"8 4\"");
  add(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
