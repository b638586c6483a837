#include "gamma_match/tune/nec/nec_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "gamma_match/tune/nec/nec_limits.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

extern char** environ;

namespace gamma_match::tune::nec {

namespace {

namespace fs = std::filesystem;

bool executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string missing_message(const std::string& program) {
  return visible_bytes(program) +
         " was not found: install nec2c (Debian: apt install nec2c) or name the program with "
         "--nec2c PROGRAM";
}

// Why a path named with --nec2c does not run: it is missing, or it is
// there but is no program this user may run.
std::string unfit_program_message(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return missing_message(path);
  const std::string shown = visible_bytes(path);
  if (S_ISDIR(st.st_mode))
    return shown + " is a folder, not a program: name nec2c itself with --nec2c PROGRAM";
  if (!S_ISREG(st.st_mode))
    return shown + " is not a program file: name nec2c with --nec2c PROGRAM";
  return shown + " is not executable: make it so (chmod +x) or name nec2c with --nec2c PROGRAM";
}

// The signals that end a run unasked: the terminal's interrupt and quit
// keys, its hang-up, and a plain kill.
constexpr std::array<int, 4> ENDING_SIGNALS{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The job-control stops: the terminal's suspend key (Ctrl-Z), and a
// background job's read or write of the terminal. The runs, in process
// groups of their own that the terminal does not signal, stop and go on
// with the program.
constexpr std::array<int, 3> STOP_SIGNALS{SIGTSTP, SIGTTIN, SIGTTOU};

// How long the end of the work waits for its ended process groups to
// empty: SIGKILL takes effect at once, so this is never reached but by a
// process the kernel cannot end (one stuck in a device).
constexpr std::chrono::seconds STRAY_WAIT{5};

struct ChildProcess {
  pid_t pid;
  pid_t group;
};

// The processes whose parent is `parent`, read from /proc: "PID (NAME) S
// PPID PGRP ...", the name in parentheses that may hold any byte.
std::vector<ChildProcess> children_of(pid_t parent) {
  std::vector<ChildProcess> children;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fd = ::open(("/proc/" + name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0) continue;
    const std::string_view stat(buffer, static_cast<std::size_t>(got));
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) continue;
    const std::string rest(stat.substr(close + 1));
    char state = 0;
    long ppid = 0;
    long group = 0;
    if (std::sscanf(rest.c_str(), " %c %ld %ld", &state, &ppid, &group) != 3) continue;
    if (ppid == parent) {
      children.push_back({static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(group)});
    }
  }
  return children;
}

// What is alive of the NEC-2 work: each running program's process group
// and each private folder. A watcher thread takes the ending signals while
// the work goes on; when one comes, it ends every group, removes every
// folder and then ends the program by that same signal. Every change here
// is made under the mutex, so that no program starts and no folder is made
// once the watcher has begun to end them.
class LiveWork {
 public:
  static LiveWork& get() {
    static LiveWork work;
    return work;
  }

  // Makes a folder from the mkdtemp pattern and gives its path, or an empty
  // path with the error number (ECANCELED once the work is being ended).
  std::string make_folder(std::string pattern, int& error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (ending_) {
      error = ECANCELED;
      return {};
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = errno;
      return {};
    }
    folders_.push_back(pattern);
    return pattern;
  }
  void remove_folder(const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase(folders_, path);
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  // Starts the program through spawn (which gives 0 and the pid, or an
  // error number) unless the work is being ended (ECANCELED).
  template <typename Spawn>
  int start(pid_t& pid, Spawn spawn) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (ending_) return ECANCELED;
    const int spawned = spawn(pid);
    if (spawned == 0) groups_.push_back(pid);
    return spawned;
  }

  // Ends the group of a program that has exited or is to be stopped (its
  // background children go with it), then collects the program's status.
  // The program is collected only after its group is ended, so that the
  // group's number cannot yet belong to anything else.
  int end_group(pid_t pid) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::erase(groups_, pid);
    ended_.push_back(pid);
    return status;
  }

  // Ends every process that left a run's process group (by setsid, or a
  // daemon's double fork) and so outlived its group's end: each comes to
  // this process, the subreaper of its runs, once its parent has ended.
  // Called when no run is live; waits (boundedly) until the ended groups
  // are empty, so that none of their members has a child still to come.
  void end_strays() {
    const std::lock_guard<std::mutex> lock(mutex_);
    end_strays_locked();
  }

  // Time the work spent stopped by job control, which no run's time limit
  // counts.
  std::chrono::milliseconds stopped_time() const { return stopped_.load(); }

