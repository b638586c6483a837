#include "gamma_match/tune/pictures/rx_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "gamma_match/tune/pictures/amateur_bands.h"
#include "gamma_match/tune/pictures/label_layout.h"
#include "gamma_match/tune/pictures/plot_ticks.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// The plot's measures in user units, wide and narrow.
struct Frame {
  double width;
  double font;        // ticks, the caption, the axis names
  double title_font;  // the heading
  double label_font;  // the labels placed on the plot and the legend
  double plot_left;
  double plot_right;
  double plot_height;
  int frequency_ticks;  // about as many across the band
  int ohm_ticks;
  double axis_name_x;  // the baseline of the ohms axis's name, written upwards
};

constexpr Frame WIDE = {760, 13, 16, 12, 80, 730, 310, 8, 8, 24};
constexpr Frame NARROW = {320, 16, 18, 16, 70, 312, 260, 3, 5, 14};

constexpr std::string_view CLIP = "clip-path=\"url(#plot-area)\"";
constexpr std::string_view DASHED = "stroke-dasharray=\"7 4\"";

// One curve pair: a source's resistance and reactance.
struct Series {
  std::string name;  // "antenna", "gamma input" (the match's), "NEC-2 input"
  std::string colour;
  std::vector<double> mhz;
  std::vector<Impedance> z;
};

std::vector<Series> series_of(const SweepReport& sweep) {
  std::vector<Series> all;
  Series antenna{"antenna", "#a0522d", {}, {}};
  Series input{swept_input_name(sweep.match), "#1f4e9c", {}, {}};
  if (sweep.source == SweepAntenna::Readings) antenna.name = "antenna behind the readings";
  if (sweep.source == SweepAntenna::Nec) antenna.name = "NEC-2's bare element";
  for (const SweepPoint& p : points_with_refined(sweep)) {
    antenna.mhz.push_back(p.frequency_mhz);
    antenna.z.push_back(p.antenna);
    input.mhz.push_back(p.frequency_mhz);
    input.z.push_back(p.input);
  }
  all.push_back(std::move(antenna));
  all.push_back(std::move(input));
  if (!sweep.nec.empty()) {
    Series nec{"NEC-2 input", "#8e44ad", {}, {}};
    for (const SolvedPoint& p : solved_with_refined(sweep)) {
      nec.mhz.push_back(p.frequency_mhz);
      nec.z.push_back(p.input);
    }
    all.push_back(std::move(nec));
  }
  return all;
}

struct Axes {
  Frame f;
  double plot_top, plot_bottom;
  double f_min, f_max, ohm_min, ohm_max;
  double x(double mhz) const {
    const double span = f_max - f_min;
    if (!(span > 0.0 && std::isfinite(span))) return f.plot_left;
    return f.plot_left + (mhz - f_min) / span * (f.plot_right - f.plot_left);
  }
  // A value beyond the axis is drawn at its edge; an undefined one has no
  // place.
  double y(double ohm) const {
    if (std::isnan(ohm)) return ohm;
    const double v = std::clamp(ohm, ohm_min, ohm_max);
    return plot_bottom - (v - ohm_min) / (ohm_max - ohm_min) * (plot_bottom - plot_top);
  }
};

// The span of the ohms axis: every finite value drawn, 0 and the feed line,
// within RX_AXIS_LIMIT_OHM, widened to whole ticks.
std::pair<double, double> ohm_span(const std::vector<Series>& series, double z0, int about,
                                   bool& clipped) {
  double low = 0.0;
  double high = std::isfinite(z0) ? std::clamp(z0, 0.0, RX_AXIS_LIMIT_OHM) : 0.0;
  clipped = false;
  for (const Series& s : series) {
    for (const Impedance& z : s.z) {
      for (const double v : {z.real(), z.imag()}) {
        if (std::isnan(v)) continue;
        if (std::fabs(v) > RX_AXIS_LIMIT_OHM) clipped = true;
        low = std::min(low, std::max(v, -RX_AXIS_LIMIT_OHM));
        high = std::max(high, std::min(v, RX_AXIS_LIMIT_OHM));
      }
    }
  }
  if (!(high > low)) high = low + 1.0;
  const Ticks t = ticks_across(low, high, about);
  if (t.count > 0) {
    low = std::min(low, t.first - (t.first > low ? t.step : 0.0));
    const double last = t.at(t.count - 1);
    high = std::max(high, last + (last < high ? t.step : 0.0));
  }
  return {low, high};
}

std::vector<std::vector<SvgPoint>> runs_of(const Axes& axes, const Series& s, bool reactance) {
  std::vector<SvgPoint> at;
  for (std::size_t i = 0; i < s.z.size(); ++i) {
    at.push_back({axes.x(s.mhz[i]), axes.y(reactance ? s.z[i].imag() : s.z[i].real())});
  }
  return svg_finite_runs(at);
}

struct LegendItem {
  std::string text;
  std::string colour;
  bool dashed;
};

}  // namespace

