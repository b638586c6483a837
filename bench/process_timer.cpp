// Times whole processes: one command, or two in turn (A B A B ...), each run
// with its standard input and output redirected, its wall time taken around
// fork and wait, and its user time, system time and peak resident set taken
// from the child's own resource usage. Prints min, median and max of every
// figure and, for two commands, of the ratio A/B run pair by run pair, so a
// comparison holds while the machine's speed drifts.
//
//   process_timer [-n RUNS] [-w WARMUP] [-i INPUT|-] [-o OUTPUT] [-e ERRORS] CMD...
//                 [--vs CMD...]
//
// INPUT "-" leaves standard input as it is (a pipe: one run only). OUTPUT
// and ERRORS default to /dev/null; a regular file is truncated before every
// run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  int runs = 11;
  int warmup = 2;
  std::string input = "/dev/null";
  std::string output = "/dev/null";
  std::string errors = "/dev/null";
  std::vector<char*> a;
  std::vector<char*> b;
};

struct Sample {
  double wall_ms = 0;
  double user_ms = 0;
  double sys_ms = 0;
  long max_rss_kib = 0;
  int status = 0;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: process_timer [-n RUNS] [-w WARMUP] [-i INPUT|-] [-o OUTPUT] [-e ERRORS] "
               "CMD... [--vs CMD...]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--vs") != 0; ++i) {
    const std::string flag = argv[i];
    if (flag == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) usage();
    if (flag == "-n") {
      options.runs = std::atoi(argv[++i]);
    } else if (flag == "-w") {
      options.warmup = std::atoi(argv[++i]);
    } else if (flag == "-i") {
      options.input = argv[++i];
    } else if (flag == "-o") {
      options.output = argv[++i];
    } else if (flag == "-e") {
      options.errors = argv[++i];
    } else {
      usage();
    }
  }
  std::vector<char*>* command = &options.a;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vs") == 0) {
      command = &options.b;
      continue;
    }
    command->push_back(argv[i]);
  }
  if (options.a.empty() || options.runs < 1) usage();
  if (options.input == "-") {
    options.runs = 1;
    options.warmup = 0;
    if (!options.b.empty()) usage();
  }
  options.a.push_back(nullptr);
  if (!options.b.empty()) options.b.push_back(nullptr);
  return options;
}

double ms(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

Sample run_once(const Options& options, const std::vector<char*>& command) {
  Sample sample;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    if (options.input != "-") {
      const int in = ::open(options.input.c_str(), O_RDONLY);
      if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) _exit(126);
      ::close(in);
    }
    const int out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) _exit(126);
    ::close(out);
    const int err = ::open(options.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) _exit(126);
    ::close(err);
    ::execvp(command[0], command.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  const auto end = std::chrono::steady_clock::now();
  sample.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  sample.user_ms = ms(usage.ru_utime);
  sample.sys_ms = ms(usage.ru_stime);
  sample.max_rss_kib = usage.ru_maxrss;
  sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return sample;
}

struct Spread {
  double min, median, max;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::string joined(const std::vector<char*>& command) {
  std::string text;
  for (char* word : command) {
    if (word == nullptr) break;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

void print_command(const char* label, const std::vector<char*>& command,
                   const std::vector<Sample>& samples) {
  std::vector<double> wall, user, sys;
  long rss = 0;
  int status = 0;
  for (const Sample& s : samples) {
    wall.push_back(s.wall_ms);
    user.push_back(s.user_ms);
    sys.push_back(s.sys_ms);
    rss = std::max(rss, s.max_rss_kib);
    if (s.status != 0) status = s.status;
  }
  std::printf("%s: %s\n", label, joined(command).c_str());
  const Spread w = spread(wall), u = spread(user), k = spread(sys);
  std::printf("  %s wall_ms   min %.3f  median %.3f  max %.3f\n", label, w.min, w.median, w.max);
  std::printf("  %s user_ms   min %.3f  median %.3f  max %.3f\n", label, u.min, u.median, u.max);
  std::printf("  %s sys_ms    min %.3f  median %.3f  max %.3f\n", label, k.min, k.median, k.max);
  std::printf("  %s max_rss_kib %ld\n", label, rss);
  std::printf("  %s exit_status %d\n", label, status);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const bool paired = !options.b.empty();
  for (int i = 0; i < options.warmup; ++i) {
    run_once(options, options.a);
    if (paired) run_once(options, options.b);
  }
  std::vector<Sample> a, b;
  std::vector<double> ratio;
  for (int i = 0; i < options.runs; ++i) {
    a.push_back(run_once(options, options.a));
    if (paired) {
      b.push_back(run_once(options, options.b));
      ratio.push_back(a.back().wall_ms / b.back().wall_ms);
    }
  }
  std::printf("runs %d (after %d warm-up), stdin %s, stdout %s\n", options.runs, options.warmup,
              options.input.c_str(), options.output.c_str());
  print_command("A", options.a, a);
  if (paired) {
    print_command("B", options.b, b);
    const Spread r = spread(ratio);
    std::printf("  ratio A/B wall  min %.3f  median %.3f  max %.3f\n", r.min, r.median, r.max);
  }
  return 0;
}
