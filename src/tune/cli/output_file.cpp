#include "gamma_match/tune/cli/output_file.h"

#include <fcntl.h>
#include <gamma_match/console/fd_write.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int MAX_LINKS = 40;
// Names of new files tried before giving up: a clash is a one in 10^10
// chance unless something else is making these names.
constexpr int MAX_NAME_TRIES = 100;
// Of the target's name, this much goes into the new file's name, so that
// the longest name a folder takes still leaves room for the additions.
constexpr std::size_t NAME_PART = 200;

struct Resolved {
  std::string path;  // the path with its symbolic links followed to the end
  int error = 0;     // ELOOP for a chain of links too long, or 0
};

// Follows path while it is a symbolic link, to the file the link leads to,
// whether that file exists or not (a link to a file not yet made is where
// the file will be made).
Resolved follow_links(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < MAX_LINKS; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {current, 0};
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return {current, 0};
    target.resize(static_cast<std::size_t>(length));
    if (!target.starts_with('/')) {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = std::move(target);
  }
  return {current, ELOOP};
}

struct Identity {
  bool exists = false;
  bool regular = false;  // a regular file (not a device or a pipe)
  dev_t device = 0;
  ino_t inode = 0;
  std::string normal;  // for a file that does not exist
};

Identity identify(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return {true, S_ISREG(st.st_mode), st.st_dev, st.st_ino, {}};
  }
  namespace fs = std::filesystem;
  const Resolved resolved = follow_links(path);
  std::error_code error;
  fs::path full = fs::absolute(resolved.path, error);
  if (error) full = resolved.path;
  fs::path normal = fs::weakly_canonical(full, error);
  if (error) normal = full.lexically_normal();
  return {false, false, 0, 0, normal.string()};
}

bool same_file(const Identity& a, const Identity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.normal == b.normal;
}

// Two outputs may share a device or a pipe (/dev/null), which takes one
// after the other; they may not share a file that each would replace.
bool same_replaced_file(const Identity& a, const Identity& b) {
  return same_file(a, b) && (!a.exists || a.regular);
}

std::string shown(const NamedFile& file) {
  return file.option + " " + visible_bytes(file.path);
}

std::string failure(const std::string& path, int error) {
  return "cannot write " + visible_bytes(path) + ": " + std::strerror(error);
}

// Six letters or digits that differ from call to call and from process to
// process.
std::string random_part() {
  static std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::getpid()) << 32);
  state += 0x9e3779b97f4a7c15u;  // splitmix64
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  constexpr std::string_view LETTERS =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string part;
  for (int i = 0; i < 6; ++i) {
    part += LETTERS[z % LETTERS.size()];
    z /= LETTERS.size();
  }
  return part;
}

// A device or a pipe takes the contents as they come; there is nothing to
// replace.
std::string write_in_place(const std::string& path, std::string_view contents,
                           const FileCalls& calls) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failure(path, errno);
  const bool written = write_all(fd, contents, calls);
  const int write_error = errno;
  if (calls.close(fd) != 0 && written) return failure(path, errno);
  return written ? std::string() : failure(path, write_error);
}

// The target's folder as a prefix ending in '/', or empty for the current
// folder, and its name.
struct Place {
  std::string folder;
  std::string name;
};

Place place_of(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {{}, target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The signals that end a run unasked. While a new file exists, a handler
// removes it before the signal takes its course, so that an interrupted
// run leaves nothing beside the target (only SIGKILL, which no handler
// sees, may).
constexpr std::array<int, 4> ENDING_SIGNALS{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// What the handler reads: written before the handlers are in place and
// cleared before they go, so that it never sees a half-written name.
char new_file_name[4096 + 256];
volatile sig_atomic_t new_file_exists = 0;
std::array<struct sigaction, ENDING_SIGNALS.size()> earlier_actions;

void remove_new_file(int signal_number) {
  if (new_file_exists != 0) (void)::unlink(new_file_name);
  // The signal, blocked while this runs, reaches the earlier disposition
  // when this returns.
  for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
    if (ENDING_SIGNALS[i] == signal_number)
      (void)::sigaction(signal_number, &earlier_actions[i], nullptr);
  }
  (void)::raise(signal_number);
}

// The handlers for as long as a new file may exist. A signal that the run
// ignores (under nohup) stays ignored.
class NewFileGuard {
 public:
  NewFileGuard() {
    struct sigaction ours {};
    ours.sa_handler = remove_new_file;
    sigemptyset(&ours.sa_mask);
    for (const int signal_number : ENDING_SIGNALS) sigaddset(&ours.sa_mask, signal_number);
    for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
      installed_[i] = ::sigaction(ENDING_SIGNALS[i], nullptr, &earlier_actions[i]) == 0 &&
                      earlier_actions[i].sa_handler != SIG_IGN &&
                      ::sigaction(ENDING_SIGNALS[i], &ours, nullptr) == 0;
    }
  }
  ~NewFileGuard() {
    new_file_exists = 0;
    for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
      if (installed_[i]) (void)::sigaction(ENDING_SIGNALS[i], &earlier_actions[i], nullptr);
    }
  }
  NewFileGuard(const NewFileGuard&) = delete;
  NewFileGuard& operator=(const NewFileGuard&) = delete;

  // The file the handler removes; a name too long for the buffer is one
  // the system would have refused.
  void hold(const std::string& name) {
    if (name.size() >= sizeof new_file_name) return;
    std::memcpy(new_file_name, name.c_str(), name.size() + 1);
    new_file_exists = 1;
  }

 private:
  std::array<bool, ENDING_SIGNALS.size()> installed_{};
};

