#include <gamma_match/console/console_output.h>
#include <gamma_match/console/number_fields.h>

#include "fd_transfer.h"

namespace gamma_match::console {

namespace {

constexpr std::size_t FREE_FORM_LINE_LIMIT = 79;
constexpr std::string_view LINE_END = "\r\n";

}  // namespace

Transfer FdSink::write_all(std::string_view bytes) {
  return console::write_all(fd_, bytes);
}

ConsoleOutput::ConsoleOutput(OutputSink& sink, bool interactive,
                             WriteFailureHandler on_write_failure)
    : sink_(sink), interactive_(interactive), on_write_failure_(on_write_failure) {
  line_.reserve(256);
  pending_.reserve(256);
}

void ConsoleOutput::begin_line() {
  // An answered prompt on the console was ended by the user's own Enter, so
  // the next output simply starts a new line.
  line_open_ = false;
  if (has_pending_) {
    line_.swap(pending_);
    pending_.clear();
    has_pending_ = false;
  } else {
    line_.clear();
  }
}

void ConsoleOutput::emit(std::string_view bytes) {
  const Transfer done = sink_.write_all(bytes);
  if (done.system_error != 0 && on_write_failure_ != nullptr) {
    on_write_failure_(done.system_error);
  }
}

void ConsoleOutput::end_line() {
  line_.append(LINE_END);
  emit(line_);
  line_.clear();
}

void ConsoleOutput::write_free_form_line(std::span<const FreeFormItem> items) {
  begin_line();
  bool previous_was_value = false;
  bool first = true;
  for (const FreeFormItem& item : items) {
    const bool is_text = item.kind == FreeFormItem::Kind::Text;
    // A text item gets a separating blank when it opens the statement or
    // follows a value; a value field brings its own leading blanks.
    bool blank = is_text && (first || previous_was_value);
    const std::size_t size = is_text ? item.text.size() : std::size_t{FREE_FORM_WIDTH};
    if (!line_.empty() && line_.size() + size + (blank ? 1 : 0) > FREE_FORM_LINE_LIMIT) {
      end_line();
      blank = is_text;
    }
    if (blank) line_.push_back(' ');
    if (is_text) {
      line_.append(item.text);
    } else {
      append_free_value(line_, item.value);
    }
    previous_was_value = !is_text;
    first = false;
  }
  if (line_.empty()) line_.push_back(' ');
  end_line();
}

void ConsoleOutput::compose(FixedFormat format, std::span<const float> values) {
  begin_line();
  std::size_t next_value = 0;
  for (const FormatPiece& piece : format) {
    switch (piece.kind) {
      case FormatPiece::Kind::Literal:
        line_.append(piece.text);
        break;
      case FormatPiece::Kind::LineBreak:
        end_line();
        break;
      case FormatPiece::Kind::FixedPoint:
        for (int i = 0; i < piece.repeat; ++i) {
          if (next_value == values.size()) return;
          append_fixed_point(line_, values[next_value++], piece.width, piece.decimals);
        }
        break;
      case FormatPiece::Kind::TextField:
        // The dialog never supplies a text value, so output stops here.
        return;
    }
  }
}

void ConsoleOutput::write_fixed_format(FixedFormat format, std::span<const float> values) {
  compose(format, values);
  end_line();
}

void ConsoleOutput::write_prompt(FixedFormat format, std::span<const float> values) {
  compose(format, values);
  pending_.swap(line_);
  line_.clear();
  has_pending_ = true;
}

void ConsoleOutput::flush_pending_prompt() {
  if (!interactive_ || !has_pending_) return;
  has_pending_ = false;
  if (pending_.empty()) return;
  emit(pending_);
  pending_.clear();
  line_open_ = true;
}

}  // namespace gamma_match::console
