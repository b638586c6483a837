#include "gamma_match/tune/analyzer/interrupts.h"

#include <array>
#include <csignal>

namespace gamma_match::tune {

namespace {

constexpr std::array<int, 2> INTERRUPTS{SIGINT, SIGTERM};

volatile std::sig_atomic_t interrupt_seen = 0;
bool guarded = false;
sigset_t waiting_mask;
sigset_t earlier_mask;
std::array<struct sigaction, INTERRUPTS.size()> earlier_actions;

void note_interrupt(int) {
  interrupt_seen = 1;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal_number : INTERRUPTS) sigaddset(&blocked, signal_number);
  (void)::sigprocmask(SIG_BLOCK, &blocked, &earlier_mask);
  waiting_mask = earlier_mask;
  struct sigaction ours {};
  ours.sa_handler = note_interrupt;
  sigemptyset(&ours.sa_mask);
  for (std::size_t i = 0; i < INTERRUPTS.size(); ++i) {
    (void)::sigaction(INTERRUPTS[i], &ours, &earlier_actions[i]);
    // An interrupt the caller ignores stays ignored.
    if (earlier_actions[i].sa_handler == SIG_IGN) {
      (void)::sigaction(INTERRUPTS[i], &earlier_actions[i], nullptr);
      sigaddset(&waiting_mask, INTERRUPTS[i]);
    } else {
      sigdelset(&waiting_mask, INTERRUPTS[i]);
    }
  }
  interrupt_seen = 0;
  guarded = true;
}

InterruptGuard::~InterruptGuard() {
  guarded = false;
  // An interrupt that arrived after the last wait is taken here, as one
  // that came during it: the run is ending already.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal_number : INTERRUPTS) sigaddset(&blocked, signal_number);
  const struct timespec now {};
  while (::sigtimedwait(&blocked, nullptr, &now) > 0) interrupt_seen = 1;
  for (std::size_t i = 0; i < INTERRUPTS.size(); ++i) {
    (void)::sigaction(INTERRUPTS[i], &earlier_actions[i], nullptr);
  }
  (void)::sigprocmask(SIG_SETMASK, &earlier_mask, nullptr);
}

bool interrupted() {
  return interrupt_seen != 0;
}

const sigset_t* wait_mask() {
  return guarded ? &waiting_mask : nullptr;
}

}  // namespace gamma_match::tune
