#include "gamma_match/tune/pictures/swr_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gamma_match/tune/pictures/amateur_bands.h"
#include "gamma_match/tune/pictures/label_layout.h"
#include "gamma_match/tune/pictures/plot_ticks.h"
#include "gamma_match/tune/pictures/svg_elements.h"
#include "gamma_match/tune/sweep/bandwidth.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// The plot's measures in user units, wide and narrow.
struct Frame {
  double width;
  double font;        // the document's text: ticks, the caption, the axis names
  double title_font;  // the heading
  double label_font;  // the findings, the labels placed on the plot, the legend
  double note_font;
  double plot_left;
  double plot_right;
  double plot_height;
  int frequency_ticks;  // about as many across the band
  double axis_name_x;   // the baseline of the SWR axis's name, written upwards
};

constexpr Frame WIDE = {760, 13, 16, 12, 11, 80, 730, 310, 8, 24};
constexpr Frame NARROW = {320, 16, 18, 16, 16, 64, 312, 250, 3, 14};

// The frame with its vertical measures, which follow from the heading's
// lines and the legend's.
struct Layout {
  Frame f;
  double plot_top = 0;
  double plot_bottom = 0;
  double height = 0;
  double middle_x() const { return (f.plot_left + f.plot_right) / 2; }
  double middle_y() const { return (plot_top + plot_bottom) / 2; }
  SvgBox plot_box() const { return {f.plot_left, plot_top, f.plot_right, plot_bottom}; }
};

// The SWR axis runs from 1 to at least 3 and at most 10, above which a
// match is of no interest; 1 to 2, where a match is judged, takes the lower
// half of it, and 2 to the top the upper half.
constexpr double SWR_AXIS_MIN = 3;
constexpr double SWR_AXIS_MAX = 10;
constexpr double SWR_AXIS_BREAK = 2;

constexpr std::string_view CLIP = "clip-path=\"url(#plot-area)\"";

struct Axes {
  Layout l;
  double f_min, f_max, swr_max;
  // A sweep of one frequency, or of a span no double can hold, is drawn
  // at the left edge instead of at coordinates of nan.
  double x(double f) const {
    const double span = f_max - f_min;
    if (!(span > 0.0 && std::isfinite(span))) return l.f.plot_left;
    return l.f.plot_left + (f - f_min) / span * (l.f.plot_right - l.f.plot_left);
  }
  // An SWR above the axis is drawn at its top edge, and one below 1 (which
  // no load has) at its foot.
  double y(double swr) const {
    const double half = (l.plot_bottom - l.plot_top) / 2;
    const double s = std::max(std::min(swr, swr_max), 1.0);
    if (s <= SWR_AXIS_BREAK) return l.plot_bottom - (s - 1.0) / (SWR_AXIS_BREAK - 1.0) * half;
    return l.middle_y() - (s - SWR_AXIS_BREAK) / (swr_max - SWR_AXIS_BREAK) * half;
  }
};

Axes axes_of(const Layout& layout, const std::vector<SweepPoint>& points,
             const std::vector<SolvedPoint>& nec) {
  double highest = 1.0;
  for (const SweepPoint& p : points) {
    if (std::isfinite(p.swr)) highest = std::max(highest, p.swr);
  }
  for (const SolvedPoint& p : nec) {
    if (std::isfinite(p.swr)) highest = std::max(highest, p.swr);
  }
  const double swr_max = std::clamp(std::ceil(highest), SWR_AXIS_MIN, SWR_AXIS_MAX);
  if (points.empty()) return {layout, 0.0, 1.0, swr_max};
  return {layout, points.front().frequency_mhz, points.back().frequency_mhz, swr_max};
}

// The heading's three parts, each wrapped to the width.
struct Heading {
  std::vector<std::string> title, antenna, findings;
};