  // Called by the watcher for a job stop (SIGTSTP, SIGTTIN, SIGTTOU): every
  // live group stops with the program and continues with it. Held under
  // the mutex throughout, so that no run starts unstopped meanwhile.
  void stop_all(int signal_number) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const pid_t group : groups_) ::kill(-group, SIGSTOP);
    const auto since = std::chrono::steady_clock::now();
    struct sigaction by_default {};
    struct sigaction earlier {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ::sigaction(signal_number, &by_default, &earlier);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    // The program stops here, as the signal's own action stops it (not at
    // all in an orphaned process group, which nothing could continue),
    // and goes on when continued.
    ::raise(signal_number);
    ::pthread_sigmask(SIG_BLOCK, &just, nullptr);
    ::sigaction(signal_number, &earlier, nullptr);
    for (const pid_t group : groups_) ::kill(-group, SIGCONT);
    stopped_ = stopped_.load() + std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - since);
  }

  // Called by the watcher for an ending signal; never returns.
  [[noreturn]] void end_all(int signal_number) {
    mutex_.lock();  // held to the end: nothing starts any more
    ending_ = true;
    for (const pid_t group : groups_) ::kill(-group, SIGKILL);
    // The programs themselves are gone before their folders are removed,
    // so that none writes a file into a folder being removed.
    for (const pid_t group : groups_) {
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOWAIT) < 0 &&
             errno == EINTR) {
      }
    }
    // Their programs are collected with whatever left their groups; no run
    // collects its own any more.
    ended_.insert(ended_.end(), groups_.begin(), groups_.end());
    groups_.clear();
    end_strays_locked();
    for (const std::string& folder : folders_) {
      std::error_code ignored;
      for (int attempt = 0; attempt < 100 && fs::exists(folder, ignored); ++attempt) {
        fs::remove_all(folder, ignored);
      }
    }
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    sigemptyset(&original.sa_mask);
    ::sigaction(signal_number, &original, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);  // only if the signal did not end the program
  }

 private:
  LiveWork() = default;

  void end_strays_locked() {
    const pid_t own_group = ::getpgrp();
    const auto deadline = std::chrono::steady_clock::now() + STRAY_WAIT;
    for (;;) {
      bool found = false;
      // A process with no child at all (the usual end: every run collected,
      // nothing left its group) need not read every process in /proc.
      siginfo_t any{};
      const bool childless =
          ::waitid(P_ALL, 0, &any, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
      for (const ChildProcess& child :
           childless ? std::vector<ChildProcess>{} : children_of(::getpid())) {
        if (child.group == own_group ||
            std::find(groups_.begin(), groups_.end(), child.group) != groups_.end()) {
          continue;
        }
        if (child.group == child.pid) ::kill(-child.pid, SIGKILL);
        ::kill(child.pid, SIGKILL);
        while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        found = true;
      }
      if (found) continue;
      std::erase_if(ended_, [](pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; });
      if (ended_.empty() || std::chrono::steady_clock::now() > deadline) break;
      ::usleep(1000);
    }
    ended_.clear();
  }

  std::mutex mutex_;
  bool ending_ = false;
  std::atomic<std::chrono::milliseconds> stopped_{std::chrono::milliseconds(0)};
  std::vector<pid_t> ended_;  // groups ended, whose members may still be ending
  std::vector<pid_t> groups_;
  std::vector<std::string> folders_;
};

