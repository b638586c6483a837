#include "swr_plot.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "bandwidth.h"
#include "text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr double WIDTH = 760;
constexpr double HEIGHT = 460;
constexpr double PLOT_LEFT = 80;  // plot area, in SVG user units
constexpr double PLOT_RIGHT = 730;
constexpr double PLOT_TOP = 60;
constexpr double PLOT_BOTTOM = 390;

// The SWR axis runs from 1 to at least 3 so that both limit lines show, and
// to at most 10, above which a match is of no interest.
constexpr double SWR_AXIS_MIN = 3;
constexpr double SWR_AXIS_MAX = 10;

std::string escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double nice_step(double span, int count) {
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10.0 * power;
}

struct Axes {
  double f_min, f_max, swr_max;
  double x(double f) const {
    return PLOT_LEFT + (f - f_min) / (f_max - f_min) * (PLOT_RIGHT - PLOT_LEFT);
  }
  double y(double swr) const {
    return PLOT_BOTTOM - (swr - 1.0) / (swr_max - 1.0) * (PLOT_BOTTOM - PLOT_TOP);
  }
};

std::string number(double value) {
  return format_text("%.2f", value);
}

std::string tick_label(double value, double step) {
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return format_text("%.*f", decimals, value);
}

}  // namespace

std::string render_swr_plot(const SweepReport& sweep, double design_frequency_mhz) {
  const std::vector<SweepPoint>& points = sweep.points;
  double highest = 1.0;
  for (const SweepPoint& p : points) {
    if (std::isfinite(p.swr)) highest = std::max(highest, p.swr);
  }
  const Axes axes{points.front().frequency_mhz, points.back().frequency_mhz,
                  std::clamp(std::ceil(highest), SWR_AXIS_MIN, SWR_AXIS_MAX)};

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += format_text(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
      "viewBox=\"0 0 %g %g\" font-family=\"sans-serif\" font-size=\"13\">\n",
      WIDTH, HEIGHT, WIDTH, HEIGHT);
  const std::string title = "SWR of the gamma match from " + shortest(axes.f_min) + " to " +
                            shortest(axes.f_max) + " MHz";
  svg += "<title>" + escape(title) + "</title>\n";
  svg += format_text("<rect x=\"0\" y=\"0\" width=\"%g\" height=\"%g\" fill=\"white\"/>\n", WIDTH,
                     HEIGHT);
  svg += format_text(
      "<defs><clipPath id=\"plot-area\"><rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\"/>"
      "</clipPath></defs>\n",
      PLOT_LEFT, PLOT_TOP, PLOT_RIGHT - PLOT_LEFT, PLOT_BOTTOM - PLOT_TOP);
  svg += format_text("<text x=\"%g\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">%s</text>\n",
                     WIDTH / 2, escape(title).c_str());
  const std::string antenna = sweep.antenna_path.empty()
                                  ? "antenna impedance held at the design value"
                                  : "antenna impedance from " + sweep.antenna_path;
  svg += format_text("<text x=\"%g\" y=\"46\" text-anchor=\"middle\" fill=\"#555\">%s</text>\n",
                     WIDTH / 2, escape(antenna).c_str());

  // Grid, ticks and tick labels.
  svg += "<g stroke=\"#ddd\" stroke-width=\"1\">\n";
  const double f_step = nice_step(axes.f_max - axes.f_min, 8);
  const double first_tick = std::ceil(axes.f_min / f_step - 1e-9) * f_step;
  std::string f_labels;
  for (int i = 0;; ++i) {
    const double f = first_tick + i * f_step;
    if (f > axes.f_max + f_step * 1e-9) break;
    const double x = axes.x(f);
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(PLOT_TOP) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(PLOT_BOTTOM) + "\"/>\n";
    f_labels += "<text x=\"" + number(x) + "\" y=\"" + number(PLOT_BOTTOM + 20) +
                "\" text-anchor=\"middle\">" + tick_label(f, f_step) + "</text>\n";
  }
  const double swr_step = axes.swr_max <= 4 ? 0.5 : 1.0;
  std::string swr_labels;
  for (int i = 0;; ++i) {
    const double s = 1.0 + i * swr_step;
    if (s > axes.swr_max + 1e-9) break;
    const double y = axes.y(s);
    svg += "<line x1=\"" + number(PLOT_LEFT) + "\" y1=\"" + number(y) + "\" x2=\"" +
           number(PLOT_RIGHT) + "\" y2=\"" + number(y) + "\"/>\n";
    swr_labels += "<text x=\"" + number(PLOT_LEFT - 8) + "\" y=\"" + number(y + 4) +
                  "\" text-anchor=\"end\">" + tick_label(s, swr_step) + "</text>\n";
  }
  svg += "</g>\n" + f_labels + swr_labels;
  svg += format_text(
      "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"black\"/>\n",
      PLOT_LEFT, PLOT_TOP, PLOT_RIGHT - PLOT_LEFT, PLOT_BOTTOM - PLOT_TOP);
  svg += format_text("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">Frequency (MHz)</text>\n",
                     (PLOT_LEFT + PLOT_RIGHT) / 2, PLOT_BOTTOM + 48);
  svg += format_text(
      "<text x=\"24\" y=\"%g\" text-anchor=\"middle\" transform=\"rotate(-90 24 %g)\">SWR</text>\n",
      (PLOT_TOP + PLOT_BOTTOM) / 2, (PLOT_TOP + PLOT_BOTTOM) / 2);

  // The two limit lines.
  for (const auto& [limit, label, colour] :
       {std::tuple{SWR_LIMIT_2, "2:1", "#c0392b"}, std::tuple{SWR_LIMIT_1_5, "1.5:1", "#e67e22"}}) {
    const double y = axes.y(limit);
    svg += "<line x1=\"" + number(PLOT_LEFT) + "\" y1=\"" + number(y) + "\" x2=\"" +
           number(PLOT_RIGHT) + "\" y2=\"" + number(y) + "\" stroke=\"" + colour +
           "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
    svg += "<text x=\"" + number(PLOT_RIGHT - 4) + "\" y=\"" + number(y - 5) +
           "\" text-anchor=\"end\" fill=\"" + colour + "\">SWR " + label + "</text>\n";
  }

  // The design frequency, when the sweep reaches it.
  if (design_frequency_mhz >= axes.f_min && design_frequency_mhz <= axes.f_max) {
    const double x = axes.x(design_frequency_mhz);
    svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(PLOT_TOP) + "\" x2=\"" + number(x) +
           "\" y2=\"" + number(PLOT_BOTTOM) +
           "\" stroke=\"#27ae60\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\"/>\n";
    svg += "<text x=\"" + number(x + 4) + "\" y=\"" + number(PLOT_TOP + 14) +
           "\" fill=\"#27ae60\">design " + escape(shortest(design_frequency_mhz)) + " MHz</text>\n";
  }

  // The SWR curve: one polyline per run of defined values. Values far above
  // the axis are held at a large but finite height so the clip path, not the
  // renderer's number range, cuts them off.
  const double ceiling = axes.swr_max * 1000;
  std::string run;
  const auto flush = [&] {
    if (!run.empty()) {
      svg +=
          "<polyline clip-path=\"url(#plot-area)\" fill=\"none\" stroke=\"#1f4e9c\" "
          "stroke-width=\"2\" points=\"" +
          run + "\"/>\n";
    }
    run.clear();
  };
  for (const SweepPoint& p : points) {
    if (!std::isfinite(p.swr)) {
      flush();
      continue;
    }
    if (!run.empty()) run += ' ';
    run += number(axes.x(p.frequency_mhz)) + "," + number(axes.y(std::min(p.swr, ceiling)));
  }
  flush();
  svg += "</svg>\n";
  return svg;
}

}  // namespace gamma_match::tune
