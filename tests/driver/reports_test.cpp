/*
 * Hand-made scan outcomes and match reports go through write_report into a string sink, and the
 * collected text is compared with the expected CR LF lines. No design is calculated, so the tests
 * isolate the choice of layout and the number formatting. The outcome's kind selects the layout,
 * and its converged flag decides whether a notice precedes the matched values. The tests without a
 * solution leave the report at its defaults and set only the largest feed impedance.
 */
#include "driver/reports.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/worked_design.h"
#include "support/program.h"
#include "support/string_sink.h"

namespace gamma_match::driver {
namespace {

using testing::StringSink;

// The values of the worked design (14.2 MHz, 25 - j10 ohms, 50 ohm line,
// D = 0.5, d = 0.25, S = 3) as the report prints them.
engine::MatchReport worked_report() {
  engine::MatchReport report;
  report.length_deg = 13.72f;
  report.length_feet = 2.64f;
  report.length_inches = 31.67f;
  report.length_cm = 80.45f;
  report.capacitor_pf = 158.22f;
  report.capacitor_reactance = -70.84f;
  report.shunt_reactance = 82.76f;
  report.shunt_inductance_uh = 0.9276f;
  // This and the impedance below carry more digits than are printed, so rounding is exercised too:
  // 5.18487883 appears as 5.18 and -51.8487892 as -51.85.
  report.step_up = 5.18487883f;
  report.stepped_up_impedance = {129.621964f, -51.8487892f};
  return report;
}

// A reference to the list that the dialog test also uses, so both expect the same report.
const std::vector<std::string>& MATCHED_LINES = testing::WORKED_REPORT_LINES;

std::string report_text(const engine::ScanOutcome& outcome,
                        const engine::MatchReport& report = {}) {
  StringSink sink;
  console::ConsoleOutput out(sink, false, nullptr);
  write_report(out, outcome, report);
  // Read while out still exists, so the text must have reached the sink by the time write_report
  // returns.
  return sink.all();
}

TEST(Reports, MatchedDesignPrintsTheTenValues) {
  engine::ScanOutcome outcome;
  outcome.kind = engine::OutcomeKind::Matched;
  outcome.converged = true;
  EXPECT_EQ(report_text(outcome, worked_report()), testing::crlf_lines(MATCHED_LINES));
}

TEST(Reports, NonConvergenceNoticeStandsDirectlyBeforeTheValues) {
  engine::ScanOutcome outcome;
  outcome.kind = engine::OutcomeKind::Matched;
  outcome.converged = false;
  std::vector<std::string> lines = {"  *** Search did not converge, try different parameters "};
  lines.insert(lines.end(), MATCHED_LINES.begin(), MATCHED_LINES.end());
  EXPECT_EQ(report_text(outcome, worked_report()), testing::crlf_lines(lines));
}

TEST(Reports, PeakBelowFeedEndsWithAnEmptyLine) {
  engine::ScanOutcome outcome;
  outcome.kind = engine::OutcomeKind::PeakBelowFeed;
  outcome.largest_feed_impedance = 150.3615f;
  EXPECT_EQ(report_text(outcome),
            testing::crlf_lines(
                {" ", "    *** No gamma match solution is possible with these parameters ",
                 "        Largest feed line impedance possible is    150.3615    ", " "}));
}

TEST(Reports, NoSolutionInQuarterWaveNamesTheQuarterWave) {
  engine::ScanOutcome outcome;
  outcome.kind = engine::OutcomeKind::NoSolutionInQuarterWave;
  // 73.5 fills the free-form field as 73.50000 with four trailing blanks. Unlike the peak report,
  // this one has no closing blank line.
  outcome.largest_feed_impedance = 73.5f;
  EXPECT_EQ(report_text(outcome),
            testing::crlf_lines(
                {" ", "    *** No gamma match solution is possible with these parameters  ",
                 "        for gamma rod length less than 1/4 wavelength ",
                 "        Largest feed line impedance possible is    73.50000    "}));
}

TEST(Reports, UndefinedValuesPrintAsNaN) {
  engine::ScanOutcome outcome;
  outcome.kind = engine::OutcomeKind::NoSolutionInQuarterWave;
  outcome.largest_feed_impedance = std::numeric_limits<float>::quiet_NaN();
  // "is " also occurs in "solution is possible", so rfind is needed to reach the last one,
  // directly before the number.
  EXPECT_EQ(report_text(outcome).substr(report_text(outcome).rfind("is ")),
            "is  NaN           \r\n");
}

}  // namespace
}  // namespace gamma_match::driver
