// The traceback block written after a fault message: a header of column
// titles, one line per active call frame (innermost first, at most 20) and,
// when a frame lay in the program's own executable, a closing note. Lines
// end in a line feed; the message writer turns it into CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gamma_match::console {

inline constexpr std::size_t TRACEBACK_FRAME_LIMIT = 20;

// A message and its traceback block always fit a buffer of this size.
inline constexpr std::size_t MESSAGE_BUFFER_SIZE = 16384;

struct CallFrame {
  std::string_view image;   // file name of the executable or library; empty when unknown
  std::uint32_t pc = 0;     // code address as an offset within its image
  bool in_program = false;  // the code lies in the program's own executable
};

// The active call frames, innermost first (this function's own frame is
// the first), at most frames.size() and at most 20 of them. Returns how many were
// found (0 when the system offers no way to walk them). The image names
// stay valid for the life of the process.
std::size_t active_call_frames(std::span<CallFrame> frames);

// Appends the block for the given frames to message.
void append_traceback_block(std::string& message, std::span<const CallFrame> frames);

// Walks the active call frames and appends their block; appends nothing
// when no frame can be found.
void append_traceback(std::string& message);

}  // namespace gamma_match::console
