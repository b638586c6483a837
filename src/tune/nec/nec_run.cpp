#include "gamma_match/tune/nec/nec_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gamma_match/tune/text/text_fields.h"

extern char** environ;

namespace gamma_match::tune::nec {

namespace {

namespace fs = std::filesystem;

bool executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string missing_message(const std::string& program) {
  return program +
         " was not found: install nec2c (Debian: apt install nec2c) or name the program with "
         "--nec2c PROGRAM";
}

// A folder of this run's own, readable by nobody else, removed with all
// that nec2c left in it when the run ends however it ends.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/gamma_tune-nec-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Ended { Exited, Killed, TimedOut };

struct ChildEnd {
  Ended how = Ended::Exited;
  int status = 0;
};

// Waits for the child until the deadline, through a descriptor that becomes
// readable when it exits, so the wait ends the moment it does.
ChildEnd wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ChildEnd end;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The whole process group: a wrapper script's children go too.
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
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
  if (WIFEXITED(status)) {
    end.status = WEXITSTATUS(status);
  } else {
    end.how = Ended::Killed;
    end.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return end;
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line;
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
    return nec_error(NecErrorKind::ProgramMissing, missing_message(name));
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

NecOutcome<std::string> run_program(const NecProgram& program, const std::string& deck) {
  const NecOutcome<std::string> found = find_program(program);
  if (!found.ok()) return found.error();
  PrivateFolder folder;
  if (!folder.made()) {
    return nec_error(NecErrorKind::ProgramFailed, std::string("no temporary folder for nec2c: ") +
                                                      std::strerror(errno) +
                                                      "; set TMPDIR to a writable folder");
  }
  const std::string input = folder.file("antenna.nec");
  const std::string output = folder.file("antenna.out");
  const std::string messages = folder.file("messages");
  {
    std::ofstream out(input, std::ios::binary);
    out << deck;
    if (!out.flush()) {
      return nec_error(NecErrorKind::ProgramFailed,
                       "the deck could not be written to the temporary folder; check TMPDIR");
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // nec2c keeps file names in short buffers: it is run inside the folder
  // and given the bare names.
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  const std::string input_option = "-iantenna.nec";
  const std::string output_option = "-oantenna.out";
  std::string path = found.value();
  char* argv[] = {path.data(), const_cast<char*>(input_option.c_str()),
                  const_cast<char*>(output_option.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    return nec_error(NecErrorKind::ProgramMissing,
                     path + " could not be started: " + std::strerror(spawned) +
                         "; install nec2c or name a working program with --nec2c PROGRAM");
  }
  const ChildEnd end = wait_for(pid, program.time_limit);
  if (end.how == Ended::TimedOut) {
    return nec_error(NecErrorKind::TimedOut,
                     "nec2c ran longer than " + shortest(program.time_limit.count() / 1000.0) +
                         " s and was stopped; use coarser segments or a smaller deck, or allow "
                         "more time with --nec-time-limit SECONDS");
  }
  if (end.how == Ended::Killed) {
    return nec_error(NecErrorKind::ProgramFailed,
                     "nec2c was ended by signal " + std::to_string(end.status) + " (" +
                         strsignal(end.status) + "); run it on the deck by hand to see why");
  }
  const std::string text = read_whole(output);
  if (end.status != 0 && (text.empty() || parse_nec_output(text).ok())) {
    const std::string said = first_line(read_whole(messages));
    return nec_error(NecErrorKind::ProgramFailed, "nec2c failed with exit status " +
                                                      std::to_string(end.status) +
                                                      (said.empty() ? std::string() : ": " + said) +
                                                      "; run it on the deck by hand to see why");
  }
  return text;
}

NecRunner process_runner(const NecProgram& program) {
  NecRunner runner;
  runner.run = [program](const std::string& deck) { return run_program(program, deck); };
  runner.jobs = program.jobs != 0 ? program.jobs : std::thread::hardware_concurrency();
  if (runner.jobs == 0) runner.jobs = 1;
  return runner;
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
