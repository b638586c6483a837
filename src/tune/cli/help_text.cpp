#include "gamma_match/tune/cli/help_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

constexpr std::array<std::string_view, 7> DESIGN{
    "--frequency",        "--resistance",   "--reactance", "--line",
    "--element-diameter", "--rod-diameter", "--spacing"};
constexpr std::array<std::string_view, 1> LENGTHS{"--unit"};
constexpr std::array<std::string_view, 3> AS_BUILT{"--rod-length", "--capacitance", "--power"};
constexpr std::array<std::string_view, 3> OMEGA{"--omega", "--shunt-capacitance",
                                                "--capacitor-limit"};
constexpr std::array<std::string_view, 2> T_MATCH{"--t-match", "--balun"};
constexpr std::array<std::string_view, 3> TOWER{"--tower-height", "--radials", "--radial-length"};
constexpr std::array<std::string_view, 3> CORRECTIONS{"--measured", "--measured-file",
                                                      "--build-readings"};
constexpr std::array<std::string_view, 7> FEED_LINE{
    "--cable",      "--cable-vf",  "--cable-length", "--cable-impedance",
    "--cable-loss", "--cable-s2p", "--cable-measure"};
constexpr std::array<std::string_view, 8> ANALYZER{"--antenna-analyzer",
                                                   "--measured-analyzer",
                                                   "--record",
                                                   "--watch",
                                                   "--watch-count",
                                                   "--watch-build",
                                                   "--analyzer-protocol",
                                                   "--analyzer-time-limit"};
constexpr std::array<std::string_view, 1> BAND{"--band"};
constexpr std::array<std::string_view, 1> TUNING_CHART{"--tuning-chart"};
constexpr std::array<std::string_view, 4> COAXIAL_CAPACITOR{"--capacitor-tube", "--capacitor-rod",
                                                            "--dielectric", "--permittivity"};
constexpr std::array<std::string_view, 7> SWEEP{"--sweep", "--antenna", "--csv",        "--svg",
                                                "--smith", "--rx-plot", "--csv-summary"};
constexpr std::array<std::string_view, 17> NEC{"--element-length",
                                               "--element-taper",
                                               "--height",
                                               "--ground",
                                               "--capacitor-position",
                                               "--capacitor-tube-length",
                                               "--capacitor-tube-outside",
                                               "--strap-diameter",
                                               "--ground-permittivity",
                                               "--ground-conductivity",
                                               "--nec-base",
                                               "--driven-tag",
                                               "--nec-verify",
                                               "--nec-refine",
                                               "--nec-deck",
                                               "--nec2c",
                                               "--nec-time-limit"};
constexpr std::array<std::string_view, 3> OUTPUT{"--json", "--help", "--version"};

constexpr std::array<HelpGroup, 15> GROUPS{{
    {"Design", DESIGN},
    {"Lengths", LENGTHS},
    {"As built", AS_BUILT},
    {"Omega match", OMEGA},
    {"T match", T_MATCH},
    {"Shunt-fed tower", TOWER},
    {"Corrections from a measurement", CORRECTIONS},
    {"Readings through the feed line", FEED_LINE},
    {"The analyzer", ANALYZER},
    {"A match for the band", BAND},
    {"The tuning chart", TUNING_CHART},
    {"Coaxial capacitor", COAXIAL_CAPACITOR},
    {"Band sweep", SWEEP},
    {"NEC-2", NEC},
    {"Output", OUTPUT},
}};

constexpr std::string_view EXAMPLES =
    "Examples:\n"
    "  The worked design at 1500 W:\n"
    "    gamma_tune --frequency 14.2 --resistance 25 --reactance -10 --line 50 \\\n"
    "      --element-diameter 0.5 --rod-diameter 0.25 --spacing 3 --power 1500\n"
    "  The same match as built, read at the gamma's input as 55.94 - j3.24 ohms:\n"
    "    gamma_tune --frequency 14.2 --line 50 --element-diameter 0.5 \\\n"
    "      --rod-diameter 0.25 --spacing 3 --rod-length 31.67 --capacitance 158.22 \\\n"
    "      --measured 55.94,-3.24\n"
    "\n"
    "The manual page gamma_tune(1) (man gamma_tune) describes each option in the\n"
    "section of the same name, the report and the files.";

constexpr std::size_t LINE_WIDTH = 79;
constexpr std::size_t NAME_COLUMN = 30;

// Where the option stands in the help's groups; past them all when in none.
std::size_t help_rank(const std::string& name) {
  std::size_t rank = 0;
  for (const HelpGroup& group : GROUPS) {
    for (std::string_view option : group.options) {
      if (option == name) return rank;
      ++rank;
    }
  }
  return rank;
}

