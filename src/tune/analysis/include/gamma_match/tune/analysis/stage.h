// A stage of the analysis returns its value, or the failure that ends the
// analysis: the request refused, or NEC-2 failed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune {

// Why a request was not analysed: it asks for what cannot be done (a
// frequency outside the antenna file, no match and no build given), or
// NEC-2 failed (its kind, which says what the user can do).
struct AnalysisFailure {
  std::string message;  // one line, no trailing newline
  std::optional<nec::NecErrorKind> nec;
};

inline AnalysisFailure refusal_of(std::string message) {
  return {std::move(message), std::nullopt};
}

inline AnalysisFailure failure_of(const nec::NecError& error) {
  return {error.message, error.kind};
}

template <class T>
class Stage {
 public:
  Stage(T value) : result_(std::move(value)) {}                    // NOLINT: a stage's value
  Stage(AnalysisFailure failure) : result_(std::move(failure)) {}  // NOLINT: or its failure
  bool ok() const { return std::holds_alternative<T>(result_); }
  const T& value() const { return std::get<T>(result_); }
  T& value() { return std::get<T>(result_); }
  const AnalysisFailure& failure() const { return std::get<AnalysisFailure>(result_); }

 private:
  std::variant<T, AnalysisFailure> result_;
};

}  // namespace gamma_match::tune