// The findings are the model's, and NEC-2's on lines of their own when
// nec_findings is not empty.
Heading heading_of(const Frame& f, const std::string& title, const std::string& antenna,
                   const std::string& findings, const std::string& nec_findings = {}) {
  const double room = f.width - 20;
  Heading h{wrap_text(title, f.title_font, room), wrap_text(antenna, f.font, room),
            wrap_text(nec_findings.empty() ? findings : "model: " + findings, f.label_font, room)};
  if (!nec_findings.empty()) {
    for (std::string& line : wrap_text("NEC-2: " + nec_findings, f.label_font, room)) {
      h.findings.push_back(std::move(line));
    }
  }
  return h;
}

// The baselines of the heading's lines, from the top: the title's, then
// the caption's and the findings'.
std::vector<double> heading_baselines(const Frame& f, const Heading& h) {
  std::vector<double> y;
  double at = f.title_font * 1.75;
  for (std::size_t i = 0; i < h.title.size(); ++i, at += f.title_font + 4) y.push_back(at);
  at += f.font + 5 - (f.title_font + 4);
  for (std::size_t i = 0; i < h.antenna.size(); ++i, at += f.font + 5) y.push_back(at);
  at += f.label_font + 8 - (f.font + 5);
  for (std::size_t i = 0; i < h.findings.size(); ++i, at += f.label_font + 8) y.push_back(at);
  return y;
}

// The white page and the clip path that keeps the curve inside the plot.
void background_layer(std::string& svg, const Layout& l) {
  svg_append(svg, svg_rect({0, 0}, l.f.width, l.height, "fill=\"white\""));
  svg_append(svg, "<defs><clipPath id=\"plot-area\">" +
                      svg_rect({l.f.plot_left, l.plot_top}, l.f.plot_right - l.f.plot_left,
                               l.plot_bottom - l.plot_top) +
                      "</clipPath></defs>");
}

// Grid lines with their tick labels, and the frame of the plot area. The
// whole numbers above 2 are labelled every `step` where the axis is short.
void grid_layer(std::string& svg, const Axes& axes) {
  const Layout& l = axes.l;
  std::vector<std::string> lines;
  std::vector<std::string> labels;
  const Ticks f_ticks = ticks_across(axes.f_min, axes.f_max, l.f.frequency_ticks);
  for (int i = 0; i < f_ticks.count; ++i) {
    const double x = axes.x(f_ticks.at(i));
    lines.push_back(svg_line({x, l.plot_top}, {x, l.plot_bottom}));
    labels.push_back(svg_text({x, l.plot_bottom + l.f.font + 7},
                              format_text("%.*f", f_ticks.decimals, f_ticks.at(i)),
                              "text-anchor=\"middle\""));
  }
  // 1.0 to 2.0 in steps of 0.2, then whole numbers up to swr_max, a whole
  // number from 3 to 10: 7 to 14 ticks, the upper ones no closer than a
  // line of text.
  std::vector<double> swr_ticks;
  for (int i = 0; i <= 5; ++i) swr_ticks.push_back(1.0 + 0.2 * i);
  const double per_unit = (l.plot_bottom - l.plot_top) / 2 / (axes.swr_max - SWR_AXIS_BREAK);
  const double step = std::ceil((l.f.font + 4) / per_unit);
  for (double s = SWR_AXIS_BREAK + step; s <= axes.swr_max; s += step) swr_ticks.push_back(s);
  for (const double s : swr_ticks) {
    const double y = axes.y(s);
    lines.push_back(svg_line({l.f.plot_left, y}, {l.f.plot_right, y}));
    labels.push_back(svg_text({l.f.plot_left - 8, y + std::round(l.f.font * 0.3)},
                              format_text("%.1f", s), "text-anchor=\"end\""));
  }
  svg_append(svg, svg_group("stroke=\"#ddd\" stroke-width=\"1\"", lines));
  for (const std::string& label : labels) svg_append(svg, label);
  svg_append(svg, svg_rect({l.f.plot_left, l.plot_top}, l.f.plot_right - l.f.plot_left,
                           l.plot_bottom - l.plot_top, "fill=\"none\" stroke=\"black\""));
}

