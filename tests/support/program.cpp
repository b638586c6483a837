#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace gamma_match::testing {

namespace {

using Clock = std::chrono::steady_clock;

void ignore_sigpipe() {
  static const bool done = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

[[noreturn]] void exec_program(const RunOptions& options) {
  for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
  ::signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(options.program.c_str(), argv.data());
  ::_exit(127);
}

// Feeds input (when input_fd >= 0) and drains the output pipes until both
// are closed or the deadline passes.
void pump(int input_fd, std::string_view input, int out_fd, int err_fd, ProgramResult& result,
          Clock::time_point deadline) {
  std::size_t sent = 0;
  if (input_fd >= 0) ::fcntl(input_fd, F_SETFL, O_NONBLOCK);
  if (input_fd >= 0 && input.empty()) {
    ::close(input_fd);
    input_fd = -1;
  }
  char buffer[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fds[3];
    int n = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_fd >= 0) fds[out_index = n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[err_index = n++] = {err_fd, POLLIN, 0};
    if (input_fd >= 0) fds[in_index = n++] = {input_fd, POLLOUT, 0};
    if (::poll(fds, n, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int index, int& fd, std::string& into) {
      if (index < 0 || fds[index].revents == 0) return;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    };
    drain(out_index, out_fd, result.out);
    drain(err_index, err_fd, result.err);
    if (in_index >= 0 && fds[in_index].revents != 0) {
      const ssize_t put = ::write(input_fd, input.data() + sent, input.size() - sent);
      if (put > 0) sent += static_cast<std::size_t>(put);
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) {
        ::close(input_fd);
        input_fd = -1;
      }
    }
  }
  for (int fd : {input_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
}

// Forks and execs the program with the given standard descriptors (the
// child's copies; the caller closes its own).
int launch(int stdin_fd, int stdout_fd, int stderr_fd, const RunOptions& options) {
  ignore_sigpipe();
  const int pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(stdin_fd, STDIN_FILENO);
    ::dup2(stdout_fd, STDOUT_FILENO);
    ::dup2(options.stderr_to_stdout ? STDOUT_FILENO : stderr_fd, STDERR_FILENO);
    exec_program(options);
  }
  return pid;
}

ProgramResult spawn(int stdin_fd, int pipe_input_fd, std::string_view input,
                    const char* stdout_path, const RunOptions& options) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (stdout_path == nullptr && ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int stdout_fd = out_pipe[1];
  if (stdout_path != nullptr) {
    stdout_fd = ::open(stdout_path, O_WRONLY | O_CLOEXEC);
    if (stdout_fd < 0) throw std::runtime_error("open standard output");
  }
  const auto deadline = Clock::now() + WHOLE_RUN_WAIT;
  const int pid = launch(stdin_fd, stdout_fd, err_pipe[1], options);
  for (const int fd : {stdin_fd, stdout_fd, err_pipe[1]}) ::close(fd);
  ProgramResult result;
  pump(pipe_input_fd, input, out_pipe[0], err_pipe[0], result, deadline);
  collect_end(pid, result, deadline);
  return result;
}

}  // namespace

ProgramResult run_program(std::string_view input, InputMode mode, const RunOptions& options) {
  if (mode == InputMode::File) {
    char path[] = "/tmp/gamma_match_input_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::unlink(path);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t put = ::write(fd, input.data() + done, input.size() - done);
      if (put <= 0) throw std::runtime_error("write");
      done += static_cast<std::size_t>(put);
    }
    ::lseek(fd, 0, SEEK_SET);
    return spawn(fd, -1, {}, nullptr, options);
  }
  int in_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  return spawn(in_pipe[0], in_pipe[1], input, nullptr, options);
}

ProgramResult run_program_with_fds(int stdin_fd, const char* stdout_path,
                                   const RunOptions& options) {
  return spawn(stdin_fd, -1, {}, stdout_path, options);
}

LiveProgram start_program(int stdin_fd, int stdout_fd, int out_read_fd, const RunOptions& options) {
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const int pid = launch(stdin_fd, stdout_fd, err_pipe[1], options);
  for (const int fd : {stdin_fd, stdout_fd, err_pipe[1]}) ::close(fd);
  return {pid, out_read_fd, err_pipe[0]};
}

ProgramResult finish_program(LiveProgram& program, ProgramResult result) {
  const auto deadline = Clock::now() + GENEROUS_WAIT;
  if (program.out_fd >= 0) read_until(program.out_fd, result.out, deadline);
  read_until(program.err_fd, result.err, deadline);
  for (const int fd : {program.out_fd, program.err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  program.out_fd = program.err_fd = -1;
  collect_end(program.pid, result, deadline);
  program.pid = -1;
  return result;
}

PtySession::PtySession(const RunOptions& options) {
  ignore_sigpipe();
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  termios settings{};
  ::cfmakeraw(&settings);
  // Line editing as on a console (the program gets whole lines), no echo of
  // the typed answers and no output processing, so the bytes the program
  // writes arrive unchanged; the control keys raise their signals.
  settings.c_lflag |= ICANON | ISIG;
  settings.c_iflag |= ICRNL;
  settings.c_cc[VINTR] = 3;
  settings.c_cc[VQUIT] = 28;
  settings.c_cc[VEOF] = 4;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  winsize size{24, 80, 0, 0};
  pid_ = ::forkpty(&master_, nullptr, &settings, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty");
  if (pid_ == 0) {
    if (options.stdout_fd >= 0) ::dup2(options.stdout_fd, STDOUT_FILENO);
    ::dup2(options.stderr_to_stdout ? STDOUT_FILENO : err_pipe[1], STDERR_FILENO);
    exec_program(options);
  }
  ::close(err_pipe[1]);
  err_fd_ = err_pipe[0];
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

bool PtySession::read_some(std::chrono::milliseconds limit) {
  pollfd fds[2];
  int n = 0;
  int master_index = -1, err_index = -1;
  if (master_ >= 0) fds[master_index = n++] = {master_, POLLIN, 0};
  if (err_fd_ >= 0) fds[err_index = n++] = {err_fd_, POLLIN, 0};
  if (n == 0 || ::poll(fds, n, static_cast<int>(limit.count())) <= 0) return false;
  char buffer[4096];
  bool got_any = false;
  if (master_index >= 0 && fds[master_index].revents != 0) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;  // the terminal has no more writers: the program ended
    out_.append(buffer, static_cast<std::size_t>(got));
    got_any = true;
  }
  if (err_index >= 0 && fds[err_index].revents != 0) {
    const ssize_t got = ::read(err_fd_, buffer, sizeof buffer);
    if (got > 0) {
      err_.append(buffer, static_cast<std::size_t>(got));
    } else {
      ::close(err_fd_);
      err_fd_ = -1;
    }
    got_any = true;
  }
  return got_any;
}

bool PtySession::wait_for_tail(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!std::string_view(out_).ends_with(text)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !read_some(left)) return false;
  }
  return true;
}

void PtySession::type_line(std::string_view line) {
  std::string bytes(line);
  bytes.push_back('\n');
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to terminal");
  }
}

void PtySession::send_signal(int signal) {
  ::kill(pid_, signal);
}

void PtySession::hang_up() {
  ::close(master_);
  master_ = -1;
}

ProgramResult PtySession::finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !read_some(left)) break;
  }
  if (err_fd_ >= 0) read_until(err_fd_, err_, deadline);
  ProgramResult result;
  collect_end(pid_, result, deadline);
  pid_ = -1;
  result.out = out_;
  result.err = err_;
  return result;
}

