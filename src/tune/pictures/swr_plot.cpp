#include "gamma_match/tune/pictures/swr_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "gamma_match/tune/pictures/amateur_bands.h"
#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double WIDTH = 760;
constexpr double HEIGHT = 460;
constexpr double PLOT_LEFT = 80;  // plot area, in SVG user units
constexpr double PLOT_RIGHT = 730;
constexpr double PLOT_TOP = 80;
constexpr double PLOT_BOTTOM = 390;
constexpr double PLOT_MIDDLE_X = (PLOT_LEFT + PLOT_RIGHT) / 2;
constexpr double PLOT_MIDDLE_Y = (PLOT_TOP + PLOT_BOTTOM) / 2;

// The SWR axis runs from 1 to at least 3 and at most 10, above which a
// match is of no interest; 1 to 2, where a match is judged, takes the lower
// half of it, and 2 to the top the upper half.
constexpr double SWR_AXIS_MIN = 3;
constexpr double SWR_AXIS_MAX = 10;
constexpr double SWR_AXIS_BREAK = 2;

constexpr std::string_view CLIP = "clip-path=\"url(#plot-area)\"";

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
  // An SWR above the axis is drawn at its top edge.
  double y(double swr) const {
    constexpr double HALF = (PLOT_BOTTOM - PLOT_TOP) / 2;
    const double s = std::min(swr, swr_max);
    if (s <= SWR_AXIS_BREAK) return PLOT_BOTTOM - (s - 1.0) / (SWR_AXIS_BREAK - 1.0) * HALF;
    return PLOT_MIDDLE_Y - (s - SWR_AXIS_BREAK) / (swr_max - SWR_AXIS_BREAK) * HALF;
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
  svg_append(svg, svg_rect({0, 0}, WIDTH, HEIGHT, "fill=\"white\""));
  svg_append(svg,
             "<defs><clipPath id=\"plot-area\">" +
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
  // 1.0 to 2.0 in steps of 0.2, then every whole number up to swr_max, a
  // whole number from 3 to 10: 7 to 14 ticks.
  std::vector<double> swr_ticks;
  for (int i = 0; i <= 5; ++i) swr_ticks.push_back(1.0 + 0.2 * i);
  for (double s = SWR_AXIS_BREAK + 1; s <= axes.swr_max; ++s) swr_ticks.push_back(s);
  for (const double s : swr_ticks) {
    const double y = axes.y(s);
    lines.push_back(svg_line({PLOT_LEFT, y}, {PLOT_RIGHT, y}));
    labels.push_back(
        svg_text({PLOT_LEFT - 8, y + 4}, format_text("%.1f", s), "text-anchor=\"end\""));
  }
  svg_append(svg, svg_group("stroke=\"#ddd\" stroke-width=\"1\"", lines));
  for (const std::string& label : labels) svg_append(svg, label);
  svg_append(svg, svg_rect({PLOT_LEFT, PLOT_TOP}, PLOT_RIGHT - PLOT_LEFT, PLOT_BOTTOM - PLOT_TOP,
                           "fill=\"none\" stroke=\"black\""));
}

// The heading above the plot, the findings, and the names of the axes.
void labels_layer(std::string& svg, const std::string& title, const std::string& antenna,
                  const std::string& findings, const std::string& nec_findings) {
  svg_append(svg, svg_text({WIDTH / 2, 28}, title, "text-anchor=\"middle\" font-size=\"16\""));
  svg_append(svg, svg_text({WIDTH / 2, 46}, antenna, "text-anchor=\"middle\" fill=\"#555\""));
  if (nec_findings.empty()) {
    svg_append(svg, svg_text({WIDTH / 2, 66}, findings, "text-anchor=\"middle\" font-size=\"12\""));
  } else {
    svg_append(svg, svg_text({WIDTH / 2, 61}, "model: " + findings,
                             "text-anchor=\"middle\" font-size=\"12\""));
    svg_append(svg, svg_text({WIDTH / 2, 75}, "NEC-2: " + nec_findings,
                             "text-anchor=\"middle\" font-size=\"12\" fill=\"" +
                                 std::string(SVG_NEC_COLOUR) + "\""));
  }
  svg_append(svg, svg_text({PLOT_MIDDLE_X, PLOT_BOTTOM + 48}, "Frequency (MHz)",
                           "text-anchor=\"middle\""));
  svg_append(svg, svg_text({24, PLOT_MIDDLE_Y}, "SWR",
                           "text-anchor=\"middle\" transform=\"rotate(-90 24 " +
                               svg_number(PLOT_MIDDLE_Y) + ")\""));
}

void limits_layer(std::string& svg, const Axes& axes) {
  for (const SvgSwrLimit& limit : SVG_SWR_LIMITS) {
    const double y = axes.y(limit.swr);
    const std::string colour(limit.colour);
    svg_append(svg,
               svg_line({PLOT_LEFT, y}, {PLOT_RIGHT, y},
                        "stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""));
    svg_append(svg, svg_text({PLOT_RIGHT - 4, y - 5}, limit.label,
                             "text-anchor=\"end\" fill=\"" + colour + "\""));
  }
}

// The design frequency, when the sweep reaches it.
void design_layer(std::string& svg, const Axes& axes, double design_frequency_mhz) {
  if (!(design_frequency_mhz >= axes.f_min && design_frequency_mhz <= axes.f_max)) return;
  const double x = axes.x(design_frequency_mhz);
  svg_append(svg, svg_line({x, PLOT_TOP}, {x, PLOT_BOTTOM},
                           "stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""));
  svg_append(svg,
             svg_text({x + 4, PLOT_TOP + 30}, "design " + shortest(design_frequency_mhz) + " MHz",
                      "fill=\"#27ae60\""));
}

// The amateur bands the sweep overlaps, shaded and named at the top of the
// plot; the table holds few bands, so the loop is short.
void bands_layer(std::string& svg, const Axes& axes) {
  for (const AmateurBand& band : bands_overlapping(axes.f_min, axes.f_max)) {
    const double left = axes.x(std::max(band.low_mhz, axes.f_min));
    const double right = axes.x(std::min(band.high_mhz, axes.f_max));
    if (!(std::isfinite(left) && std::isfinite(right) && right > left)) continue;
    svg_append(svg, svg_rect({left, PLOT_TOP}, right - left, PLOT_BOTTOM - PLOT_TOP,
                             std::string(CLIP) + " fill=\"#fdf3d0\""));
    svg_append(svg, svg_text({left + 4, PLOT_TOP + 14}, std::string(band.name) + " band",
                             "fill=\"#a07d10\" font-size=\"12\""));
  }
}

// The edges of each band found, where the SWR crosses its limit inside the
// sweep: a dot on the limit line and a line down to the axis.
// NEC-2's edges (nec) are the same marks, hollow on a dashed line.
void edges_layer(std::string& svg, const Axes& axes, const SwrBand& swr_2, const SwrBand& swr_1_5,
                 bool nec = false) {
  const struct {
    const SwrBand& band;
    std::string_view colour;
  } bands[] = {{swr_2, SVG_SWR_LIMITS[0].colour}, {swr_1_5, SVG_SWR_LIMITS[1].colour}};
  for (const auto& [band, colour] : bands) {
    if (!band.found) continue;
    const std::string paint = "\"" + std::string(colour) + "\"";
    const std::string style =
        "stroke=" + paint + " stroke-width=\"1\"" + (nec ? " stroke-dasharray=\"3 3\"" : "");
    const std::string dot =
        nec ? "fill=\"white\" stroke=" + paint + " stroke-width=\"1.5\"" : "fill=" + paint;
    for (const auto& [edge, open] :
         {std::pair{band.low_mhz, band.low_open}, std::pair{band.high_mhz, band.high_open}}) {
      if (open) continue;
      const SvgPoint crossing{axes.x(edge), axes.y(band.limit)};
      if (!(std::isfinite(crossing.x) && std::isfinite(crossing.y))) continue;
      svg_append(svg, svg_line(crossing, {crossing.x, PLOT_BOTTOM}, style));
      svg_append(svg, svg_circle(crossing, 3.5, dot));
    }
  }
}

// The lowest SWR, marked and labelled on the side with more room; NEC-2's
// (nec) in its own colour, labelled below its mark, clear of the model's.
void minimum_layer(std::string& svg, const Axes& axes, const SwrMinimum& minimum,
                   bool nec = false) {
  if (!minimum.found) return;
  const SvgPoint p{axes.x(minimum.frequency_mhz), axes.y(minimum.swr)};
  if (!(std::isfinite(p.x) && std::isfinite(p.y))) return;
  const std::string colour(nec ? SVG_NEC_COLOUR : "#1f4e9c");
  svg_append(svg, svg_circle(p, 5, "fill=\"" + colour + "\" stroke=\"white\""));
  const bool left = p.x > PLOT_MIDDLE_X;
  const double y = nec ? std::min(p.y + 20, PLOT_BOTTOM - 6) : std::max(p.y - 8, PLOT_TOP + 46);
  svg_append(svg, svg_text({p.x + (left ? -8 : 8), y},
                           (nec ? "NEC-2 lowest " : "lowest ") + format_text("%.2f", minimum.swr) +
                               " at " + format_text("%.4f", minimum.frequency_mhz) + " MHz",
                           std::string(left ? "text-anchor=\"end\"" : "text-anchor=\"start\"") +
                               " fill=\"" + colour + "\" " + std::string(SVG_LABEL_HALO)));
}

// The band edges that the marks stand for, in one line above the plot.
std::string findings_text(const SwrBand& swr_2, const SwrBand& swr_1_5) {
  std::string text;
  for (const SwrBand* band : {&swr_2, &swr_1_5}) {
    if (!text.empty()) text += "; ";
    text += (band == &swr_2 ? "2:1" : "1.5:1") + std::string(" band ");
    if (!band->found) {
      text += "none";
      continue;
    }
    text += format_text("%.4f to %.4f MHz", band->low_mhz, band->high_mhz);
    if (band->low_open || band->high_open) text += ", at least";
  }
  return text;
}

// A note under the plot when the curve reaches above the axis.
void ceiling_layer(std::string& svg, const Axes& axes, const std::vector<SweepPoint>& points) {
  const bool above = std::any_of(points.begin(), points.end(),
                                 [&](const SweepPoint& p) { return p.swr > axes.swr_max; });
  if (!above) return;
  svg_append(svg, svg_text({PLOT_RIGHT, PLOT_BOTTOM + 48},
                           format_text("SWR above %.0f drawn at the top edge", axes.swr_max),
                           "text-anchor=\"end\" fill=\"#555\" font-size=\"11\""));
}

// The SWR curve: one polyline per run of defined values, an SWR above the
// axis (an infinite one too) at its top edge.
void curve_layer(std::string& svg, const Axes& axes, const SweepReport& sweep) {
  const std::string style =
      std::string(CLIP) + " fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2\"";
  std::vector<SvgPoint> run;
  const auto flush = [&] {
    if (!run.empty()) svg_append(svg, svg_polyline(run, style));
    run.clear();
  };
  for (const SweepPoint& p : points_with_refined(sweep)) {
    const SvgPoint at{axes.x(p.frequency_mhz), axes.y(p.swr)};
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) {
      flush();
      continue;
    }
    run.push_back(at);
  }
  flush();
}

// NEC-2's SWR of the match as built, dashed beside the model's: one
// polyline per run of defined values, an SWR above the axis at its top edge.
void nec_curve_layer(std::string& svg, const Axes& axes, const std::vector<SolvedPoint>& points) {
  const std::string style = std::string(CLIP) + " fill=\"none\" stroke=\"" +
                            std::string(SVG_NEC_COLOUR) +
                            "\" stroke-width=\"2\" "
                            "stroke-dasharray=\"8 4\"";
  std::vector<SvgPoint> run;
  for (const SolvedPoint& p : points) {
    const SvgPoint at{axes.x(p.frequency_mhz), axes.y(p.swr)};
    if (std::isfinite(at.x) && std::isfinite(at.y)) {
      run.push_back(at);
      continue;
    }
    if (!run.empty()) svg_append(svg, svg_polyline(run, style));
    run.clear();
  }
  if (!run.empty()) svg_append(svg, svg_polyline(run, style));
}

}  // namespace

std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz) {
  const Axes axes = axes_of(sweep.points, sweep.nec);
  const std::string title = "SWR of the gamma match from " + shortest(axes.f_min) + " to " +
                            shortest(axes.f_max) + " MHz";
  const std::string antenna = antenna_caption(sweep);
  std::string svg;
  svg_append(svg, svg_document_start(WIDTH, HEIGHT, "font-family=\"sans-serif\" font-size=\"13\""));
  svg_append(svg, svg_title(title));
  background_layer(svg);
  bands_layer(svg, axes);
  grid_layer(svg, axes);
  const std::optional<SolvedFindings>& nec = sweep.nec_findings;
  labels_layer(svg, title, antenna, findings_text(sweep.swr_2, sweep.swr_1_5),
               nec ? findings_text(nec->swr_2, nec->swr_1_5) : std::string());
  limits_layer(svg, axes);
  design_layer(svg, axes, design_frequency_mhz);
  edges_layer(svg, axes, sweep.swr_2, sweep.swr_1_5);
  if (nec) edges_layer(svg, axes, nec->swr_2, nec->swr_1_5, true);
  curve_layer(svg, axes, sweep);
  nec_curve_layer(svg, axes, solved_with_refined(sweep));
  minimum_layer(svg, axes, sweep.minimum);
  if (nec) minimum_layer(svg, axes, nec->minimum, true);
  ceiling_layer(svg, axes, sweep.points);
  svg_append(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