// Makes the new file beside the target; -1 with errno set when it cannot.
int create_beside(const Place& place, std::string& made, NewFileGuard& guard) {
  for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt) {
    made = place.folder + "." + place.name.substr(0, NAME_PART) + "." + random_part() + ".tmp";
    // 0666 less the umask, as for any new file.
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) guard.hold(made);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The folder's own entry for the renamed file reaches the disk too. The
// file is in place by now whatever this gives, so its outcome is not looked
// at.
void flush_folder(const Place& place) {
  const int fd =
      ::open(place.folder.empty() ? "." : place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  (void)::close(fd);
}

std::string replace_file(const std::string& path, const std::string& target, const Place& place,
                         const struct stat* old, std::string_view contents,
                         const FileCalls& calls) {
  NewFileGuard guard;
  std::string made;
  int fd = create_beside(place, made, guard);
  if (fd < 0) return failure(path, errno);
  const auto give_up = [&](int error) {
    if (fd >= 0) (void)calls.close(fd);
    (void)::unlink(made.c_str());
    return failure(path, error);
  };
  if (old != nullptr) {
    // The owner first: a change of owner may clear the set-user-ID bit,
    // which the mode then puts back. A file that would change hands (one of
    // another user's, or of a group this user is not in) is left as it was.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      const int error = errno;
      (void)calls.close(fd);
      (void)::unlink(made.c_str());
      return "cannot write " + visible_bytes(path) +
             ": its replacement could not keep its owner and group (" + std::strerror(error) +
             "); write it as its owner";
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) return give_up(errno);
  }
  if (!write_all(fd, contents, calls)) return give_up(errno);
  if (calls.fsync(fd) != 0) return give_up(errno);
  const int closing = fd;
  fd = -1;
  if (calls.close(closing) != 0) return give_up(errno);
  if (calls.rename(made.c_str(), target.c_str()) != 0) return give_up(errno);
  flush_folder(place);
  return {};
}

// Standard output's or standard error's file, when it is a regular file
// that an output replacing it would take from under the report or the
// messages.
struct StandardFile {
  const char* name;
  Identity identity;
};

std::vector<StandardFile> standard_files() {
  std::vector<StandardFile> files;
  for (const auto& [fd, name] :
       {std::pair{STDOUT_FILENO, "standard output"}, std::pair{STDERR_FILENO, "standard error"}}) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      files.push_back({name, {true, true, st.st_dev, st.st_ino, {}}});
    }
  }
  return files;
}

}  // namespace

std::string find_file_clash(const std::vector<NamedFile>& outputs,
                            const std::vector<NamedFile>& inputs) {
  std::vector<Identity> inputs_seen;
  for (const NamedFile& input : inputs) inputs_seen.push_back(identify(input.path));
  const std::vector<StandardFile> standard = standard_files();
  std::vector<Identity> outputs_seen;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& output = outputs[i];
    outputs_seen.push_back(identify(output.path));
    if (output.path.empty()) continue;
    for (const StandardFile& file : standard) {
      if (same_replaced_file(outputs_seen[i], file.identity)) {
        return shown(output) + " is the file " + file.name +
               " goes to: name another file for the output";
      }
    }
    // A file this user may not write is not replaced, though its folder
    // would let a new file take its place: as a shell's redirection, the
    // write is refused.
    if (outputs_seen[i].exists && outputs_seen[i].regular &&
        ::access(output.path.c_str(), W_OK) != 0 && errno == EACCES) {
      return shown(output) + " is a file you may not write: name another file for the output";
    }
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      if (!inputs[j].path.empty() && same_file(outputs_seen[i], inputs_seen[j])) {
        return shown(output) + " would replace the input " + shown(inputs[j]) +
               ": name another file for the output";
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].path.empty() && same_replaced_file(outputs_seen[i], outputs_seen[j])) {
        return shown(output) + " is the same file as " + shown(outputs[j]) +
               ": give each output a file of its own";
      }
    }
  }
  return {};
}

bool write_all(int fd, std::string_view text, const FileCalls& calls) {
  const console::Transfer done = console::write_all(fd, text, calls.write);
  if (done.system_error == 0) return true;
  errno = done.system_error;
  return false;
}

void ignore_file_size_signal() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  (void)::sigaction(SIGXFSZ, &ignored, nullptr);
}

FileCalls system_file_calls() {
  return {::write, ::fsync, ::close, ::rename};
}

std::string write_output_file(const std::string& path, std::string_view contents,
                              const FileCalls& calls) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(path, EISDIR);
    if (!S_ISREG(st.st_mode)) return write_in_place(path, contents, calls);
    if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) return failure(path, EACCES);
    // The file itself, wherever links lead, is replaced; the links stay.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return failure(path, errno);
    const std::string target(real);
    std::free(real);
    return replace_file(path, target, place_of(target), &st, contents, calls);
  }
  if (errno != ENOENT) return failure(path, errno);
  // A new file, or one that a link names before it is made.
  const Resolved resolved = follow_links(path);
  if (resolved.error != 0) return failure(path, resolved.error);
  const Place place = place_of(resolved.path);
  if (place.name.empty() || place.name == "." || place.name == "..") return failure(path, EISDIR);
  return replace_file(path, resolved.path, place, nullptr, contents, calls);
}

}  // namespace gamma_match::tune
