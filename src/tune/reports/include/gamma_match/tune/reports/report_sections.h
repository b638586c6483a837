// The report's sections as rows of labelled cells, built once for every
// rendering: the text report pads them into its columns, the page shows
// the same rows in its tables.
#pragma once

#include <optional>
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

// A table of cells: each line of the text is its indent and its cells'
// column forms one after the other (each carries the space before it).
struct ReportTable {
  std::vector<Cell> head;
  std::vector<std::vector<Cell>> rows;
};

// One line of a section.
struct SectionLine {
  enum class Kind {
    Row,        // label and value: the text pads the label to its column
    Heading,    // a line heading the rows after it ("At 100 W"): the label
    Statement,  // label and value on a line of their own, joined by `joint`
    Warning,    // a warning under the rows: the value, after "   *** "
    Remark,     // words under the rows: the value's column form is the text's lines
    Table,      // a table, after the label on a line of its own when there is one
  };
  Kind kind = Kind::Row;
  std::string label;
  Cell value;
  std::string joint;  // a Statement's, between its label and its value
  ReportTable table;  // a Table's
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
  void table(std::string caption, ReportTable table);

  // The first table of the section, or nullptr.
  const ReportTable* first_table() const;
};

// The section as the text report writes it: its title, then each line.
std::string section_text(const ReportSection& section);

// The words of text in lines of at most 79 columns, each after indent.
std::string filled_lines(const std::string& text, const std::string& indent);

// The design's antenna impedance as given ("25 -10j ohms"), or as a file
// or reading gave it, to the hundredth of an ohm.
std::string antenna_text(Impedance z, const AnalysisRequest& request);

// "rod length", or on a shunt-fed tower "strap height": what the gamma's
// rod length is there.
std::string rod_word(const TuneReport& report);

// Where NEC-2 gave the build to cut (report.to_cut), which build the
// model's sections (as built, the sensitivity, the sweep) are of: "the
// model's design" or "the build as given"; empty elsewhere.
std::string model_build_name(const TuneReport& report);

// A build of the report's kind in words: "rod length 48.90 in, capacitor
// 79.75 pF", a T's each side, a tower's strap height, an omega's two
// capacitors.
std::string build_words(const TuneReport& report, const BuiltMatch& build,
                        std::optional<double> shunt_pf);

// The sections of a report, each null-free: the caller asks only for what
// the report holds.
// "Design" (an omega's: the gamma alone) and the engine's figures, or why
// no gamma matches; a T's note of its halves under its heading.
ReportSection design_section(const TuneReport& report);
// Where NEC-2 refined the match, what the report opens with: the build to
// cut and set, or why there is none, and which build the model's sections
// are of.
ReportSection cut_section(const BuildToCut& cut, const TuneReport& report);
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
// The correction a reading asks for and, with a file of readings, the
// correction at each reading; a T's for each side.
ReportSection correction_section(const CorrectionReport& correction, const TuneReport& report);
// The SWR for changes of the rod and the capacitor (an omega's: of its two
// capacitors), a table of two rows each: the changes and the SWR.
ReportSection sensitivity_section(const TuneReport& report);
// The build for the band beside the single frequency's: a table of the two,
// their 2:1 bands, and the builder's instruction for each.
ReportSection band_match_section(const BandMatch& match, const TuneReport& report);
// The tuning chart's tabulated grid, the build and the best point on it.
ReportSection tuning_chart_section(const TuningChart& chart, const TuneReport& report);
// The sweep: its build and antenna, its points and what they find.
ReportSection sweep_section(const SweepReport& sweep, const TuneReport& report);

}  // namespace gamma_match::tune
