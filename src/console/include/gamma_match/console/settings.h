// Environment settings of the console dialog. None is needed; each only
// changes where output goes, where input comes from or how fault messages
// are shown.
#pragma once

namespace gamma_match::console {

// A file that receives the dialog in place of standard output.
inline constexpr const char* SETTING_OUTPUT_FILE = "GAMMA_MATCH_OUTPUT_FILE";
// A file read in place of standard input; fault messages name its full path.
inline constexpr const char* SETTING_INPUT_FILE = "GAMMA_MATCH_INPUT_FILE";
// A line holding only the character with code 26 (Ctrl-Z) ends the input.
inline constexpr const char* SETTING_CTRL_Z_EOF = "GAMMA_MATCH_CTRL_Z_EOF";
// No traceback block after a fault message.
inline constexpr const char* SETTING_NO_TRACEBACK = "GAMMA_MATCH_NO_TRACEBACK";
// Every run-time message is also appended to this file.
inline constexpr const char* SETTING_MESSAGE_LOG = "GAMMA_MATCH_MESSAGE_LOG";
// Run-time messages are not written to standard error (the log still gets them).
inline constexpr const char* SETTING_NO_MESSAGES = "GAMMA_MATCH_NO_MESSAGES";
// Standard error is redirected to this file at the first run-time message.
inline constexpr const char* SETTING_STDERR_FILE = "GAMMA_MATCH_STDERR_FILE";

// The setting's value, or nullptr when it is unset or empty.
const char* setting_value(const char* name);

// A switch is on when it is set to anything but empty, "0", "no", "false"
// or "off" (in any case).
bool setting_enabled(const char* name);

}  // namespace gamma_match::console
