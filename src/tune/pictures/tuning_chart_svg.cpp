#include "gamma_match/tune/pictures/tuning_chart_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "gamma_match/tune/pictures/plot_ticks.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

struct Frame {
  double width;
  double font;
  double title_font;
  double plot_left;
  double plot_right;
  double plot_top;
  double plot_height;
  int ticks;
  double legend_columns;
};

constexpr Frame WIDE = {760, 13, 16, 90, 730, 62, 400, 8, 5};
constexpr Frame NARROW = {320, 16, 18, 70, 308, 92, 300, 3, 2};

struct Level {
  double swr;
  std::string_view colour;
};

constexpr std::array<Level, 5> LEVELS{
    {{1.1, "#1e8449"}, {1.2, "#58d68d"}, {1.5, "#e67e22"}, {2.0, "#c0392b"}, {3.0, "#7d3c98"}}};

std::string level_text(double swr) {
  return format_text("%g", swr);
}

class Chart {
 public:
  Chart(const TuningChart& c, LengthUnit unit, const Frame& f) : c_(c), unit_(unit), f_(f) {
    x_min_ = c.capacitances_pf.front();
    x_max_ = c.capacitances_pf.back();
    y_min_ = from_inches(c.rods_in.front(), unit);
    y_max_ = from_inches(c.rods_in.back(), unit);
  }

  double x(double pf) const {
    return f_.plot_left + (pf - x_min_) / (x_max_ - x_min_) * (f_.plot_right - f_.plot_left);
  }
  double y(double rod_in) const {
    const double v = from_inches(rod_in, unit_);
    return bottom() - (v - y_min_) / (y_max_ - y_min_) * f_.plot_height;
  }
  double bottom() const { return f_.plot_top + f_.plot_height; }

  SvgPoint at(const ChartPoint& p) const { return {x(p.capacitance_pf), y(p.rod_length_in)}; }

  std::string render() const {
    const double height = bottom() + 58 + legend_rows() * (f_.font + 8) + 10;
    std::string doc = svg_document_start(
        f_.width, height,
        format_text("font-family=\"sans-serif\" font-size=\"%s\"", svg_number(f_.font).c_str()));
    svg_append(doc, svg_title(title()));
    svg_append(
        doc,
        "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
        "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto-start-reverse\">"
        "<path d=\"M 0 0 L 10 5 L 0 10 z\" fill=\"#222\"/></marker>"
        "<clipPath id=\"chart-area\">" +
            svg_rect({f_.plot_left, f_.plot_top}, f_.plot_right - f_.plot_left, f_.plot_height) +
            "</clipPath></defs>");
    svg_append(doc, svg_rect({0, 0}, f_.width, height, "fill=\"white\""));
    heading(doc);
    axes(doc);
    bool drawn = false;
    for (const Level& level : LEVELS) {
      std::vector<std::string> lines;
      for (const auto& [a, b] : tuning_contour(c_, level.swr)) {
        lines.push_back(svg_line(at(a), at(b)));
      }
      if (lines.empty()) continue;
      drawn = true;
      svg_append(doc,
                 svg_group(format_text("stroke=\"%.*s\" stroke-width=\"2\" "
                                       "clip-path=\"url(#chart-area)\"",
                                       static_cast<int>(level.colour.size()), level.colour.data()),
                           lines));
    }
    if (!drawn) {
      const double lowest = *std::min_element(c_.swr.begin(), c_.swr.end());
      const double centre_x = (f_.plot_left + f_.plot_right) / 2;
      svg_append(doc, svg_text({centre_x, f_.plot_top + 2 * f_.font + 8},
                               "No contour here: the lowest SWR is " + swr_text(lowest),
                               "text-anchor=\"middle\" fill=\"#555\""));
    }
    marks(doc);
    legend(doc);
    svg_append(doc, svg_document_end());
    return doc + "\n";
  }

 private:
  std::string title() const {
    if (c_.band) {
      return "Worst-case SWR from " + shortest(c_.from_mhz) + " to " + shortest(c_.to_mhz) +
             " MHz by strap and capacitor";
    }
    return "SWR at " + shortest(c_.frequency_mhz) + " MHz by strap and capacitor";
  }

  void heading(std::string& doc) const {
    const bool narrow = f_.width < WIDE.width;
    const std::string first =
        c_.band ? "Worst-case SWR, " + shortest(c_.from_mhz) + " to " + shortest(c_.to_mhz) + " MHz"
                : "SWR at " + shortest(c_.frequency_mhz) + " MHz";
    svg_append(doc,
               svg_text({f_.plot_left, 24}, narrow ? first : first + ", by strap and capacitor",
                        format_text("font-size=\"%s\" font-weight=\"bold\"",
                                    svg_number(f_.title_font).c_str())));
    const std::string moves = format_text("build %s, %.2f pF (SWR %s) to best %s, %.2f pF (SWR %s)",
                                          length_text(c_.build.rod_length_in, unit_).c_str(),
                                          c_.build.capacitance_pf, swr_text(c_.build_swr).c_str(),
                                          length_text(c_.best.rod_length_in, unit_).c_str(),
                                          c_.best.capacitance_pf, swr_text(c_.best_swr).c_str());
    if (narrow) {
      svg_append(doc, svg_text({f_.plot_left, 50},
                               format_text("build %s, %.2f pF",
                                           length_text(c_.build.rod_length_in, unit_).c_str(),
                                           c_.build.capacitance_pf)));
      svg_append(doc, svg_text({f_.plot_left, 72},
                               format_text("best %s, %.2f pF",
                                           length_text(c_.best.rod_length_in, unit_).c_str(),
                                           c_.best.capacitance_pf)));
    } else {
      svg_append(doc, svg_text({f_.plot_left, 46}, moves));
    }
  }