// While one exists, the ending signals are blocked in the thread that made
// it and in the threads it starts, and a watcher thread waits for them.
// A signal the program ignores (under nohup) stays ignored. Scopes nest:
// the outermost one starts the watcher and stops it.
class SignalWatch {
 public:
  SignalWatch() {
    const std::lock_guard<std::mutex> lock(mutex());
    if (depth()++ > 0) return;
    outermost_ = true;
    sigemptyset(&watched_);
    for (const auto& signals :
         {std::span<const int>(ENDING_SIGNALS), std::span<const int>(STOP_SIGNALS)}) {
      for (const int signal_number : signals) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
          sigaddset(&watched_, signal_number);
        }
      }
    }
    // Whatever leaves a run's process group comes to this process when its
    // parent ends, to be ended with the work.
    if (::prctl(PR_GET_CHILD_SUBREAPER, &earlier_subreaper_) != 0) earlier_subreaper_ = 0;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t blocked = watched_;
    sigaddset(&blocked, wake_signal());
    ::pthread_sigmask(SIG_BLOCK, &blocked, &earlier_mask_);
    try {
      watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
      // No thread to spare: the work runs unwatched, as it did before.
    }
  }
  ~SignalWatch() {
    const std::lock_guard<std::mutex> lock(mutex());
    --depth();
    if (!outermost_) return;
    if (watcher_.joinable()) {
      stopping_ = true;
      ::pthread_kill(watcher_.native_handle(), wake_signal());
      watcher_.join();
    }
    LiveWork::get().end_strays();
    ::prctl(PR_SET_CHILD_SUBREAPER, earlier_subreaper_);
    ::pthread_sigmask(SIG_SETMASK, &earlier_mask_, nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  // Wakes the watcher when the work is done; never left pending outside a
  // watch, as the watcher takes it before it ends.
  static int wake_signal() { return SIGRTMIN; }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static int& depth() {
    static int d = 0;
    return d;
  }

  void watch() {
    sigset_t waited = watched_;
    sigaddset(&waited, wake_signal());
    for (;;) {
      int signal_number = 0;
      if (::sigwait(&waited, &signal_number) != 0) continue;
      if (signal_number == wake_signal()) {
        if (stopping_) return;
        continue;
      }
      if (std::find(STOP_SIGNALS.begin(), STOP_SIGNALS.end(), signal_number) !=
          STOP_SIGNALS.end()) {
        LiveWork::get().stop_all(signal_number);
        continue;
      }
      LiveWork::get().end_all(signal_number);
    }
  }

  int earlier_subreaper_ = 0;
  bool outermost_ = false;
  std::atomic<bool> stopping_{false};
  sigset_t watched_{};
  sigset_t earlier_mask_{};
  std::thread watcher_;
};

// A folder of this run's own, readable by nobody else, removed with all
// that nec2c left in it when the run ends however it ends: by the run's
// end, or by an ending signal.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& root) {
    path_ = LiveWork::get().make_folder(root + "/gamma_tune-nec-XXXXXX", error_);
  }
  ~PrivateFolder() {
    if (!path_.empty()) LiveWork::get().remove_folder(path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool made() const { return !path_.empty(); }
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  int error_ = 0;
};

// At most `most` bytes of the file, and whether it holds more.
struct Bounded {
  std::string text;
  bool over = false;
};

Bounded read_bounded(const std::string& path, std::size_t most) {
  Bounded read;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t room = most - read.text.size();
    if (static_cast<std::size_t>(got) > room) {
      read.text.append(buffer, room);
      read.over = true;
      break;
    }
    read.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
}

// Writes the deck as the file at path; 0, or the error number of the
// failed step (a full disk: ENOSPC).
int write_deck(const std::string& path, std::string_view deck) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  while (!deck.empty()) {
    const ssize_t put = ::write(fd, deck.data(), deck.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      ::close(fd);
      return error;
    }
    deck.remove_prefix(static_cast<std::size_t>(put));
  }
  return ::close(fd) == 0 ? 0 : errno;
}

enum class Ended { Exited, Killed, TimedOut };

struct ChildEnd {
  Ended how = Ended::Exited;
  int status = 0;
};

