#include "antenna_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "antenna_csv.h"
#include "text_fields.h"
#include "touchstone.h"
#include "utf8_text.h"

namespace gamma_match::tune {

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool looks_like_touchstone(std::string_view text) {
  const std::string_view start = trim(text);
  return !start.empty() && (start.front() == '!' || start.front() == '#');
}

}  // namespace

AntennaLoad load_antenna_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    AntennaLoad load;
    load.error = "cannot read " + visible_bytes(path) + ": " + std::strerror(errno);
    return load;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) {
    AntennaLoad load;
    load.error = "cannot read " + visible_bytes(path);
    return load;
  }
  const std::string text = contents.str();
  const bool touchstone = ends_with_ignoring_case(path, ".s1p") ||
                          (!ends_with_ignoring_case(path, ".csv") && looks_like_touchstone(text));
  AntennaLoad load = touchstone ? parse_touchstone(text) : parse_antenna_csv(text);
  if (!load.ok()) load.error = visible_bytes(path) + ": " + load.error;
  return load;
}

}  // namespace gamma_match::tune