// The heading above the plot, the findings, and the names of the axes.
void labels_layer(std::string& svg, const Layout& l, const Heading& h) {
  const std::vector<double> y = heading_baselines(l.f, h);
  std::size_t line = 0;
  const double centre = l.f.width / 2;
  for (const std::string& text : h.title) {
    svg_append(svg,
               svg_text({centre, y[line++]}, text,
                        "text-anchor=\"middle\" font-size=\"" + svg_number(l.f.title_font) + "\""));
  }
  for (const std::string& text : h.antenna) {
    svg_append(svg, svg_text({centre, y[line++]}, text, "text-anchor=\"middle\" fill=\"#555\""));
  }
  for (const std::string& text : h.findings) {
    svg_append(svg,
               svg_text({centre, y[line++]}, text,
                        "text-anchor=\"middle\" font-size=\"" + svg_number(l.f.label_font) + "\""));
  }
  svg_append(svg, svg_text({l.middle_x(), l.plot_bottom + 2 * l.f.font + 22}, "Frequency (MHz)",
                           "text-anchor=\"middle\""));
  const double axis_x = l.f.axis_name_x;
  svg_append(svg, svg_text({axis_x, l.middle_y()}, "SWR",
                           "text-anchor=\"middle\" transform=\"rotate(-90 " + svg_number(axis_x) +
                               " " + svg_number(l.middle_y()) + ")\""));
}

void limits_layer(std::string& svg, const Axes& axes) {
  for (const SvgSwrLimit& limit : SVG_SWR_LIMITS) {
    const double y = axes.y(limit.swr);
    const std::string colour(limit.colour);
    svg_append(svg,
               svg_line({axes.l.f.plot_left, y}, {axes.l.f.plot_right, y},
                        "stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\""));
  }
}

bool design_in_sweep(const Axes& axes, double design_frequency_mhz) {
  return design_frequency_mhz >= axes.f_min && design_frequency_mhz <= axes.f_max;
}