// Waits for the child until the deadline, through a descriptor that becomes
// readable when it exits, so the wait ends the moment it does. Either way
// its whole process group is ended before it is collected: a wrapper
// script's children, and anything the program left running in the
// background, go with it.
ChildEnd wait_for(pid_t pid, std::chrono::milliseconds limit) {
  // Time stopped by job control does not count against the limit.
  const auto stopped_before = LiveWork::get().stopped_time();
  const auto started = std::chrono::steady_clock::now();
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ChildEnd end;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT: the exited program stays to be collected, and its group's
    // number stays its own, until the group is ended.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      break;
    }
    const auto deadline = started + limit + (LiveWork::get().stopped_time() - stopped_before);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      (void)LiveWork::get().end_group(pid);
      end.how = Ended::TimedOut;
      if (pidfd >= 0) ::close(pidfd);
      return end;
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      ::usleep(2000);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  const int status = LiveWork::get().end_group(pid);
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else {
    end.how = Ended::Killed;
    end.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

// What the child needs between fork and exec, made ready before the fork:
// after it, the child calls only what is safe in a copy of a threaded
// process (system calls, no allocation).
struct ChildSetup {
  const char* folder;    // the private folder, where it runs
  const char* messages;  // its standard output and error
  const char* program;
  char* const* argv;
};

// The child's side: its own process group; no signal blocked and the
// default action of those this tool ignores for itself; standard input
// from /dev/null; no file larger than the output's bound (a lower limit of
// the user's stays); then the program. An error number goes back through
// the pipe when a step fails.
[[noreturn]] void become_program(const ChildSetup& setup, const rlimit& size_limit, int report) {
  ::setpgid(0, 0);
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ::sigaction(signal_number, &by_default, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  // nec2c keeps file names in short buffers: it is run inside the folder
  // and given the bare names.
  if (::chdir(setup.folder) != 0) error = errno;
  const int in = error != 0 ? -1 : ::open("/dev/null", O_RDONLY);
  if (error == 0 && in < 0) error = errno;
  const int out =
      error != 0 ? -1 : ::open(setup.messages, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0600);
  if (error == 0 && out < 0) error = errno;
  if (error == 0 && (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)) error = errno;
  if (error == 0 && ::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) error = errno;
  if (error == 0) {
    if (in > 2) ::close(in);
    if (out > 2) ::close(out);
    ::execve(setup.program, setup.argv, environ);
    error = errno;
  }
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The bound on every file the program writes: one byte past what is read,
// so that an output cut at the bound shows as one too large.
rlimit output_size_limit() {
  rlimit limit{};
  const rlim_t bound = static_cast<rlim_t>(MAX_OUTPUT_BYTES) + 1;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) limit = {RLIM_INFINITY, RLIM_INFINITY};
  limit.rlim_cur = std::min(limit.rlim_cur == RLIM_INFINITY ? bound : limit.rlim_cur, bound);
  limit.rlim_max = std::min(limit.rlim_max == RLIM_INFINITY ? bound : limit.rlim_max, bound);
  limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
  return limit;
}

// Starts the program: 0 and its pid, or the error number of the step that
// failed (the child collected).
int start_child(const ChildSetup& setup, pid_t& pid) {
  const rlimit size_limit = output_size_limit();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (pid == 0) become_program(setup, size_limit, report[1]);
  ::close(report[1]);
  // Its own group from here on, whichever of the two gets there first.
  (void)::setpgid(pid, pid);
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got <= 0) return 0;  // the pipe closed at the exec: the program runs
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
  return error != 0 ? error : EIO;
}

// The first line of the program's messages, as a message quotes it.
std::string first_line(const std::string& text) {
  return quoted_excerpt(std::string_view(text).substr(0, text.find('\n')), MAX_QUOTED_BYTES);
}

}  // namespace

NecOutcome<std::string> find_program(const NecProgram& program) {
  const std::string& name = program.program;
  if (name.empty()) return nec_error(NecErrorKind::ProgramMissing, missing_message("nec2c"));
  // nec2c runs inside its private folder: a relative path is made whole
  // here, where it means what the user meant.
  const auto whole = [](const std::string& path) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(path, ignored);
    return absolute.empty() ? path : absolute.string();
  };
  if (name.find('/') != std::string::npos) {
    if (executable_file(name)) return whole(name);
    return nec_error(NecErrorKind::ProgramMissing, unfit_program_message(name));
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the current folder.
    std::string candidate = end > start ? dirs.substr(start, end - start) : ".";
    candidate += '/';
    candidate += name;
    if (executable_file(candidate)) return whole(candidate);
    start = end + 1;
  }
  return nec_error(NecErrorKind::ProgramMissing, missing_message(name));
}

NecOutcome<std::string> temporary_root() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string given = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // nec2c runs inside its folder, so a relative TMPDIR would name another
  // place there: the folder is made by its whole path.
  std::error_code ignored;
  fs::path whole = fs::absolute(given, ignored).lexically_normal();
  if (whole.empty()) whole = given;
  std::string root = whole.string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const auto refused = [&](const std::string& why) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "the temporary folder " + visible_bytes(root) +
                         (tmp != nullptr && *tmp != '\0' ? " (TMPDIR " + visible_bytes(given) + ")"
                                                         : std::string()) +
                         " " + why + "; set TMPDIR to a writable folder");
  };
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0)
    return refused(std::string("cannot be used: ") + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refused("is not a folder");
  if (::access(root.c_str(), W_OK | X_OK) != 0) {
    return refused(std::string("cannot be used: ") + std::strerror(errno));
  }
  return root;
}

