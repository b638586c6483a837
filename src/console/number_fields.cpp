#include "console/number_fields.h"

namespace gamma_match::console {

// Placeholder until the number fields are written.
std::string format_fixed_point(float, int width, int) { return std::string(width, '?'); }
std::string format_free_value(float) { return std::string(15, '?'); }

}  // namespace gamma_match::console