// The design frequency, when the sweep reaches it.
void design_layer(std::string& svg, const Axes& axes, double design_frequency_mhz) {
  if (!design_in_sweep(axes, design_frequency_mhz)) return;
  const double x = axes.x(design_frequency_mhz);
  svg_append(svg, svg_line({x, axes.l.plot_top}, {x, axes.l.plot_bottom},
                           "stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""));
}

// The part of the plot an amateur band covers, or none.
std::optional<std::pair<double, double>> band_span(const Axes& axes, const AmateurBand& band) {
  const double left = axes.x(std::max(band.low_mhz, axes.f_min));
  const double right = axes.x(std::min(band.high_mhz, axes.f_max));
  if (!(std::isfinite(left) && std::isfinite(right) && right > left)) return std::nullopt;
  return std::pair{left, right};
}

// The amateur bands the sweep overlaps, shaded; the table holds few bands,
// so the loop is short.
void bands_layer(std::string& svg, const Axes& axes) {
  for (const AmateurBand& band : bands_overlapping(axes.f_min, axes.f_max)) {
    const auto span = band_span(axes, band);
    if (!span) continue;
    svg_append(svg, svg_rect({span->first, axes.l.plot_top}, span->second - span->first,
                             axes.l.plot_bottom - axes.l.plot_top,
                             std::string(CLIP) + " fill=\"#fdf3d0\""));
  }
}

// The edges of each band found, where the SWR crosses its limit inside the
// sweep: a dot on the limit line and a line down to the axis. Each dot is
// kept clear of the labels. NEC-2's edges (nec) are the same marks, hollow
// on a dashed line.
void edges_layer(std::string& svg, const Axes& axes, const SwrBand& swr_2, const SwrBand& swr_1_5,
                 LabelLayout& layout, bool nec = false) {
  const struct {
    const SwrBand& band;
    std::string_view colour;
  } bands[] = {{swr_2, SVG_SWR_LIMITS[0].colour}, {swr_1_5, SVG_SWR_LIMITS[1].colour}};
  for (const auto& [band, colour] : bands) {
    if (!band.found) continue;
    const std::string paint = '"' + std::string(colour) + '"';
    const std::string style =
        "stroke=" + paint + " stroke-width=\"1\"" + (nec ? " stroke-dasharray=\"3 3\"" : "");
    const std::string dot =
        nec ? "fill=\"white\" stroke=" + paint + " stroke-width=\"1.5\"" : "fill=" + paint;
    for (const auto& [edge, open] :
         {std::pair{band.low_mhz, band.low_open}, std::pair{band.high_mhz, band.high_open}}) {
      if (open) continue;
      const SvgPoint crossing{axes.x(edge), axes.y(band.limit)};
      if (!(std::isfinite(crossing.x) && std::isfinite(crossing.y))) continue;
      svg_append(svg, svg_line(crossing, {crossing.x, axes.l.plot_bottom}, style));
      svg_append(svg, svg_circle(crossing, 3.5, dot));
      layout.keep_clear(
          SvgBox{crossing.x - 3.5, crossing.y - 3.5, crossing.x + 3.5, crossing.y + 3.5});
    }
  }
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

bool above_axis(const Axes& axes, const std::vector<SweepPoint>& points) {
  return std::any_of(points.begin(), points.end(),
                     [&](const SweepPoint& p) { return p.swr > axes.swr_max; });
}

// The polylines of a curve: one per run of points with defined
// coordinates, an SWR above the axis (an infinite one too) at its top edge.
template <typename Point>
std::vector<std::vector<SvgPoint>> runs_of(const Axes& axes, const std::vector<Point>& points) {
  std::vector<SvgPoint> at;
  for (const Point& p : points) at.push_back({axes.x(p.frequency_mhz), axes.y(p.swr)});
  return svg_finite_runs(at);
}

// The model's SWR through the refined points, and NEC-2's dashed beside it.
void curves_layer(std::string& svg, const Axes& axes, const SweepReport& sweep,
                  LabelLayout& layout) {
  const std::string model_style =
      std::string(CLIP) + " fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"2\"";
  const std::string nec_style = std::string(CLIP) + " fill=\"none\" stroke=\"" +
                                std::string(SVG_NEC_COLOUR) +
                                "\" stroke-width=\"2\" stroke-dasharray=\"8 4\"";
  for (auto& run : runs_of(axes, points_with_refined(sweep))) {
    svg_append(svg, svg_polyline(run, model_style));
    layout.keep_clear(std::move(run));
  }
  for (auto& run : runs_of(axes, solved_with_refined(sweep))) {
    svg_append(svg, svg_polyline(run, nec_style));
    layout.keep_clear(std::move(run));
  }
}

// The lowest SWR's mark, kept clear of the labels: the model's, or NEC-2's
// in its own colour.
std::optional<SvgPoint> minimum_mark(std::string& svg, const Axes& axes, const SwrMinimum& minimum,
                                     LabelLayout& layout, std::string_view colour = "#1f4e9c") {
  if (!minimum.found) return std::nullopt;
  const SvgPoint p{axes.x(minimum.frequency_mhz), axes.y(minimum.swr)};
  if (!(std::isfinite(p.x) && std::isfinite(p.y))) return std::nullopt;
  svg_append(svg, svg_circle(p, 5, "fill=\"" + std::string(colour) + "\" stroke=\"white\""));
  layout.keep_clear(SvgBox{p.x - 5, p.y - 5, p.x + 5, p.y + 5});
  return p;
}

// Every label on the plot, placed in order of what a builder reads first:
// the lowest SWR (the model's, then NEC-2's), the design frequency, the
// SWR limits, the bands' names.
std::vector<Label> plot_labels(const Axes& axes, const SweepReport& sweep,
                               double design_frequency_mhz, std::optional<SvgPoint> minimum,
                               std::optional<SvgPoint> nec_minimum) {
  const Layout& l = axes.l;
  const double size = l.f.label_font;
  std::vector<Label> labels;
  if (minimum) {
    labels.push_back({*minimum,
                      "lowest " + quantity_text(sweep.minimum.swr, 2) + " at " +
                          format_text("%.4f", sweep.minimum.frequency_mhz) + " MHz",
                      size, "fill=\"#1f4e9c\"", LabelPlaces::AroundPoint, 8});
  }
  if (nec_minimum) {
    const SwrMinimum& m = sweep.nec_findings->minimum;
    labels.push_back({*nec_minimum,
                      "NEC-2 lowest " + quantity_text(m.swr, 2) + " at " +
                          format_text("%.4f", m.frequency_mhz) + " MHz",
                      size, "fill=\"" + std::string(SVG_NEC_COLOUR) + "\"",
                      LabelPlaces::AroundPoint, 8});
  }
  if (design_in_sweep(axes, design_frequency_mhz)) {
    labels.push_back({{axes.x(design_frequency_mhz), l.plot_top + 4},
                      "design " + shortest(design_frequency_mhz) + " MHz",
                      size,
                      "fill=\"#27ae60\"",
                      LabelPlaces::BesideVertical,
                      4,
                      l.plot_bottom - l.plot_top - 8 - size});
  }
  for (const SvgSwrLimit& limit : SVG_SWR_LIMITS) {
    labels.push_back({{l.f.plot_right - 4, axes.y(limit.swr)},
                      std::string(limit.label),
                      size,
                      "fill=\"" + std::string(limit.colour) + "\"",
                      LabelPlaces::AlongLine,
                      4,
                      l.f.plot_right - l.f.plot_left - 8});
  }
  for (const AmateurBand& band : bands_overlapping(axes.f_min, axes.f_max)) {
    const auto span = band_span(axes, band);
    if (!span) continue;
    labels.push_back({{span->first + 4, l.plot_top + 4},
                      std::string(band.name) + " band",
                      size,
                      "fill=\"#a07d10\"",
                      LabelPlaces::BesideVertical,
                      0,
                      l.plot_bottom - l.plot_top - 8 - size});
  }
  return labels;
}

Layout layout_of(PictureWidth width, const Heading& heading, std::size_t legend_lines) {
  Layout l{width == PictureWidth::Wide ? WIDE : NARROW};
  l.plot_top = heading_baselines(l.f, heading).back() + 14;
  l.plot_bottom = l.plot_top + l.f.plot_height;
  l.height = l.plot_bottom + 2 * l.f.font + 22 + 22;
  l.height += static_cast<double>(legend_lines) * (l.f.label_font + 6);
  return l;
}

}  // namespace

std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz,
                            PictureWidth width, std::span<const SweepReport> earlier) {
  // The axes' span does not depend on the frame.
  const Axes span = axes_of(Layout{WIDE}, sweep.points, sweep.nec);
  const std::string title = "SWR of the " + swept_match_name(sweep.match) + " from " +
                            shortest(span.f_min) + " to " + shortest(span.f_max) + " MHz";
  const std::optional<SolvedFindings>& nec = sweep.nec_findings;
  const Heading heading =
      heading_of(width == PictureWidth::Wide ? WIDE : NARROW, title, antenna_caption(sweep),
                 findings_text(sweep.swr_2, sweep.swr_1_5),
                 nec ? findings_text(nec->swr_2, nec->swr_1_5) : std::string());

  // The labels are placed first, for the legend's height; the plot's
  // vertical measures depend on it only below the plot.
  Layout layout = layout_of(width, heading, 0);
  Axes axes = axes_of(layout, sweep.points, sweep.nec);
  std::string plot;
  background_layer(plot, layout);
  bands_layer(plot, axes);
  grid_layer(plot, axes);
  labels_layer(plot, layout, heading);
  limits_layer(plot, axes);
  design_layer(plot, axes, design_frequency_mhz);
  LabelLayout labels({layout.f.plot_left + 2, layout.plot_top + 2, layout.f.plot_right - 2,
                      layout.plot_bottom - 2});
  for (const SvgSwrLimit& limit : SVG_SWR_LIMITS) {
    labels.keep_clear({layout.f.plot_left, axes.y(limit.swr)},
                      {layout.f.plot_right, axes.y(limit.swr)});
  }
  if (design_in_sweep(axes, design_frequency_mhz)) {
    const double x = axes.x(design_frequency_mhz);
    labels.keep_clear({x, layout.plot_top}, {x, layout.plot_bottom});
  }
  for (std::size_t k = 0; k < earlier.size(); ++k) {
    for (const auto& run : runs_of(axes, points_with_refined(earlier[k]))) {
      svg_append(plot, svg_polyline(run, std::string(CLIP) + " fill=\"none\" " +
                                             svg_earlier_stroke(k, earlier.size())));
    }
  }
  edges_layer(plot, axes, sweep.swr_2, sweep.swr_1_5, labels);
  if (nec) edges_layer(plot, axes, nec->swr_2, nec->swr_1_5, labels, true);
  curves_layer(plot, axes, sweep, labels);
  const auto minimum = minimum_mark(plot, axes, sweep.minimum, labels);
  const auto nec_minimum =
      nec ? minimum_mark(plot, axes, nec->minimum, labels, SVG_NEC_COLOUR) : std::nullopt;
  std::vector<std::string> placed;
  for (const Label& label : plot_labels(axes, sweep, design_frequency_mhz, minimum, nec_minimum)) {
    if (auto text = labels.place(label)) placed.push_back(std::move(*text));
  }

  // Below the plot: the axis name, the note on the top edge and the legend
  // of the labels that found no room.
  const double axis_name_y = layout.plot_bottom + 2 * layout.f.font + 22;
  double below = axis_name_y;
  std::vector<std::string> notes;
  if (above_axis(axes, sweep.points)) {
    const std::string note = format_text("SWR above %.0f drawn at the top edge", axes.swr_max);
    const SvgBox name = text_box({layout.middle_x(), axis_name_y}, "Frequency (MHz)", layout.f.font,
                                 TextAnchor::Middle);
    const SvgBox beside =
        text_box({layout.f.plot_right, axis_name_y}, note, layout.f.note_font, TextAnchor::End);
    if (beside.overlaps(name)) below += layout.f.note_font + 6;
    notes.push_back(svg_text(
        {layout.f.plot_right, below}, note,
        "text-anchor=\"end\" fill=\"#555\" font-size=\"" + svg_number(layout.f.note_font) + "\""));
  }
  for (const Label& label : labels.left_out()) {
    for (const std::string& line :
         wrap_text(label.legend.empty() ? label.text : label.legend, label.font_size,
                   layout.f.width - layout.f.plot_left - 8)) {
      below += layout.f.label_font + 6;
      notes.push_back(
          svg_text({layout.f.plot_left, below}, line,
                   label.attributes + " font-size=\"" + svg_number(label.font_size) + "\""));
    }
  }
  const double height = std::max(layout.height, below + 22);

  std::string svg;
  svg_append(svg, svg_document_start(layout.f.width, height,
                                     "font-family=\"" + std::string(PICTURE_FONT) +
                                         ", sans-serif\" font-size=\"" + svg_number(layout.f.font) +
                                         "\""));
  svg_append(svg, svg_title(title));
  if (height != layout.height) {
    // The white page reaches down to the legend.
    layout.height = height;
    std::string page;
    background_layer(page, layout);
    plot.replace(0, plot.find('\n') + 1, page.substr(0, page.find('\n') + 1));
  }
  svg += plot;
  for (const std::string& text : placed) svg_append(svg, text);
  for (const std::string& text : notes) svg_append(svg, text);
  svg_append(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
