// Where the pictures' labels go: each label tries the positions beside the
// point it names, in order, and takes the first that lies inside the
// drawing's area and overlaps no label already placed, no box kept clear
// and no segment of a curve; a label with no such position is left out of
// the drawing and kept for its legend.
//
// Text extents are estimated, never measured: the advance widths of DejaVu
// Sans, the pictures' font, per character. Every placed label is written
// with that width as its textLength, so that any renderer draws it in the
// box it was placed in, and the document is the same bytes wherever it is
// made.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamma_match/tune/pictures/svg_elements.h"

namespace gamma_match::tune {

// The pictures' font, first in their font-family.
inline constexpr std::string_view PICTURE_FONT = "DejaVu Sans";

// A box in user units, y downwards.
struct SvgBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  // Boxes that touch at an edge do not overlap.
  bool overlaps(const SvgBox& other) const;
  bool contains(const SvgBox& other) const;
};

// The advance width of the text at font_size in the pictures' font; a
// character outside printable ASCII counts as the widest letter.
double text_width(std::string_view text, double font_size);

enum class TextAnchor { Start, Middle, End };

// The box a line of text covers with its baseline at `at`: from the top of
// its tallest letters to the bottom of its descenders, widened by the
// label's white outline.
SvgBox text_box(SvgPoint at, std::string_view text, double font_size, TextAnchor anchor);

// A segment crosses the box when any part of it lies inside.
bool segment_crosses(SvgPoint from, SvgPoint to, const SvgBox& box);

// The text split at blanks into lines no wider than max_width; a word wider
// than that stands on a line of its own.
std::vector<std::string> wrap_text(std::string_view text, double font_size, double max_width);

// The positions a label tries around its point, first to last.
enum class LabelPlaces {
  AroundPoint,     // above right, right, below right, above left, left, below left, above,
                   // below, and again further out
  AlongLine,       // above or below a horizontal line, from its right end leftwards
  BesideVertical,  // right or left of a vertical line, from its top downwards
  Centred,         // centred on its point, then moved outwards from `away`
};

struct Label {
  Label(SvgPoint point_, std::string text_, double font_size_, std::string attributes_,
        LabelPlaces places_ = LabelPlaces::AroundPoint, double clearance_ = 7, double extent_ = 0,
        SvgPoint away_ = {})
      : point(point_),
        text(std::move(text_)),
        font_size(font_size_),
        attributes(std::move(attributes_)),
        places(places_),
        clearance(clearance_),
        extent(extent_),
        away(away_) {}

  SvgPoint point;
  std::string text;
  double font_size;
  // Further attributes of the text (its fill); the outline is added.
  std::string attributes;
  LabelPlaces places;
  double clearance;  // between the point and the text
  // AlongLine and BesideVertical: how far along the line the label may go.
  double extent;
  // Centred: the point the label moves away from.
  SvgPoint away;
  // What the legend says for the label when it is left out; empty: its text.
  std::string legend;
};

class LabelLayout {
 public:
  // Labels are placed only inside `area`.
  explicit LabelLayout(SvgBox area) : area_(area) {}

  void keep_clear(const SvgBox& box) { clear_.push_back(box); }
  void keep_clear(SvgPoint from, SvgPoint to) { segments_.push_back({from, to}); }
  // A polyline's segments; a sweep's curve of a hundred thousand points is
  // held once, in runs whose boxes let a label skip the runs far from it.
  void keep_clear(std::vector<SvgPoint> polyline);

  // The label's <text> element where it fits, or nothing: then the label is
  // kept in left_out().
  std::optional<std::string> place(const Label& label);

  const std::vector<Label>& left_out() const { return left_out_; }

 private:
  bool fits(const SvgBox& box) const;

  struct Segment {
    SvgPoint from, to;
  };
  struct Polyline {
    std::vector<SvgPoint> points;
    // Around each run of POLYLINE_RUN segments, a unit wider all round
    // (everywhere, when a point is not finite).
    std::vector<SvgBox> runs;
  };
  static constexpr std::size_t POLYLINE_RUN = 64;
  SvgBox area_;
  std::vector<SvgBox> clear_;
  std::vector<Segment> segments_;
  std::vector<Polyline> polylines_;
  std::vector<Label> left_out_;
};

// A label's <text> element: the outline under its letters, its anchor and
// its estimated width as textLength.
std::string label_text(SvgPoint at, const Label& label, TextAnchor anchor);

}  // namespace gamma_match::tune
