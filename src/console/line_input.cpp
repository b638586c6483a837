#include <gamma_match/console/line_input.h>

#include <cerrno>
#include <cstring>

namespace gamma_match::console {

namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = 26;

}  // namespace

LineInput::LineInput(ByteSource& source, bool ctrl_z_ends_input)
    : source_(source), ctrl_z_ends_input_(ctrl_z_ends_input), buffer_(new char[BUFFER_SIZE]) {}

bool LineInput::ensure(std::size_t count) {
  while (end_ - begin_ < count) {
    if (source_ended_ || source_fault_) return false;
    // Fewer than count bytes remain unread: move them to the front so that
    // the whole buffer after them is offered to the source.
    if (begin_ != 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const std::size_t room = BUFFER_SIZE - end_;
    const Transfer got = source_.read_some(buffer_.get() + end_, room);
    if (got.system_error == EPIPE) {
      // A pipe whose writer has gone reports its end this way on some systems.
      source_ended_ = true;
      end_error_ = EPIPE;
    } else if (got.system_error != 0) {
      source_fault_ = InputFault{FAULT_READ_ERROR, got.system_error};
    } else if (got.count == 0) {
      source_ended_ = true;
    } else {
      end_ += got.count < room ? got.count : room;
    }
  }
  return true;
}

int LineInput::char_at(std::size_t offset) {
  if (!ensure(offset + 1)) return END_OF_LINE;
  const char c = buffer_[begin_ + offset];
  if (c == LINE_FEED) return END_OF_LINE;
  if (c == CARRIAGE_RETURN && ensure(offset + 2) && buffer_[begin_ + offset + 1] == LINE_FEED) {
    return END_OF_LINE;
  }
  return static_cast<unsigned char>(c);
}

void LineInput::skip_blanks() {
  for (;;) {
    const char* const bytes = buffer_.get();
    while (begin_ < end_ && (bytes[begin_] == ' ' || bytes[begin_] == '\t')) ++begin_;
    if (begin_ < end_ || !ensure(1)) return;
  }
}

InputFault LineInput::end_of_input() const {
  if (source_fault_) return *source_fault_;
  return InputFault{FAULT_END_OF_FILE, end_error_};
}

ReadResult LineInput::begin_line() {
  if (!ensure(1)) return end_of_input();
  if (ctrl_z_ends_input_ && buffer_[begin_] == CTRL_Z && char_at(1) == END_OF_LINE) {
    if (source_fault_) return source_fault_;
    return InputFault{FAULT_END_OF_FILE, 0};
  }
  return std::nullopt;
}

ReadResult LineInput::next_line() {
  if (!ensure(1)) return end_of_input();
  // peek has already seen the whole line end: a line feed, or a carriage
  // return and a line feed.
  if (buffer_[begin_] == CARRIAGE_RETURN) ++begin_;
  ++begin_;
  return begin_line();
}

ReadResult LineInput::begin_read() {
  source_fault_.reset();
  if (inside_line_) {
    for (;;) {
      const char* const bytes = buffer_.get();
      const void* feed = std::memchr(bytes + begin_, LINE_FEED, end_ - begin_);
      if (feed != nullptr) {
        begin_ = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes) + 1;
        break;
      }
      begin_ = end_;
      if (!ensure(1)) break;
    }
  }
  inside_line_ = true;
  return begin_line();
}

}  // namespace gamma_match::console