bool wait_until_blocked(int pid, std::initializer_list<int> signals,
                        std::chrono::milliseconds limit) {
  // The mask has no descriptor to wait on: it is read again and again, the
  // processor given up between reads, until it shows the signals.
  const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
      if (!line.starts_with("SigBlk:")) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      bool all = true;
      for (const int signal : signals) all = all && (blocked >> (signal - 1) & 1u) != 0;
      if (all) return true;
    }
    siginfo_t ended{};
    if (!status.is_open() ||
        ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      return false;
    }
    ::sched_yield();
  }
  return false;
}

void read_until(int fd, std::string& into, Clock::time_point deadline, std::string_view tail) {
  char buffer[4096];
  while (tail.empty() || !std::string_view(into).ends_with(tail)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd poll_fd{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left)) <= 0) return;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
  }
}

bool collect_end(int pid, ProgramResult& result, Clock::time_point deadline) {
  // The child's process descriptor becomes readable when it has ended
  // (called directly: this C library's header lacks C++ linkage for it).
  // Without one there would be no bounded wait for the end.
  const int process_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process_fd < 0) throw std::runtime_error("pidfd_open");
  pollfd ended{process_fd, POLLIN, 0};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const int ready = ::poll(&ended, 1, static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  ::close(process_fd);
  int status = 0;
  bool in_time = true;
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    in_time = false;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return in_time;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    joined += line;
    joined += "\r\n";
  }
  return joined;
}

}  // namespace gamma_match::testing
