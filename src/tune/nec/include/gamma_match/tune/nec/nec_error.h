// How a NEC-2 computation fails: each kind of failure is a value of its own,
// with a message that says what went wrong and what the user can do.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gamma_match::tune::nec {

enum class NecErrorKind {
  DeckRefused,     // the antenna cannot be modelled as asked (geometry, base deck)
  ProgramMissing,  // nec2c is not on the PATH or cannot be started
  ProgramFailed,   // nec2c stopped with an error of its own
  NoImpedance,     // nec2c ran, but its output holds no input impedance
  TimedOut,        // nec2c ran past the time limit and was stopped
  NoMatch,         // the rod search found no length that matches the line
};

struct NecError {
  NecErrorKind kind = NecErrorKind::DeckRefused;
  std::string message;  // one line, no trailing newline
};

// The exit status a command-line tool gives each kind: 2 for what the user
// asked (a deck that cannot be built, an antenna that cannot be matched),
// 3 for nec2c itself failing, 4 for a run stopped at its time limit.
int exit_status_of(NecErrorKind kind);

// A value or the error that prevented it.
template <typename T>
class NecOutcome {
 public:
  NecOutcome(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  NecOutcome(NecError error) : error_(std::move(error)) {}

  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const NecError& error() const { return error_; }

 private:
  std::optional<T> value_;
  NecError error_;
};

inline NecError nec_error(NecErrorKind kind, std::string message) {
  return NecError{kind, std::move(message)};
}

}  // namespace gamma_match::tune::nec