NecOutcome<std::string> run_program(const NecProgram& program, const std::string& deck) {
  const NecOutcome<std::string> found = find_program(program);
  if (!found.ok()) return found.error();
  if (auto error = segment_limit_fault({deck})) return *error;
  const NecOutcome<std::string> root = temporary_root();
  if (!root.ok()) return root.error();
  const SignalWatch watch;
  PrivateFolder folder(root.value());
  if (!folder.made()) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "no temporary folder for nec2c in " + visible_bytes(root.value()) + ": " +
                         std::strerror(folder.error()) + "; set TMPDIR to a writable folder");
  }
  const std::string input = folder.file("antenna.nec");
  const std::string output = folder.file("antenna.out");
  const std::string messages = folder.file("messages");
  if (const int error = write_deck(input, deck); error != 0) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "cannot write NEC-2's deck in the temporary folder " +
                         visible_bytes(folder.path().substr(0, folder.path().rfind('/'))) + ": " +
                         std::strerror(error) +
                         "; make room there or set TMPDIR to another folder");
  }

  const std::string input_option = "-iantenna.nec";
  const std::string output_option = "-oantenna.out";
  std::string path = found.value();
  char* argv[] = {path.data(), const_cast<char*>(input_option.c_str()),
                  const_cast<char*>(output_option.c_str()), nullptr};
  const ChildSetup setup{folder.path().c_str(), messages.c_str(), path.c_str(), argv};
  pid_t pid = -1;
  const int spawned =
      LiveWork::get().start(pid, [&](pid_t& started) { return start_child(setup, started); });
  if (spawned != 0) {
    return nec_error(NecErrorKind::ProgramMissing,
                     visible_bytes(path) + " could not be started: " + std::strerror(spawned) +
                         "; install nec2c or name a working program with --nec2c PROGRAM");
  }
  const ChildEnd end = wait_for(pid, program.time_limit);
  if (end.how == Ended::TimedOut) {
    return nec_error(NecErrorKind::TimedOut,
                     "nec2c ran longer than " + shortest(program.time_limit.count() / 1000.0) +
                         " s and was stopped; use coarser segments or a smaller deck, or allow "
                         "more time with --nec-time-limit SECONDS");
  }
  // Every file the program writes stops at the bound (a write past it
  // fails, or ends the writer by SIGXFSZ): an output or messages that
  // reached it are more than NEC-2 writes.
  const Bounded text = read_bounded(output, MAX_OUTPUT_BYTES);
  struct stat said_size {};
  const bool flooded = text.over || (end.how == Ended::Killed && end.status == SIGXFSZ) ||
                       (::stat(messages.c_str(), &said_size) == 0 &&
                        static_cast<std::uintmax_t>(said_size.st_size) > MAX_OUTPUT_BYTES);
  if (flooded) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "nec2c's output is larger than " + std::to_string(MAX_OUTPUT_BYTES >> 20) +
                         " MiB, more than gamma_tune reads: NEC-2 gives far less for any deck "
                         "written here; check the program named with --nec2c");
  }
  if (end.how == Ended::Killed) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "nec2c was ended by signal " + std::to_string(end.status) + " (" +
                         strsignal(end.status) + "); run it on the deck by hand to see why");
  }
  if (end.status != 0 && (text.text.empty() || parse_nec_output(text.text).ok())) {
    const std::string said = first_line(read_bounded(messages, MAX_OUTPUT_LINE_BYTES).text);
    return nec_error(NecErrorKind::ProgramFailed, "nec2c failed with exit status " +
                                                      std::to_string(end.status) +
                                                      (said.empty() ? std::string() : ": " + said) +
                                                      "; run it on the deck by hand to see why");
  }
  // A program that answers other frequencies than the deck's is no NEC-2:
  // its figures would pass for the deck's.
  if (const NecOutcome<std::vector<NecPoint>> points = parse_nec_output(text.text); points.ok()) {
    if (auto error = frequency_fault(deck, points.value())) return *error;
    if (auto error = impedance_fault(points.value())) return *error;
  }
  return text.text;
}

NecRunner process_runner(const NecProgram& program) {
  NecRunner runner;
  runner.run = [program](const std::string& deck) { return run_program(program, deck); };
  runner.jobs = program.jobs != 0 ? program.jobs : std::thread::hardware_concurrency();
  if (runner.jobs == 0) runner.jobs = 1;
  // Before the workers start, so that they block the signals too.
  runner.hold = [] { return std::shared_ptr<void>(std::make_shared<SignalWatch>()); };
  return with_store(runner);
}

NecOutcome<std::vector<NecPoint>> run_deck(const NecProgram& program, const std::string& deck) {
  return run_deck(process_runner(program), deck);
}

std::vector<NecOutcome<std::vector<NecPoint>>> run_decks(const NecProgram& program,
                                                         const std::vector<std::string>& decks,
                                                         const std::function<void()>& on_done) {
  return run_decks(process_runner(program), decks, on_done);
}

}  // namespace gamma_match::tune::nec
