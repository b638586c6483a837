#include "gamma_match/tune/text/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

}  // namespace

LineReader::LineReader(int fd, std::size_t buffer_bytes, std::size_t max_line_bytes)
    : fd_(fd),
      max_line_bytes_(max_line_bytes),
      buffer_(std::max(buffer_bytes, max_line_bytes + 2)) {
  data_ = buffer_.data();
}

LineReader::LineReader(std::string_view text, std::size_t max_line_bytes)
    : max_line_bytes_(max_line_bytes), data_(text.data()), end_(text.size()), eof_(true) {}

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
      if (at > max_line_bytes_) return stop(Status::TooLong);
      if (window[at] == '\r' && at + 1 == window.size() && !eof_) {
        // Whether an LF follows the CR is in the next piece.
        if (!refill()) return stop(Status::Failed);
        continue;
      }
      const bool crlf = window[at] == '\r' && at + 1 < window.size() && window[at + 1] == '\n';
      line = window.substr(0, at);
      pos_ += at + (crlf ? 2 : 1);
      bytes_taken_ += at + (crlf ? 2 : 1);
      ++line_number_;
      return Status::Line;
    }
    if (window.size() > max_line_bytes_) return stop(Status::TooLong);
    if (eof_) {
      if (window.empty()) return stop(Status::End);
      line = window;
      pos_ = end_;
      bytes_taken_ += window.size();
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

}  // namespace gamma_match::tune
