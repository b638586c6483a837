// The help of gamma_tune's command line: the options in the groups of the
// manual's sections, each option's requirements on lines of their own, and
// two examples and the manual's name at the end.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>

namespace gamma_match::tune {

// A group of the help, titled as the manual's section of its options, and
// the options in it in the manual's order.
struct HelpGroup {
  std::string_view title;
  std::span<const std::string_view> options;
};

// The groups in the manual's order.
std::span<const HelpGroup> help_groups();

// Gives app the help's formatter and its closing examples. Every option
// app has when the help is written appears in it: one in no group comes
// last, under "Other options".
void set_help(CLI::App& app);

// The complaint about the first argument that names no option of app,
// with the nearest option's name where one is close; empty when every
// option named is known. An option's value, and the words after "--", are
// not options.
std::string unknown_option(const CLI::App& app, int argc, const char* const* argv);

}  // namespace gamma_match::tune