  static std::string swr_text(double swr) {
    return std::isfinite(swr) && swr < 100 ? format_text("%.2f", swr) : std::string("above 99");
  }

  void axes(std::string& doc) const {
    svg_append(doc, svg_rect({f_.plot_left, f_.plot_top}, f_.plot_right - f_.plot_left,
                             f_.plot_height, "fill=\"none\" stroke=\"#444\""));
    const Ticks xt = ticks_across(x_min_, x_max_, f_.ticks);
    for (int i = 0; i < xt.count; ++i) {
      const double v = xt.at(i);
      if (v < x_min_ || v > x_max_) continue;
      const double px = x(v);
      svg_append(doc, svg_line({px, f_.plot_top}, {px, bottom()}, "stroke=\"#ddd\""));
      svg_append(doc, svg_text({px, bottom() + f_.font + 4}, format_text("%.*f", xt.decimals, v),
                               "text-anchor=\"middle\""));
    }
    const Ticks yt = ticks_across(y_min_, y_max_, f_.ticks + 1);
    for (int i = 0; i < yt.count; ++i) {
      const double v = yt.at(i);
      if (v < y_min_ || v > y_max_) continue;
      const double py = bottom() - (v - y_min_) / (y_max_ - y_min_) * f_.plot_height;
      svg_append(doc, svg_line({f_.plot_left, py}, {f_.plot_right, py}, "stroke=\"#ddd\""));
      svg_append(doc, svg_text({f_.plot_left - 6, py + f_.font / 3},
                               format_text("%.*f", yt.decimals, v), "text-anchor=\"end\""));
    }
    svg_append(doc, svg_text({(f_.plot_left + f_.plot_right) / 2, bottom() + 2 * f_.font + 12},
                             "Series capacitor (pF)", "text-anchor=\"middle\""));
    const double mid_y = f_.plot_top + f_.plot_height / 2;
    svg_append(doc,
               svg_text({f_.font + 2, mid_y},
                        "Rod length to the strap (" + std::string(unit_symbol(unit_)) + ")",
                        format_text("text-anchor=\"middle\" transform=\"rotate(-90 %s %s)\"",
                                    svg_number(f_.font + 2).c_str(), svg_number(mid_y).c_str())));
  }

  void marks(std::string& doc) const {
    const SvgPoint build{x(c_.build.capacitance_pf), y(c_.build.rod_length_in)};
    const SvgPoint best{x(c_.best.capacitance_pf), y(c_.best.rod_length_in)};
    const double distance = std::hypot(best.x - build.x, best.y - build.y);
    if (distance > 14) {
      // From the build's ring to just short of the best point's.
      const double ux = (best.x - build.x) / distance;
      const double uy = (best.y - build.y) / distance;
      svg_append(doc,
                 svg_line({build.x + 8 * ux, build.y + 8 * uy}, {best.x - 9 * ux, best.y - 9 * uy},
                          "stroke=\"#222\" stroke-width=\"2\" marker-end=\"url(#arrow)\""));
    }
    svg_append(doc, svg_circle(build, 6, "fill=\"white\" stroke=\"#222\" stroke-width=\"2.5\""));
    svg_append(doc, svg_circle(best, 6, "fill=\"#222\""));
    // Each name on the side away from the other point.
    const auto label = [&](SvgPoint at, SvgPoint other, std::string_view text) {
      const bool left = other.x > at.x;
      const bool above = other.y >= at.y;
      const SvgPoint where{at.x + (left ? -10 : 10), at.y + (above ? -10 : f_.font + 8)};
      svg_append(doc, svg_text(where, text,
                               std::string(left ? "text-anchor=\"end\" " : "") +
                                   std::string(SVG_LABEL_HALO) + " font-weight=\"bold\""));
    };
    label(build, best, "build");
    label(best, build, "best");
  }

  int legend_rows() const { return static_cast<int>(std::ceil(LEVELS.size() / f_.legend_columns)); }

  void legend(std::string& doc) const {
    const double top = bottom() + 2 * f_.font + 34;
    const double column = (f_.plot_right - f_.plot_left) / f_.legend_columns;
    for (std::size_t i = 0; i < LEVELS.size(); ++i) {
      const int row = static_cast<int>(i / static_cast<std::size_t>(f_.legend_columns));
      const int col = static_cast<int>(i % static_cast<std::size_t>(f_.legend_columns));
      const double lx = f_.plot_left + col * column;
      const double ly = top + row * (f_.font + 8);
      svg_append(doc, svg_line({lx, ly - f_.font / 3}, {lx + 24, ly - f_.font / 3},
                               format_text("stroke=\"%.*s\" stroke-width=\"3\"",
                                           static_cast<int>(LEVELS[i].colour.size()),
                                           LEVELS[i].colour.data())));
      svg_append(doc, svg_text({lx + 30, ly}, "SWR " + level_text(LEVELS[i].swr)));
    }
  }

  const TuningChart& c_;
  LengthUnit unit_;
  Frame f_;
  double x_min_, x_max_, y_min_, y_max_;
};

}  // namespace

std::string render_tuning_chart(const TuningChart& chart, LengthUnit unit, PictureWidth width) {
  return Chart(chart, unit, width == PictureWidth::Wide ? WIDE : NARROW).render();
}

}  // namespace gamma_match::tune
