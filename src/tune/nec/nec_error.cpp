#include "gamma_match/tune/nec/nec_error.h"

namespace gamma_match::tune::nec {

int exit_status_of(NecErrorKind kind) {
  switch (kind) {
    case NecErrorKind::DeckRefused:
    case NecErrorKind::NoMatch:
      return 2;
    case NecErrorKind::ProgramMissing:
    case NecErrorKind::ProgramFailed:
    case NecErrorKind::NoImpedance:
      return 3;
    case NecErrorKind::TimedOut:
      return 4;
  }
  return 3;
}

}  // namespace gamma_match::tune::nec
