#include "gamma_match/tune/pictures/svg_elements.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

std::string with_attributes(std::string element, std::string_view attributes) {
  if (!attributes.empty()) {
    element += ' ';
    element += attributes;
  }
  return element;
}

std::string point_attributes(std::string_view x_name, std::string_view y_name, SvgPoint p) {
  return std::string(x_name) + "=\"" + svg_number(p.x) + "\" " + std::string(y_name) + "=\"" +
         svg_number(p.y) + "\"";
}

}  // namespace

std::string svg_number(double value) {
  std::string text = fixed_text(value, 2);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string svg_escape(std::string_view text) {
  std::string out;
  for (const char c : displayable(text)) {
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

std::string svg_document_start(double width, double height, std::string_view attributes) {
  const std::string w = svg_number(width);
  const std::string h = svg_number(height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
         with_attributes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
                             h + "\" viewBox=\"0 0 " + w + " " + h + "\"",
                         attributes) +
         ">";
}

std::string svg_document_end() {
  return "</svg>";
}

std::string svg_title(std::string_view text) {
  return "<title>" + svg_escape(text) + "</title>";
}

std::string svg_line(SvgPoint from, SvgPoint to, std::string_view attributes) {
  return with_attributes(
             "<line " + point_attributes("x1", "y1", from) + " " + point_attributes("x2", "y2", to),
             attributes) +
         "/>";
}

std::string svg_rect(SvgPoint corner, double width, double height, std::string_view attributes) {
  return with_attributes("<rect " + point_attributes("x", "y", corner) + " width=\"" +
                             svg_number(width) + "\" height=\"" + svg_number(height) + "\"",
                         attributes) +
         "/>";
}

std::string svg_circle(SvgPoint centre, double radius, std::string_view attributes) {
  return with_attributes("<circle " + point_attributes("cx", "cy", centre) + " r=\"" +
                             svg_number(radius) + "\"",
                         attributes) +
         "/>";
}

std::string svg_text(SvgPoint at, std::string_view text, std::string_view attributes) {
  return with_attributes("<text " + point_attributes("x", "y", at), attributes) + ">" +
         svg_escape(text) + "</text>";
}

std::string svg_polyline(const std::vector<SvgPoint>& points, std::string_view attributes) {
  std::string list;
  std::string last;
  for (const SvgPoint& p : points) {
    const std::string written = svg_number(p.x) + "," + svg_number(p.y);
    if (written == last) continue;
    if (!list.empty()) list += ' ';
    list += written;
    last = written;
  }
  return with_attributes("<polyline", attributes) + " points=\"" + list + "\"/>";
}

std::vector<std::vector<SvgPoint>> svg_finite_runs(const std::vector<SvgPoint>& points) {
  std::vector<std::vector<SvgPoint>> runs(1);
  for (const SvgPoint& p : points) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      runs.back().push_back(p);
    } else if (!runs.back().empty()) {
      runs.emplace_back();
    }
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

void svg_append(std::string& document, const std::string& element) {
  document += element;
  document += '\n';
}

std::string svg_group(std::string_view attributes, const std::vector<std::string>& elements) {
  std::string group = with_attributes("<g", attributes) + ">\n";
  for (const std::string& element : elements) group += element + "\n";
  return group + "</g>";
}

std::string svg_earlier_stroke(std::size_t k, std::size_t count) {
  const double opacity =
      0.1 + 0.3 * static_cast<double>(k + 1) / static_cast<double>(std::max<std::size_t>(count, 1));
  return "stroke=\"#1f4e9c\" stroke-width=\"1.5\" stroke-opacity=\"" + svg_number(opacity) + "\"";
}

}  // namespace gamma_match::tune
