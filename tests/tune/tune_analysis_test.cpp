// The one analysis from a request, with NEC-2 behind an injected runner:
// what the runner is given, what the report takes from its answers, and
// what the request keeps as it was given.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/analysis.h"
#include "tune/fixture_text.h"
#include "worked_request.h"

namespace gamma_match::tune {
namespace {

// The 20 m dipole of the NEC-2 tests, the element in place of R + jX.
AnalysisRequest dipole_request() {
  AnalysisRequest q;
  q.frequency_mhz = 14.2;
  q.line_impedance = 50.0;
  q.element_diameter = 1.0;
  q.rod_diameter = 0.375;
  q.spacing = 6.0;
  q.nec = NecRequest{};
  q.nec->element_length_in = 384.43;
  return q;
}

// A runner that answers every deck with one stored nec2c output and keeps
// the decks it was given.
struct StoredRunner {
  std::string output = fixture_text("nec/normal.out");
  std::vector<std::string> decks;
  std::mutex lock;

  nec::NecRunner runner() {
    nec::NecRunner r;
    r.run = [this](const std::string& deck) -> nec::NecOutcome<std::string> {
      const std::lock_guard<std::mutex> held(lock);
      decks.push_back(deck);
      return output;
    };
    return r;
  }
};

TEST(AnalysisWithNec, TheElementsImpedanceComesFromTheRunner) {
  StoredRunner stored;
  AnalysisRequest q = dipole_request();
  q.nec->verify = true;
  AnalysisTools tools;
  tools.nec = stored.runner();
  const Analysis analysis = analyse(q, tools);
  ASSERT_TRUE(analysis.ok()) << analysis.failure->message;
  const TuneReport& r = analysis.report;
  // The first point of the stored output: 70.733 -j5.4987 at 14 MHz.
  EXPECT_EQ(r.design_antenna.source, ImpedanceSource::Nec);
  EXPECT_EQ(r.design_antenna.impedance, Impedance(70.733, -5.4987));
  EXPECT_FALSE(r.request.impedance.has_value()) << "the request stays as given";
  ASSERT_TRUE(r.nec.has_value());
  EXPECT_EQ(r.nec->study.bare.input, Impedance(70.733, -5.4987));
  ASSERT_TRUE(r.nec->study.verified.has_value());
  EXPECT_EQ(r.nec->study.verified->nec.input, Impedance(70.733, -5.4987));
  EXPECT_TRUE(r.nec->deck.empty()) << "no deck asked for";
  // The bare element, then the match as built.
  ASSERT_EQ(stored.decks.size(), 2u);
  EXPECT_NE(stored.decks[0].find("FR 0 1 0 0 14.2"), std::string::npos) << stored.decks[0];
  EXPECT_EQ(stored.decks[0].find("LD"), std::string::npos) << "the bare element has no capacitor";
  EXPECT_NE(stored.decks[1].find("LD"), std::string::npos) << "the match has its capacitor";
}

TEST(AnalysisWithNec, TheRunnersFailureIsTheAnalysis) {
  using Answer = nec::NecOutcome<std::string>;
  struct Case {
    const char* name;
    std::function<Answer(const std::string&)> run;
    nec::NecErrorKind kind;
    std::string message;
  };
  const Case cases[] = {
      {"timed out",
       [](const std::string&) -> Answer {
         return nec::nec_error(nec::NecErrorKind::TimedOut, "ran too long");
       },
       nec::NecErrorKind::TimedOut, "ran too long"},
      {"an output that stops before its end",
       [](const std::string&) -> Answer { return std::string(); }, nec::NecErrorKind::ProgramFailed,
       ""},
      {"no runner", {}, nec::NecErrorKind::ProgramMissing, "no NEC-2 program to run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisTools tools;
    tools.nec.run = c.run;
    const Analysis analysis = analyse(dipole_request(), tools);
    ASSERT_FALSE(analysis.ok());
    ASSERT_TRUE(analysis.failure->nec.has_value());
    EXPECT_EQ(*analysis.failure->nec, c.kind);
    if (!c.message.empty()) {
      EXPECT_EQ(analysis.failure->message, c.message);
    }
  }
}

TEST(AnalysisRequests, TheFileGivesTheDesignWhatWasNotTyped) {
  AnalysisRequest q = worked_request();
  q.impedance.reset();
  q.sweep = parse_sweep_range("14:14.4:0.1").range;
  q.antenna = AntennaFile{"element.csv",
                          AntennaTable({{14.0, {40.0, -20.0}}, {14.4, {60.0, 0.0}}}),
                          {"line 3: a warning of the reader"}};
  const Analysis analysis = analyse(q);
  ASSERT_TRUE(analysis.ok()) << analysis.failure->message;
  const TuneReport& r = analysis.report;
  EXPECT_FALSE(r.request.impedance.has_value());
  EXPECT_EQ(r.design_antenna.source, ImpedanceSource::AntennaFile);
  EXPECT_NEAR(r.design_antenna.impedance.real(), 50.0, 1e-9);
  EXPECT_NEAR(r.design_antenna.impedance.imag(), -10.0, 1e-9);
  EXPECT_EQ(r.warnings, std::vector<std::string>{"element.csv: line 3: a warning of the reader"});
  ASSERT_TRUE(r.sweep.has_value());
  EXPECT_EQ(r.sweep->source, SweepAntenna::File);
  EXPECT_EQ(r.sweep->antenna_path, "element.csv");
}

TEST(AnalysisRequests, RefusalsKeepTheWarningsFoundBefore) {
  AnalysisRequest q = worked_request();
  q.impedance.reset();
  q.frequency_mhz = 13.0;
  q.sweep = parse_sweep_range("14:14.4:0.1").range;
  q.antenna = AntennaFile{"element.csv",
                          AntennaTable({{14.0, {40.0, -20.0}}, {14.4, {60.0, 0.0}}}),
                          {"line 3: a warning of the reader"}};
  const Analysis analysis = analyse(q);
  ASSERT_FALSE(analysis.ok());
  EXPECT_FALSE(analysis.failure->nec.has_value());
  EXPECT_EQ(analysis.failure->message,
            "--frequency 13 MHz lies outside element.csv, which covers 14 to 14.4 MHz");
  EXPECT_EQ(analysis.report.warnings,
            std::vector<std::string>{"element.csv: line 3: a warning of the reader"});
}

// A request the command line would have refused, from another front end:
// refused with its reason, never read where it holds nothing.
TEST(AnalysisRequests, WhatCannotBeAnalysedIsRefused) {
  const AntennaFile file{
      "element.csv", AntennaTable({{14.0, {40.0, -20.0}}, {14.4, {60.0, 0.0}}}), {}};
  struct Case {
    const char* name;
    std::function<void(AnalysisRequest&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"a reading with an antenna file",
       [&](AnalysisRequest& q) {
         q.antenna = file;
         q.reading = Impedance(45.0, 8.0);
       },
       "an antenna file, a reading, a file of readings and the element to NEC-2 each give the "
       "antenna impedance: use one"},
      {"no antenna impedance at all", [](AnalysisRequest& q) { q.impedance.reset(); },
       "the antenna impedance R + jX is needed without an antenna file, a reading or the "
       "element to NEC-2"},
      {"an empty file",
       [](AnalysisRequest& q) {
         q.antenna = AntennaFile{"empty.csv", {}, {}};
       },
       "empty.csv holds no frequency"},
      {"a reading without the build", [](AnalysisRequest& q) { q.reading = Impedance(45.0, 8.0); },
       "a reading of the match as built needs its rod length and capacitor"},
      {"an omega without its rod", [](AnalysisRequest& q) { q.match = OmegaMatchRequest{}; },
       "an omega match needs its rod length as built"},
      {"an omega's reading without its shunt capacitor",
       [](AnalysisRequest& q) {
         q.rod_length_in = 40.0;
         q.capacitance_pf = 100.0;
         q.match = OmegaMatchRequest{};
         q.reading = Impedance(45.0, 8.0);
       },
       "a reading of an omega match needs its shunt capacitor as built"},
      {"NEC-2 without an element", [](AnalysisRequest& q) { q.nec = NecRequest{}; },
       "the element to NEC-2 needs its length or a base deck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisRequest q = worked_request();
    c.change(q);
    const Analysis analysis = analyse(q);
    ASSERT_FALSE(analysis.ok());
    EXPECT_EQ(analysis.failure->message, c.message);
    EXPECT_FALSE(analysis.failure->nec.has_value());
  }
}

}  // namespace
}  // namespace gamma_match::tune
