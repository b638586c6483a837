#include "traceback.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>

namespace gamma_match::console {

namespace {

constexpr std::string_view HEADER =
    "Image              PC        Routine            Line        Source             ";
static_assert(HEADER.size() == 19 + 10 + 19 + 12 + 19);

constexpr std::string_view UNKNOWN = "Unknown";
constexpr std::string_view COLUMN_GAP = "  ";
constexpr std::size_t IMAGE_WIDTH = 17;
constexpr std::size_t ROUTINE_WIDTH = 17;
constexpr std::size_t LINE_WIDTH = 10;

constexpr std::string_view CLOSING_NOTE = "Incrementally linked image--PC correlation disabled.";

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The executable's own name, from the kernel rather than from argv[0],
// which the starting process may have set to anything.
std::string_view program_image_name(std::string_view loader_name) {
  static char path[PATH_MAX];
  static const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return file_name_of(loader_name);
  return file_name_of(std::string_view(path, static_cast<std::size_t>(length)));
}

void append_left(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  out += text;
  out.append(width - text.size(), ' ');
}

void append_right(std::string& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  out.append(width - text.size(), ' ');
  out += text;
}

void append_hex8(std::string& out, std::uint32_t value) {
  constexpr std::string_view DIGITS = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) out += DIGITS[(value >> shift) & 0xFu];
}

}  // namespace

std::size_t active_call_frames(std::span<CallFrame> frames) {
  // A few more than are shown, for the frames of the walk's own machinery.
  std::array<void*, TRACEBACK_FRAME_LIMIT + 8> addresses{};
  const int found = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
  if (found <= 0) return 0;
  std::span<void*> walked(addresses.data(), static_cast<std::size_t>(found));

  // A frame walker that stands between this function and the system (an
  // interceptor of a checking build) is not part of the report.
  Dl_info own{};
  if (::dladdr(reinterpret_cast<void*>(&active_call_frames), &own) != 0) {
    std::size_t first = 0;
    Dl_info info{};
    while (first < walked.size() &&
           (::dladdr(walked[first], &info) == 0 || info.dli_fbase != own.dli_fbase)) {
      ++first;
    }
    if (first < walked.size()) walked = walked.subspan(first);
  }

  const std::size_t count = std::min({walked.size(), frames.size(), TRACEBACK_FRAME_LIMIT});
  for (std::size_t i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(walked[i]);
    CallFrame& frame = frames[i];
    Dl_info info{};
    link_map* image = nullptr;
    if (::dladdr1(walked[i], &info, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr) {
      // Code outside every loaded image: its absolute address is all there is.
      frame = CallFrame{{}, static_cast<std::uint32_t>(address), false};
      continue;
    }
    // Images are loaded at addresses that change from run to run, so the
    // address is given relative to the start of its image.
    const auto offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    // The loader lists the main executable under an empty name.
    const bool in_program =
        image != nullptr && image->l_name != nullptr && image->l_name[0] == '\0';
    frame =
        CallFrame{in_program ? program_image_name(info.dli_fname) : file_name_of(info.dli_fname),
                  static_cast<std::uint32_t>(offset), in_program};
  }
  return count;
}

void append_traceback_block(std::string& message, std::span<const CallFrame> frames) {
  message += HEADER;
  message += '\n';
  bool any_in_program = false;
  for (const CallFrame& frame : frames.first(std::min(frames.size(), TRACEBACK_FRAME_LIMIT))) {
    append_left(message, frame.image.empty() ? UNKNOWN : frame.image, IMAGE_WIDTH);
    message += COLUMN_GAP;
    append_hex8(message, frame.pc);
    message += COLUMN_GAP;
    // No symbol or line tables are read, so routine, line and source stay unknown.
    append_left(message, UNKNOWN, ROUTINE_WIDTH);
    message += COLUMN_GAP;
    append_right(message, UNKNOWN, LINE_WIDTH);
    message += COLUMN_GAP;
    message += UNKNOWN;
    message += '\n';
    any_in_program = any_in_program || frame.in_program;
  }
  if (any_in_program) {
    message += '\n';
    message += CLOSING_NOTE;
    message += '\n';
  }
}

void append_traceback(std::string& message) {
  std::array<CallFrame, TRACEBACK_FRAME_LIMIT> frames{};
  const std::size_t count = active_call_frames(frames);
  if (count == 0) return;
  append_traceback_block(message, std::span<const CallFrame>(frames.data(), count));
}

}  // namespace gamma_match::console
