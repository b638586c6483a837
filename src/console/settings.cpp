/*
 * Reads switches from environment variables; an empty variable counts as unset, and an off word
 * matches in any letter case.
 */
#include <gamma_match/console/settings.h>
#include <strings.h>

#include <cstdlib>
#include <initializer_list>

namespace gamma_match::console {

// The pointer refers to the environment's own storage, so changing the variable may invalidate it.
const char* setting_value(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

bool setting_enabled(const char* name) {
  const char* value = setting_value(name);
  if (value == nullptr) return false;
  for (const char* off : {"0", "no", "false", "off"}) {
    if (strcasecmp(value, off) == 0) return false;
  }
  return true;
}

}  // namespace gamma_match::console
