// The one write loop of the dialog and gamma_tune, through a scripted write
// call: short writes, interruptions, a write that takes nothing and a
// refusal.
#include <gamma_match/console/fd_write.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace gamma_match::console {
namespace {

// What each call of the scripted write does: take up to `take` bytes, or
// fail with `error` (0: take them).
struct Step {
  std::size_t take;
  int error;
};

std::vector<Step> g_script;
std::size_t g_next = 0;
std::string g_written;

ssize_t scripted_write(int, const void* data, size_t size) {
  const Step step = g_next < g_script.size() ? g_script[g_next] : Step{size, 0};
  ++g_next;
  if (step.error != 0) {
    errno = step.error;
    return -1;
  }
  const std::size_t took = std::min(step.take, size);
  g_written.append(static_cast<const char*>(data), took);
  return static_cast<ssize_t>(took);
}

TEST(WriteAll, EveryByteOnceOrTheCountAndTheReason) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::size_t count;
    int error;
  };
  const Case cases[] = {
      {"one write", {}, 6, 0},
      {"a byte at a time", {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, 6, 0},
      {"interrupted, then whole", {{0, EINTR}, {2, 0}, {0, EINTR}, {9, 0}}, 6, 0},
      {"a write that takes nothing", {{2, 0}, {0, 0}}, 2, EIO},
      {"the disk full after three", {{3, 0}, {0, ENOSPC}}, 3, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_script = c.script;
    g_next = 0;
    g_written.clear();
    const Transfer done = write_all(1, "abcdef", scripted_write);
    EXPECT_EQ(done.count, c.count);
    EXPECT_EQ(done.system_error, c.error);
    EXPECT_EQ(g_written, std::string("abcdef").substr(0, c.count));
  }
}

}  // namespace
}  // namespace gamma_match::console
