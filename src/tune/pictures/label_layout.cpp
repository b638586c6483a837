#include "gamma_match/tune/pictures/label_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// DejaVu Sans's advance widths of the characters from ' ' to '~', in units
// of 1/2048 em.
constexpr std::array<int, 95> ADVANCE = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716,
};
constexpr double UNITS_PER_EM = 2048;
constexpr int WIDEST = 2048;  // '@', and more than any letter

// The font's letters reach 0.76 em above the baseline and its descenders
// 0.24 em below; the outline (SVG_LABEL_HALO) adds 1.5 units all round.
constexpr double ASCENT_EM = 0.76;
constexpr double DESCENT_EM = 0.24;
constexpr double OUTLINE = 1.5;

std::string_view anchor_name(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::Start:
      return "start";
    case TextAnchor::Middle:
      return "middle";
    case TextAnchor::End:
      return "end";
  }
  return "start";
}

struct Candidate {
  SvgPoint at;  // the baseline's anchor point
  TextAnchor anchor;
};

// The baseline that centres a line of text vertically on y.
double centred_baseline(double y, double font_size) {
  return y + (ASCENT_EM - DESCENT_EM) / 2 * font_size;
}

std::vector<Candidate> candidates(const Label& l) {
  const SvgPoint p = l.point;
  const double c = l.clearance;
  const double s = l.font_size;
  const double middle = centred_baseline(p.y, s);
  const double above = p.y - c - DESCENT_EM * s;
  const double below = p.y + c + ASCENT_EM * s;
  std::vector<Candidate> list;
  switch (l.places) {
    case LabelPlaces::AroundPoint:
      for (const double reach : {1.0, 2.5, 4.5}) {
        const double d = c * reach;
        const double up = p.y - d - DESCENT_EM * s;
        const double down = p.y + d + ASCENT_EM * s;
        list.insert(list.end(), {{{p.x + d * 0.7, up}, TextAnchor::Start},
                                 {{p.x + d, middle}, TextAnchor::Start},
                                 {{p.x + d * 0.7, down}, TextAnchor::Start},
                                 {{p.x - d * 0.7, up}, TextAnchor::End},
                                 {{p.x - d, middle}, TextAnchor::End},
                                 {{p.x - d * 0.7, down}, TextAnchor::End},
                                 {{p.x, up}, TextAnchor::Middle},
                                 {{p.x, down}, TextAnchor::Middle}});
      }
      break;
    case LabelPlaces::AlongLine: {
      const double step = std::max(l.extent / 8, 1.0);
      for (int i = 0; i <= 8; ++i) {
        list.push_back({{p.x - i * step, above}, TextAnchor::End});
        list.push_back({{p.x - i * step, below}, TextAnchor::End});
      }
      break;
    }
    case LabelPlaces::BesideVertical: {
      const double step = std::max(l.extent / 12, 1.0);
      for (int i = 0; i <= 12; ++i) {
        const double y = p.y + ASCENT_EM * s + i * step;
        list.push_back({{p.x + c, y}, TextAnchor::Start});
        list.push_back({{p.x - c, y}, TextAnchor::End});
      }
      break;
    }
    case LabelPlaces::Centred: {
      const double dx = p.x - l.away.x;
      const double dy = p.y - l.away.y;
      const double length = std::hypot(dx, dy);
      const double ux = length > 0 ? dx / length : 0.0;
      const double uy = length > 0 ? dy / length : -1.0;
      for (const double d : {0.0, 0.5, 1.0, 1.6, 2.4}) {
        list.push_back(
            {{p.x + ux * d * s, centred_baseline(p.y + uy * d * s, s)}, TextAnchor::Middle});
      }
      list.push_back({{p.x, above}, TextAnchor::Middle});
      list.push_back({{p.x, below}, TextAnchor::Middle});
      break;
    }
  }
  return list;
}

}  // namespace

bool SvgBox::overlaps(const SvgBox& o) const {
  return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}

bool SvgBox::contains(const SvgBox& o) const {
  return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
}

double text_width(std::string_view text, double font_size) {
  double units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte <= 0x7e) {
      units += ADVANCE[byte - 0x20];
    } else if ((byte & 0xc0) != 0x80) {
      units += WIDEST;  // the first byte of a character beyond ASCII
    }
  }
  return units / UNITS_PER_EM * font_size;
}