std::string long_name(const CLI::Option* option) {
  const std::vector<std::string>& names = option->get_lnames();
  return names.empty() ? option->get_name() : "--" + names.front();
}

// The words of text filled into lines of at most LINE_WIDTH columns, the
// first from column start (where the caller has written up to), the others
// indented by indent; each line ended. A word longer than the room has a
// line of its own.
std::string filled(std::string_view text, std::size_t start, std::size_t indent) {
  std::string out;
  std::size_t column = start;
  bool first = true;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    if (!first && column + 1 + word.size() > LINE_WIDTH) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out + '\n';
}

// An option's line of its own, under its description.
std::string filled(std::string_view text) {
  return std::string(NAME_COLUMN, ' ') + filled(text, NAME_COLUMN, NAME_COLUMN);
}

std::string names_text(const std::set<CLI::Option*>& options) {
  std::vector<std::string> names;
  for (const CLI::Option* option : options) names.push_back(long_name(option));
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::pair{help_rank(a), a} < std::pair{help_rank(b), b};
  });
  std::string text;
  for (const std::string& name : names) text += ' ' + name;
  return text;
}

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string usage = name;
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_required()) usage += ' ' + long_name(option) + ' ' + option->get_type_name();
    }
    const std::string_view label = "Usage: ";
    return std::string(label) + filled(usage + " [OPTIONS]", label.size(), label.size() + 2);
  }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
    return make_usage(app, name) + '\n' + filled(app->get_description(), 0, 0) +
           option_groups(app) + '\n' + make_footer(app);
  }

  std::string option_groups(const CLI::App* app) const {
    std::vector<const CLI::Option*> options = app->get_options();
    std::stable_sort(options.begin(), options.end(),
                     [](const CLI::Option* a, const CLI::Option* b) {
                       return help_rank(long_name(a)) < help_rank(long_name(b));
                     });
    std::string out;
    std::string_view shown;
    for (const CLI::Option* option : options) {
      const std::string name = long_name(option);
      std::string_view title = "Other options";
      for (const HelpGroup& group : GROUPS) {
        if (std::find(group.options.begin(), group.options.end(), name) != group.options.end()) {
          title = group.title;
        }
      }
      if (title != shown) {
        out += '\n' + std::string(title) + ":\n";
        shown = title;
      }
      out += make_option(option, false);
    }
    return out;
  }

  std::string make_option(const CLI::Option* option, bool) const override {
    std::string left = "  " + make_option_name(option, false);
    if (option->get_type_size() != 0) left += ' ' + option->get_type_name();
    std::string lines = left.size() < NAME_COLUMN
                            ? std::string(NAME_COLUMN - left.size(), ' ') +
                                  filled(option->get_description(), NAME_COLUMN, NAME_COLUMN)
                            : '\n' + filled(option->get_description());
    if (option->get_required()) lines += filled("Required");
    if (!option->get_default_str().empty()) {
      lines += filled("Default: " + option->get_default_str());
    }
    if (!option->get_needs().empty()) lines += filled("Needs:" + names_text(option->get_needs()));
    if (!option->get_excludes().empty()) {
      lines += filled("Excludes:" + names_text(option->get_excludes()));
    }
    return left + lines;
  }
};

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of neighbours, so that "--lien" is one from
// "--line".
std::size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The known option nearest to name, when one is near enough to be the one
// meant: a few letters away, or name cut short.
std::string nearest_option(const CLI::App& app, std::string_view name) {
  std::string best;
  std::size_t best_distance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const CLI::Option* option : app.get_options()) {
    const std::string known = long_name(option);
    std::size_t d = distance(name, known);
    if (known.starts_with(name)) d = std::min<std::size_t>(d, 1);
    if (d < best_distance) {
      best = known;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace

std::span<const HelpGroup> help_groups() {
  return GROUPS;
}

void set_help(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(std::string(EXAMPLES));
}

std::string unknown_option(const CLI::App& app, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (!arg.starts_with("--")) continue;
    const std::size_t equals = arg.find('=');
    const std::string name(arg.substr(0, equals));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr) {
      const std::string nearest = nearest_option(app, name);
      return "unknown option " + visible_bytes(name) +
             (nearest.empty() ? "" : "; did you mean " + nearest + "?") +
             (nearest.empty() ? "; " : " ") + "gamma_tune --help lists the options";
    }
    if (option->get_type_size() != 0 && equals == std::string_view::npos) ++i;  // its value
  }
  return {};
}

}  // namespace gamma_match::tune