std::string render_rx_plot(const SweepReport& sweep, double design_frequency_mhz,
                           double line_impedance_ohm, PictureWidth width) {
  const Frame f = width == PictureWidth::Wide ? WIDE : NARROW;
  std::vector<Series> series = series_of(sweep);
  const double f_min = sweep.points.empty() ? 0.0 : sweep.points.front().frequency_mhz;
  const double f_max = sweep.points.empty() ? 1.0 : sweep.points.back().frequency_mhz;
  const std::string title =
      "Resistance and reactance from " + shortest(f_min) + " to " + shortest(f_max) + " MHz";
  const double room = f.width - 20;
  const std::vector<std::string> title_lines = wrap_text(title, f.title_font, room);
  // Here dashes are reactance and NEC-2 has a colour of its own: the
  // legend says which curve is which.
  std::string caption = antenna_caption(sweep);
  constexpr std::string_view STROKES = "; solid: the model, dashed: NEC-2";
  if (caption.ends_with(STROKES)) caption.resize(caption.size() - STROKES.size());
  const std::vector<std::string> caption_lines = wrap_text(caption, f.font, room);

  std::string top;
  double y = f.title_font * 1.75;
  for (const std::string& line : title_lines) {
    svg_append(top,
               svg_text({f.width / 2, y}, line,
                        "text-anchor=\"middle\" font-size=\"" + svg_number(f.title_font) + "\""));
    y += f.title_font + 4;
  }
  y += f.font + 5 - (f.title_font + 4);
  for (const std::string& line : caption_lines) {
    svg_append(top, svg_text({f.width / 2, y}, line, "text-anchor=\"middle\" fill=\"#555\""));
    y += f.font + 5;
  }
  bool clipped = false;
  const auto [ohm_min, ohm_max] = ohm_span(series, line_impedance_ohm, f.ohm_ticks, clipped);
  Axes axes{f, y + 6, y + 6 + f.plot_height, f_min, f_max, ohm_min, ohm_max};
  const double bottom = axes.plot_bottom;

  std::string plot;
  const SvgBox area{f.plot_left, axes.plot_top, f.plot_right, bottom};
  svg_append(plot, "<defs><clipPath id=\"plot-area\">" +
                       svg_rect({area.left, area.top}, area.right - area.left, bottom - area.top) +
                       "</clipPath></defs>");
  LabelLayout labels({area.left + 2, area.top + 2, area.right - 2, area.bottom - 2});
  std::vector<Label> wanted;

  // The amateur bands, shaded and named at the top.
  for (const AmateurBand& band : bands_overlapping(f_min, f_max)) {
    const double left = axes.x(std::max(band.low_mhz, f_min));
    const double right = axes.x(std::min(band.high_mhz, f_max));
    if (!(std::isfinite(left) && std::isfinite(right) && right > left)) continue;
    svg_append(plot, svg_rect({left, area.top}, right - left, bottom - area.top,
                              std::string(CLIP) + " fill=\"#fdf3d0\""));
    wanted.emplace_back(SvgPoint{left + 4, area.top + 4}, std::string(band.name) + " band",
                        f.label_font, "fill=\"#a07d10\"", LabelPlaces::BesideVertical, 0,
                        bottom - area.top - 8 - f.label_font);
  }

  // The grid with its tick labels.
  std::vector<std::string> lines;
  std::vector<std::string> ticks;
  const Ticks f_ticks = ticks_across(f_min, f_max, f.frequency_ticks);
  for (int i = 0; i < f_ticks.count; ++i) {
    const double x = axes.x(f_ticks.at(i));
    lines.push_back(svg_line({x, area.top}, {x, bottom}));
    ticks.push_back(svg_text({x, bottom + f.font + 7},
                             format_text("%.*f", f_ticks.decimals, f_ticks.at(i)),
                             "text-anchor=\"middle\""));
  }
  const Ticks ohm_ticks = ticks_across(ohm_min, ohm_max, f.ohm_ticks);
  for (int i = 0; i < ohm_ticks.count; ++i) {
    const double v = ohm_ticks.at(i);
    const double at = axes.y(v);
    lines.push_back(svg_line({f.plot_left, at}, {f.plot_right, at}));
    ticks.push_back(svg_text({f.plot_left - 8, at + std::round(f.font * 0.3)},
                             format_text("%.*f", ohm_ticks.decimals, std::fabs(v) < 1e-9 ? 0.0 : v),
                             "text-anchor=\"end\""));
  }
  svg_append(plot, svg_group("stroke=\"#ddd\" stroke-width=\"1\"", lines));
  for (const std::string& t : ticks) svg_append(plot, t);
  svg_append(plot, svg_line({f.plot_left, axes.y(0)}, {f.plot_right, axes.y(0)},
                            "stroke=\"#888\" stroke-width=\"1\""));
  labels.keep_clear({f.plot_left, axes.y(0)}, {f.plot_right, axes.y(0)});

  // The feed line's impedance, a resistance with no reactance.
  if (std::isfinite(line_impedance_ohm) && line_impedance_ohm <= ohm_max) {
    const double at = axes.y(line_impedance_ohm);
    svg_append(plot, svg_line({f.plot_left, at}, {f.plot_right, at},
                              "stroke=\"#c0392b\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""));
    labels.keep_clear({f.plot_left, at}, {f.plot_right, at});
    wanted.emplace_back(SvgPoint{f.plot_right - 4, at},
                        "feed line " + shortest(line_impedance_ohm) + " ohms", f.label_font,
                        "fill=\"#c0392b\"", LabelPlaces::AlongLine, 4,
                        f.plot_right - f.plot_left - 8);
  }
  // The design frequency.
  if (design_frequency_mhz >= f_min && design_frequency_mhz <= f_max) {
    const double x = axes.x(design_frequency_mhz);
    svg_append(plot, svg_line({x, area.top}, {x, bottom},
                              "stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\""));
    labels.keep_clear({x, area.top}, {x, bottom});
    wanted.insert(wanted.begin(),
                  Label({x, area.top + 4}, "design " + shortest(design_frequency_mhz) + " MHz",
                        f.label_font, "fill=\"#27ae60\"", LabelPlaces::BesideVertical, 4,
                        bottom - area.top - 8 - f.label_font));
  }
  svg_append(plot, svg_rect({area.left, area.top}, area.right - area.left, bottom - area.top,
                            "fill=\"none\" stroke=\"black\""));

  // The curves: resistance solid, reactance dashed.
  std::vector<LegendItem> legend;
  for (const Series& s : series) {
    for (const bool reactance : {false, true}) {
      std::string style =
          std::string(CLIP) + " fill=\"none\" stroke=\"" + s.colour + "\" stroke-width=\"2\"";
      if (reactance) style += ' ' + std::string(DASHED);
      for (auto& run : runs_of(axes, s, reactance)) {
        svg_append(plot, svg_polyline(run, style));
        labels.keep_clear(std::move(run));
      }
      legend.push_back({s.name + (reactance ? " X" : " R"), s.colour, reactance});
    }
  }
  // A sweep's curves are many points: what they were drawn from goes now.
  std::vector<Series>().swap(series);
  std::vector<std::string> placed;
  for (const Label& label : wanted) {
    if (auto text = labels.place(label)) placed.push_back(std::move(*text));
  }

  // Below the plot: the axis name, the legend of the curves, the labels
  // with no room and the note on the edges.
  std::string below;
  double at = bottom + 2 * f.font + 22;
  svg_append(below, svg_text({(f.plot_left + f.plot_right) / 2, at}, "Frequency (MHz)",
                             "text-anchor=\"middle\""));
  const double middle_y = (area.top + bottom) / 2;
  svg_append(below, svg_text({f.axis_name_x, middle_y}, "Ohms",
                             "text-anchor=\"middle\" transform=\"rotate(-90 " +
                                 svg_number(f.axis_name_x) + " " + svg_number(middle_y) + ")\""));
  constexpr double SAMPLE = 24;
  double x = f.plot_left;
  at += f.label_font + 10;
  for (const LegendItem& item : legend) {
    const double item_width = SAMPLE + 6 + text_width(item.text, f.label_font) + 16;
    if (x + item_width > f.width - 4 && x > f.plot_left) {
      x = f.plot_left;
      at += f.label_font + 8;
    }
    const double mid = at - f.label_font * 0.3;
    svg_append(below, svg_line({x, mid}, {x + SAMPLE, mid},
                               "stroke=\"" + item.colour + "\" stroke-width=\"2\"" +
                                   (item.dashed ? ' ' + std::string(DASHED) : "")));
    svg_append(below, svg_text({x + SAMPLE + 6, at}, item.text,
                               "font-size=\"" + svg_number(f.label_font) + "\""));
    x += item_width;
  }
  for (const Label& label : labels.left_out()) {
    for (const std::string& line : wrap_text(label.text, label.font_size, f.width - 20)) {
      at += f.label_font + 8;
      svg_append(below,
                 svg_text({f.plot_left, at}, line,
                          label.attributes + " font-size=\"" + svg_number(label.font_size) + "\""));
    }
  }
  if (clipped) {
    at += f.label_font + 8;
    svg_append(below, svg_text({f.plot_left, at},
                               format_text("beyond %.0f ohms drawn at the edge", RX_AXIS_LIMIT_OHM),
                               "fill=\"#555\" font-size=\"" + svg_number(f.label_font) + "\""));
  }
  const double height = at + 20;

  std::string head;
  svg_append(head,
             svg_document_start(f.width, height,
                                "font-family=\"" + std::string(PICTURE_FONT) +
                                    ", sans-serif\" font-size=\"" + svg_number(f.font) + "\""));
  svg_append(head, svg_title(title));
  svg_append(head, svg_rect({0, 0}, f.width, height, "fill=\"white\""));
  head += top;
  // The plot, which holds the curves, becomes the document in place.
  std::string svg = std::move(plot);
  svg.insert(0, head);
  for (const std::string& text : placed) svg_append(svg, text);
  svg += below;
  svg_append(svg, svg_document_end());
  return svg;
}

}  // namespace gamma_match::tune