SvgBox text_box(SvgPoint at, std::string_view text, double font_size, TextAnchor anchor) {
  const double width = text_width(text, font_size);
  double left = at.x;
  if (anchor == TextAnchor::Middle) left -= width / 2;
  if (anchor == TextAnchor::End) left -= width;
  return {left - OUTLINE, at.y - ASCENT_EM * font_size - OUTLINE, left + width + OUTLINE,
          at.y + DESCENT_EM * font_size + OUTLINE};
}

bool segment_crosses(SvgPoint from, SvgPoint to, const SvgBox& box) {
  // Liang and Barsky's clipping: the part of the segment inside each slab.
  double enter = 0.0;
  double leave = 1.0;
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {from.x - box.left, box.right - from.x, from.y - box.top, box.bottom - from.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  return enter <= leave;
}

std::vector<std::string> wrap_text(std::string_view text, double font_size, double max_width) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string_view word : split_blanks(text)) {
    const std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
    if (!line.empty() && text_width(longer, font_size) > max_width) {
      lines.push_back(line);
      line = std::string(word);
    } else {
      line = longer;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

void LabelLayout::keep_clear(std::vector<SvgPoint> polyline) {
  if (polyline.size() < 2) return;
  Polyline p;
  const std::size_t segments = polyline.size() - 1;
  for (std::size_t first = 0; first < segments; first += POLYLINE_RUN) {
    const std::size_t last = std::min(first + POLYLINE_RUN, segments);
    SvgBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool finite = true;
    for (std::size_t i = first; i <= last; ++i) {
      const SvgPoint& q = polyline[i];
      finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
      box = {std::min(box.left, q.x), std::min(box.top, q.y), std::max(box.right, q.x),
             std::max(box.bottom, q.y)};
    }
    // A unit of slack: far more than the rounding of the clipping test, so
    // a run is skipped only where none of its segments can cross the label.
    p.runs.push_back(finite ? SvgBox{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}
                            : SvgBox{-INFINITY, -INFINITY, INFINITY, INFINITY});
  }
  p.points = std::move(polyline);
  polylines_.push_back(std::move(p));
}

bool LabelLayout::fits(const SvgBox& placed) const {
  // Half a unit more all round: the document writes positions and widths
  // to two decimals, and what it writes must stay clear too.
  const SvgBox box{placed.left - 0.5, placed.top - 0.5, placed.right + 0.5, placed.bottom + 0.5};
  if (!area_.contains(placed)) return false;
  for (const SvgBox& c : clear_) {
    if (c.overlaps(box)) return false;
  }
  for (const Segment& s : segments_) {
    if (segment_crosses(s.from, s.to, box)) return false;
  }
  for (const Polyline& p : polylines_) {
    const std::size_t segments = p.points.size() - 1;
    for (std::size_t k = 0; k < p.runs.size(); ++k) {
      const SvgBox& r = p.runs[k];
      if (r.right < box.left || r.left > box.right || r.bottom < box.top || r.top > box.bottom) {
        continue;
      }
      const std::size_t first = k * POLYLINE_RUN;
      const std::size_t last = std::min(first + POLYLINE_RUN, segments);
      for (std::size_t i = first; i < last; ++i) {
        if (segment_crosses(p.points[i], p.points[i + 1], box)) return false;
      }
    }
  }
  return true;
}

std::optional<std::string> LabelLayout::place(const Label& label) {
  if (std::isfinite(label.point.x) && std::isfinite(label.point.y)) {
    for (const Candidate& c : candidates(label)) {
      // The element is written with two decimals: the box is checked where
      // the text is drawn.
      const SvgPoint at{std::round(c.at.x * 100) / 100, std::round(c.at.y * 100) / 100};
      const SvgBox box = text_box(at, label.text, label.font_size, c.anchor);
      if (!fits(box)) continue;
      clear_.push_back(box);
      return label_text(at, label, c.anchor);
    }
  }
  left_out_.push_back(label);
  return std::nullopt;
}

std::string label_text(SvgPoint at, const Label& label, TextAnchor anchor) {
  std::string attributes = "text-anchor=\"" + std::string(anchor_name(anchor)) + "\" font-size=\"" +
                           svg_number(label.font_size) + "\" textLength=\"" +
                           svg_number(text_width(label.text, label.font_size)) + "\"";
  if (!label.attributes.empty()) attributes += ' ' + label.attributes;
  attributes += ' ';
  attributes += SVG_LABEL_HALO;
  return svg_text(at, label.text, attributes);
}

}  // namespace gamma_match::tune
