#include "gamma_match/tune/files/antenna_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

}  // namespace

LineReader::LineReader(int fd, std::size_t buffer_bytes)
    : fd_(fd), buffer_(std::max(buffer_bytes, MAX_ANTENNA_LINE_BYTES + 2)) {
  data_ = buffer_.data();
}

LineReader::LineReader(std::string_view text) : data_(text.data()), end_(text.size()), eof_(true) {}

bool LineReader::refill() {
  if (fd_ < 0) {
    eof_ = true;
    return true;
  }
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  while (true) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_number_ = errno;
      return false;
    }
    if (got == 0) eof_ = true;
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

LineReader::Status LineReader::next(std::string_view& line) {
  if (pending_) {
    pending_ = false;
    line = pending_line_;
    return Status::Line;
  }
  if (stopped_ != Status::Line) return stopped_;
  const auto stop = [&](Status status) {
    stopped_ = status;
    if (status == Status::TooLong) ++line_number_;
    return status;
  };
  while (!start_checked_ && end_ - pos_ < BYTE_ORDER_MARK.size() && !eof_) {
    if (!refill()) return stop(Status::Failed);
  }
  if (!start_checked_) {
    start_checked_ = true;
    if (std::string_view(data_ + pos_, end_ - pos_).starts_with(BYTE_ORDER_MARK)) {
      pos_ += BYTE_ORDER_MARK.size();
    }
  }
  while (true) {
    const std::string_view window(data_ + pos_, end_ - pos_);
    const auto at = window.find_first_of("\r\n");
    if (at != std::string_view::npos) {
      if (at > MAX_ANTENNA_LINE_BYTES) return stop(Status::TooLong);
      if (window[at] == '\r' && at + 1 == window.size() && !eof_) {
        // Whether an LF follows the CR is in the next piece.
        if (!refill()) return stop(Status::Failed);
        continue;
      }
      const bool crlf = window[at] == '\r' && at + 1 < window.size() && window[at + 1] == '\n';
      line = window.substr(0, at);
      pos_ += at + (crlf ? 2 : 1);
      ++line_number_;
      return Status::Line;
    }
    if (window.size() > MAX_ANTENNA_LINE_BYTES) return stop(Status::TooLong);
    if (eof_) {
      if (window.empty()) return stop(Status::End);
      line = window;
      pos_ = end_;
      ++line_number_;
      return Status::Line;
    }
    if (!refill()) return stop(Status::Failed);
  }
}

LineReader::Status LineReader::peek_significant(std::string_view& line) {
  while (true) {
    const Status status = next(line);
    if (status != Status::Line) return status;
    if (!trim(line).empty()) {
      pending_ = true;
      pending_line_ = line;
      return status;
    }
  }
}

void LineWarnings::add(std::string_view kind, std::uint64_t line, std::string message) {
  const auto found =
      std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.key == kind; });
  if (found == kinds_.end()) {
    kinds_.push_back({std::string(kind), line, line, 1, std::move(message)});
    return;
  }
  found->last_line = line;
  ++found->count;
}

std::vector<std::string> LineWarnings::texts() const {
  std::vector<std::string> texts;
  for (const Kind& k : kinds_) {
    std::string text = at_line(k.first_line, k.message);
    if (k.count > 1) {
      text += " (and " + std::to_string(k.count - 1) + " more line" + (k.count > 2 ? "s" : "") +
              " like it, the last line " + std::to_string(k.last_line) + ")";
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

AntennaLoad table_of_rows(std::vector<NumberedPoint> rows, LineWarnings& warnings) {
  const auto lower = [](const NumberedPoint& a, const NumberedPoint& b) {
    return a.point.frequency_mhz < b.point.frequency_mhz;
  };
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (lower(rows[i], rows[i - 1])) {
      warnings.add("order", rows[i].line,
                   "the frequency is below the one before it: the rows are sorted by frequency");
    }
  }
  // Stable, so that rows of one frequency stay in the file's order.
  if (!std::is_sorted(rows.begin(), rows.end(), lower)) {
    std::stable_sort(rows.begin(), rows.end(), lower);
  }
  const NumberedPoint* twice = nullptr;  // the later row of the pair named
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].point.frequency_mhz == rows[i - 1].point.frequency_mhz &&
        (twice == nullptr || rows[i].line < twice->line)) {
      twice = &rows[i];
    }
  }
  AntennaLoad load;
  if (twice != nullptr) {
    load.error = "lines " + std::to_string((twice - 1)->line) + " and " +
                 std::to_string(twice->line) + " both give the frequency " +
                 format_text("%.12g", twice->point.frequency_mhz) +
                 " MHz: give each frequency once";
  } else {
    std::vector<AntennaPoint> points;
    points.reserve(rows.size());
    for (const NumberedPoint& row : rows) points.push_back(row.point);
    load = loaded_table(std::move(points));
  }
  load.warnings = warnings.texts();
  return load;
}

std::string reading_error(const LineReader& reader, LineReader::Status status) {
  if (status == LineReader::Status::TooLong) {
    return at_line(reader.line_number(), "longer than " + std::to_string(MAX_ANTENNA_LINE_BYTES) +
                                             " bytes, more than any antenna file holds");
  }
  return std::string("cannot read: ") + std::strerror(reader.error_number());
}

}  // namespace gamma_match::tune
