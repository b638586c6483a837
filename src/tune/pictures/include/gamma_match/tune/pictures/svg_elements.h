// Small builders for the SVG elements that gamma_tune's pictures are drawn
// with. Each returns one element as text without a line end; coordinates
// are user units written with at most two decimals. `attributes` is further
// attribute text (name="value" ...) written as it stands; text content is
// escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/sweep/bandwidth.h"

namespace gamma_match::tune {

struct SvgPoint {
  double x = 0.0;
  double y = 0.0;
};

// A coordinate or length: two decimals, without trailing zeros ("12.5").
std::string svg_number(double value);

// Text for element content and attribute values: & < > and " escaped, and
// whatever XML cannot hold (control characters, bytes that are not UTF-8)
// replaced by U+FFFD, so that a file name never breaks the document.
std::string svg_escape(std::string_view text);

// The XML declaration and the opening <svg> of a document width by height
// user units, each on its own line.
std::string svg_document_start(double width, double height, std::string_view attributes = {});
std::string svg_document_end();

std::string svg_title(std::string_view text);
std::string svg_line(SvgPoint from, SvgPoint to, std::string_view attributes = {});
std::string svg_rect(SvgPoint corner, double width, double height,
                     std::string_view attributes = {});
std::string svg_circle(SvgPoint centre, double radius, std::string_view attributes = {});
std::string svg_text(SvgPoint at, std::string_view text, std::string_view attributes = {});
// A point that is written as the one before it is left out, so that a
// point a hair from its neighbour does not change the document.
std::string svg_polyline(const std::vector<SvgPoint>& points, std::string_view attributes = {});

// The points of a curve split into runs at each point whose coordinates
// are not finite (a value with no place on the picture), for one polyline
// per run; empty runs are left out.
std::vector<std::vector<SvgPoint>> svg_finite_runs(const std::vector<SvgPoint>& points);

// Attributes for a label: a white outline under its letters, so that it
// reads where it crosses a line.
inline constexpr std::string_view SVG_LABEL_HALO =
    "stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"";

// The SWR limits as every picture draws and names them.
struct SvgSwrLimit {
  double swr;
  std::string_view label;
  std::string_view colour;
};

inline constexpr SvgSwrLimit SVG_SWR_LIMITS[] = {
    {SWR_LIMIT_2, "SWR 2:1", "#c0392b"},
    {SWR_LIMIT_1_5, "SWR 1.5:1", "#e67e22"},
};

// The stroke attributes of the earlier sweeps of a loop, k of count (0 the oldest),
// drawn faded behind the sweep: the older the fainter.
std::string svg_earlier_stroke(std::size_t k, std::size_t count);

// NEC-2's curve and its marks in every picture, beside the model's.
inline constexpr std::string_view SVG_NEC_COLOUR = "#8e44ad";
// The two sizes every picture is drawn at: wide for a desktop and for the
// files of the command line, narrow for a phone, where the picture takes
// the screen's width at its own scale and its text is at least the page's
// body text (16 px): fewer ticks, wrapped headings, and labels that do not
// fit moved to the legend.
enum class PictureWidth { Wide, Narrow };

// Adds the element to the document on a line of its own.
void svg_append(std::string& document, const std::string& element);

// <g attributes> around the elements, one a line.
std::string svg_group(std::string_view attributes, const std::vector<std::string>& elements);

}  // namespace gamma_match::tune
