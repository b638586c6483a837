#include "gamma_match/tune/files/antenna_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

#include "gamma_match/tune/files/antenna_csv.h"
#include "gamma_match/tune/files/antenna_lines.h"
#include "gamma_match/tune/files/touchstone.h"
#include "gamma_match/tune/files/touchstone_two_port.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

AntennaLoad read_lines(std::string_view path, LineReader& lines) {
  bool touchstone = ends_with_ignoring_case(path, ".s1p") || ends_with_ignoring_case(path, ".ts");
  if (!touchstone && !ends_with_ignoring_case(path, ".csv")) {
    std::string_view first;
    if (lines.peek_significant(first) == LineReader::Status::Line) {
      const char c = trim(first).front();
      touchstone = c == '!' || c == '#' || c == '[';
    }
  }
  return touchstone ? parse_touchstone(lines) : parse_antenna_csv(lines);
}

// The file read as a stream by parse; errors name the file.
template <typename Load, typename Parse>
Load load_file(const std::string& path, Parse parse) {
  Load load;
  const OpenFile file(path);
  if (file.fd() < 0) {
    load.error = "cannot read " + visible_bytes(path) + ": " + std::strerror(errno);
    return load;
  }
  try {
    LineReader lines(file.fd());
    load = parse(lines);
    if (lines.error_number() != 0) {
      load.error =
          "cannot read " + visible_bytes(path) + ": " + std::strerror(lines.error_number());
      return load;
    }
  } catch (const std::bad_alloc&) {
    load = Load();
    load.error = "not enough memory";
  }
  if (!load.ok()) load.error = visible_bytes(path) + ": " + load.error;
  return load;
}

}  // namespace

AntennaLoad load_antenna_file(const std::string& path) {
  return load_file<AntennaLoad>(path,
                                [&path](LineReader& lines) { return read_lines(path, lines); });
}

AntennaLoad load_antenna_text(std::string_view name, std::string_view text) {
  AntennaLoad load;
  try {
    LineReader lines(text);
    load = read_lines(name, lines);
  } catch (const std::bad_alloc&) {
    load = AntennaLoad();
    load.error = "not enough memory";
  }
  if (!load.ok()) load.error = visible_bytes(name) + ": " + load.error;
  return load;
}

TwoPortLoad load_two_port_file(const std::string& path) {
  return load_file<TwoPortLoad>(path, [](LineReader& lines) { return parse_two_port(lines); });
}

}  // namespace gamma_match::tune
