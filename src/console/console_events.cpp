#include <gamma_match/console/console_events.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <gamma_match/console/faults.h>

namespace gamma_match::console {

namespace {

struct EventEnd {
  ConsoleEvent event;
  std::string_view name;
  int status;  // the number that identifies the event
};

constexpr std::array EVENT_ENDS{
    EventEnd{ConsoleEvent::Interrupt, "control-C", 0},
    EventEnd{ConsoleEvent::Break, "control-BREAK", 1},
    EventEnd{ConsoleEvent::WindowClose, "window-CLOSE", 2},
};

struct EventSignal {
  int signal;
  ConsoleEvent event;
};

constexpr std::array EVENT_SIGNALS{
    EventSignal{SIGINT, ConsoleEvent::Interrupt},
    EventSignal{SIGQUIT, ConsoleEvent::Break},
    EventSignal{SIGHUP, ConsoleEvent::WindowClose},
};

ConsoleEvent event_of(int signal) {
  for (const EventSignal& entry : EVENT_SIGNALS) {
    if (entry.signal == signal) return entry.event;
  }
  return ConsoleEvent::Other;
}

// The signals the event thread takes, set on the main thread before the
// event thread starts; read there only.
sigset_t g_taken_events;
bool g_events_taken = false;

sigset_t console_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const EventSignal& entry : EVENT_SIGNALS) sigaddset(&signals, entry.signal);
  return signals;
}

bool started_ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A terminal whose other side has gone, or that the kernel has hung up,
// reports a hangup on poll; a pipe does so too at its end, so only a
// character device counts.
bool hung_up_terminal(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0 || !S_ISCHR(file.st_mode)) return false;
  pollfd state{fd, 0, 0};
  return ::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
}

[[noreturn]] void take_console_events(sigset_t events) {
  for (;;) {
    int signal = 0;
    if (::sigwait(&events, &signal) == 0) on_console_event(event_of(signal));
  }
}

#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned FLUSH_TO_ZERO = 0x8000u;       // MXCSR FTZ: tiny results become zero
constexpr unsigned DENORMALS_ARE_ZERO = 0x0040u;  // MXCSR DAZ: subnormal operands read as zero
#endif

}  // namespace

void set_floating_point_environment() {
  std::fesetround(FE_TONEAREST);
  // An invalid operation or a division by zero must give its NaN or
  // infinity and let the computation go on, never trap.
  ::fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() & ~(FLUSH_TO_ZERO | DENORMALS_ARE_ZERO));
#endif
}

bool on_console_event(ConsoleEvent event) {
  for (const EventEnd& end : EVENT_ENDS) {
    if (end.event == event) report_console_event(end.name, end.status);
  }
  return false;
}

void block_console_signals() {
  const sigset_t signals = console_signals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void start_console_event_thread() {
  block_console_signals();
  sigset_t events;
  sigset_t ignored;
  sigemptyset(&events);
  sigemptyset(&ignored);
  for (const EventSignal& entry : EVENT_SIGNALS) {
    // A process started with the signal ignored (a background job, nohup)
    // is meant not to end by it: let it through to be ignored.
    sigaddset(started_ignored(entry.signal) ? &ignored : &events, entry.signal);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &ignored, nullptr);
  g_taken_events = events;
  // Blocked here, the signals stay blocked in every thread started later,
  // so that only the event thread (or yield_to_console_event) takes them.
  try {
    std::thread(take_console_events, events).detach();
    g_events_taken = true;
  } catch (const std::system_error&) {
    // Without the event thread the signals keep their default effect.
    ::pthread_sigmask(SIG_UNBLOCK, &events, nullptr);
  }
}

void yield_to_console_event(int fd) {
  if (!g_events_taken || !hung_up_terminal(fd)) return;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + HANGUP_SIGNAL_WAIT;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    const timespec bound{static_cast<time_t>(left.count() / 1'000'000'000),
                         static_cast<long>(left.count() % 1'000'000'000)};
    // Taken here or by the event thread, whichever the kernel wakes: the
    // event ends the process either way, and a report that comes second
    // waits for the first.
    const int signal = ::sigtimedwait(&g_taken_events, nullptr, &bound);
    if (signal > 0) on_console_event(event_of(signal));
    if (signal < 0 && errno != EINTR) return;
  }
}

}  // namespace gamma_match::console
