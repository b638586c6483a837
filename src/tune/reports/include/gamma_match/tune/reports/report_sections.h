// The report's sections as rows of labelled cells, built once for every
// rendering: the text report pads them into its columns, the page shows
// the same rows in its tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/analysis/tune_report.h"

namespace gamma_match::tune {

// A value as the text report writes it in its column and as it reads
// bare ("    129.62 -51.85j" and "129.62 -51.85j").
struct Cell {
  std::string column;
  std::string bare;
};

Cell operator+(Cell cell, const Cell& more);
Cell operator+(Cell cell, std::string_view words);

// Words that read the same in a column and bare.
Cell words_cell(std::string text);
// A figure to fixed decimals, right-aligned in the report's figure column.
Cell figure_cell(double value, int decimals);
// R + jX, the resistance right-aligned in the figure column.
Cell ohms_cell(Impedance z);

// One line of a section.
struct SectionLine {
  enum class Kind {
    Row,        // label and value: the text pads the label to its column
    Heading,    // a line heading the rows after it ("At 100 W"): the label
    Statement,  // label and value on a line of their own, joined by `joint`
    Warning,    // a warning under the rows: the value, after "   *** "
    Remark,     // words under the rows: the value's column form is the text's lines
  };
  Kind kind = Kind::Row;
  std::string label;
  Cell value;
  std::string joint;  // a Statement's, between its label and its value
};

struct ReportSection {
  std::string title;  // the section's first line; empty for none
  std::vector<SectionLine> lines;

  void row(std::string label, Cell value);
  void heading(std::string label);
  void statement(std::string label, std::string joint, std::string value);
  void warning(std::string text);
  // column: the text report's lines, each ending in a newline; bare: the
  // same words as one paragraph.
  void remark(std::string column, std::string bare);
};

// The section as the text report writes it: its title, then each line.
std::string section_text(const ReportSection& section);

// "rod length", or on a shunt-fed tower "strap height": what the gamma's
// rod length is there.
std::string rod_word(const TuneReport& report);

// Where NEC-2 gave the build to cut (report.to_cut), which build the
// model's sections (as built, the sensitivity, the sweep) are of: "the
// model's design" or "the build as given"; empty elsewhere.
std::string model_build_name(const TuneReport& report);

// The sections of a report, each null-free: the caller asks only for what
// the report holds.
ReportSection as_built_section(const TuneReport& report);
// How the T is fed: "fed through a 4:1 balun from a 50-ohm line", or
// "fed from a balanced line of 450 ohms".
std::string t_match_feed_text(const TMatchReport& t);
// The T: how it is fed, and each side a gamma on half of it.
ReportSection t_match_section(const TMatchReport& t);
ReportSection t_as_built_section(const TMatchReport& t, const TuneReport& report);
ReportSection omega_design_section(const OmegaReport& omega, const TuneReport& report);
ReportSection omega_as_built_section(const OmegaReport& omega, const TuneReport& report);
ReportSection omega_correction_section(const OmegaCorrection& correction, const OmegaReport& omega,
                                       const TuneReport& report);
ReportSection tower_section(const TowerReport& tower, const TuneReport& report);
ReportSection tower_refined_section(const TowerRefined& refined, const TuneReport& report);
ReportSection feed_line_section(const FeedLineReport& line, const TuneReport& report);
ReportSection coax_section(const CoaxReport& coax, const TuneReport& report);

}  // namespace gamma_match::tune
