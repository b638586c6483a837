// Peak memory of gamma_tune reading hostile antenna files: each file is
// generated in a temporary folder, gamma_tune runs on it as a child, and the
// child's own peak resident set (wait4's rusage) is printed beside the
// bound of 64 MiB; the file is deleted after its run. Exits 1 when a run
// reaches the bound.
//
//   antenna_memory [GAMMA_TUNE [BYTES]]
//
// BYTES is the size of each large file (1 GiB unless given).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gamma_match/tune/files/antenna_lines.h"

namespace {

constexpr long BOUND_KIB = 64 * 1024;

// Writes a file of about bytes bytes: head, then the pattern over and over,
// then tail. A "#" in the pattern becomes a number that grows by one each
// time, for data rows in increasing frequency.
bool generate(const std::string& path, const std::string& head, const std::string& pattern,
              const std::string& tail, unsigned long long bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  const auto hash = pattern.find('#');
  unsigned long long counter = 1000000000ull;
  std::string block;
  for (unsigned long long written = 0; ok && !pattern.empty() && written < bytes;
       written += block.size()) {
    block.clear();
    while (block.size() < (1u << 20)) {
      block += hash == std::string::npos
                   ? pattern
                   : pattern.substr(0, hash) + std::to_string(counter++) + pattern.substr(hash + 1);
    }
    ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
  }
  ok = ok && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  return std::fclose(f) == 0 && ok;
}

struct Run {
  int status = -1;
  long peak_kib = 0;
};

Run run_tune(const std::string& program, const std::string& antenna) {
  const std::vector<std::string> args = {
      program,        "--frequency",        "14.2", "--resistance",
      "25",           "--reactance",        "-10",  "--line",
      "50",           "--element-diameter", "0.5",  "--rod-diameter",
      "0.25",         "--spacing",          "3",    "--sweep",
      "14:14.1:0.01", "--antenna",          antenna};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kib = usage.ru_maxrss;
  }
  return run;
}

// The most points a file may hold, 1 Hz apart from 14 MHz up.
std::string most_points() {
  std::string text;
  for (std::size_t i = 0; i < gamma_match::tune::MAX_ANTENNA_POINTS; ++i) {
    text += std::to_string(14000000 + i) + " 0.5 -0.2\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : GAMMA_TUNE_BINARY;
  const unsigned long long bytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1ull << 30;
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("antenna_memory_" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directory(folder);

  struct Case {
    const char* name;
    std::string head, pattern, tail;  // empty pattern: path names a device
    std::string path;
  };
  const std::vector<Case> cases = {
      {"comment lines around three points (read to the end)", "# MHz Z RI R 50\n14 0.5 -0.2\n",
       "! a comment line of an antenna file, read and dropped\n", "14.2 0.5 -0.2\n14.4 0.5 -0.2\n",
       ""},
      {"blank CSV lines around three points (read to the end)", "MHz,R,X\n14,25,-10\n", "\n\r\n",
       "14.2,25,-10\n14.4,25,-10\n", ""},
      {"data rows (refused past the bound on points)", "# Hz Z RI R 50\n", "# 0.5 -0.2\n", "", ""},
      {"one line without a line end (refused at its length)", "", "abcdefgh", "", ""},
      {"/dev/zero (refused at its first line's length)", "", "", "", "/dev/zero"},
      {"the most points a file may hold (read)", "# Hz Z RI R 50\n", "", "", ""},
  };
  bool within = true;
  std::printf("peak memory of gamma_tune reading antenna files (bound %ld MiB)\n",
              BOUND_KIB / 1024);
  for (const Case& c : cases) {
    std::string path = c.path;
    unsigned long long size = 0;
    if (path.empty()) {
      path = folder + "/antenna.s1p";
      const bool ok = c.pattern.empty() ? generate(path, c.head, "", most_points(), 0)
                                        : generate(path, c.head, c.pattern, c.tail, bytes);
      if (!ok) {
        std::fprintf(stderr, "antenna_memory: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        std::filesystem::remove_all(folder);
        return 2;
      }
      if (std::string(c.head).starts_with("MHz")) {
        std::filesystem::rename(path, folder + "/antenna.csv");
        path = folder + "/antenna.csv";
      }
      size = std::filesystem::file_size(path);
    }
    const Run run = run_tune(program, path);
    std::printf("  %-56s %11llu bytes  exit %d  peak %6.1f MiB\n", c.name, size, run.status,
                run.peak_kib / 1024.0);
    within = within && run.peak_kib > 0 && run.peak_kib < BOUND_KIB;
    if (path != c.path) std::filesystem::remove(path);
  }
  std::filesystem::remove_all(folder);
  return within ? 0 : 1;
}
