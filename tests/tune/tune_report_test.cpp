// The report of the worked design, built from its hand-computed engine
// values, so that everything after the engine is checked without it.
#include "gamma_match/tune/analysis/tune_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "gamma_match/tune/pictures/swr_plot.h"
#include "gamma_match/tune/reports/report_json.h"
#include "gamma_match/tune/reports/report_text.h"
#include "gamma_match/tune/reports/sweep_csv.h"
#include "worked_request.h"

namespace gamma_match::tune {
namespace {

EngineDesign worked_design() {
  EngineDesign d;
  d.inputs = {14.2f, 25.0f, -10.0f, 50.0f, 0.5f, 0.25f, 3.0f};
  d.wave.f_hz = 14200000.0f;
  d.wave.wavelength_in = 831.180054f;
  d.section.section_impedance = {339.018799f, 0.0f};
  d.section.step_up = 5.18487883f;
  d.section.stepped_up_impedance = {129.621964f, -51.8487892f};
  d.outcome.kind = engine::OutcomeKind::Matched;
  d.outcome.converged = true;
  d.outcome.refined_length = 31.674963f;
  d.report = {13.72f,  2.64f,  31.674963f, 80.45f,      158.22f,
              -70.84f, 82.76f, 0.9276f,    5.18487883f, {129.621964f, -51.8487892f}};
  return d;
}

TEST(WorkedDesignAsBuilt, MatchedWithCapacitorCurrentAndVoltage) {
  const TuneReport r = build_tune_report(worked_request(), worked_design(), nullptr);
  const AsBuilt& a = r.as_built;
  EXPECT_TRUE(a.rod_length_designed && a.capacitance_designed);
  EXPECT_DOUBLE_EQ(a.built.rod_length_in, 31.674963f);
  EXPECT_LT(a.mismatch.swr, 1.005);
  EXPECT_NEAR(a.point.input.real(), 50.0, 0.001);
  EXPECT_NEAR(a.point.capacitor_reactance, -70.84, 0.005);
  EXPECT_NEAR(a.capacitor_current_a, std::sqrt(1500.0 / 50.0), 1e-4);  // 5.48 A
  EXPECT_NEAR(a.capacitor_voltage_v, 388.0, 0.5);                      // 5.48 A in 70.84 ohms
  EXPECT_DOUBLE_EQ(a.capacitor_voltage_v, a.capacitor_current_a * -a.point.capacitor_reactance);
}

TEST(WorkedDesignAsBuilt, GivenValuesOverrideTheDesign) {
  AnalysisRequest o = worked_request();
  o.rod_length_in = 33.0;
  o.capacitance_pf = 150.0;
  const TuneReport r = build_tune_report(o, worked_design(), nullptr);
  EXPECT_FALSE(r.as_built.rod_length_designed || r.as_built.capacitance_designed);
  EXPECT_EQ(r.as_built.built.rod_length_in, 33.0);
  EXPECT_GT(r.as_built.mismatch.swr, 1.05);
}

// Off the matched point every change makes the SWR worse, and more so the
// larger it is.
TEST(WorkedDesignSensitivity, SwrRisesWithTheChange) {
  const TuneReport r = build_tune_report(worked_request(), worked_design(), nullptr);
  for (const auto* entries : {&r.sensitivity.rod_length, &r.sensitivity.capacitance}) {
    ASSERT_EQ(entries->size(), 6u);
    const auto& e = *entries;
    EXPECT_GT(e[0].swr, e[1].swr);  // the largest decrease is the worst
    EXPECT_GT(e[1].swr, e[2].swr);
    EXPECT_GT(e[2].swr, 1.005);  // even the smallest change shows
    EXPECT_GT(e[3].swr, 1.005);
    EXPECT_LT(e[3].swr, e[4].swr);
    EXPECT_LT(e[4].swr, e[5].swr);
  }
  EXPECT_DOUBLE_EQ(r.sensitivity.rod_length[0].value, 31.674963f * 0.95);
  EXPECT_DOUBLE_EQ(r.sensitivity.capacitance[5].value, 158.22f * 1.2);
}

TuneReport swept_report() {
  AnalysisRequest o = worked_request();
  // Held at 25 - j10 the antenna leaves only the rod and the capacitor to
  // detune the match, which then spans several megahertz.
  o.sweep = parse_sweep_range("10:26:0.2").range;
  return build_tune_report(o, worked_design(), nullptr);
}

TEST(WorkedDesignSweep, BandEdgesLieOnTheLimits) {
  const TuneReport r = swept_report();
  ASSERT_TRUE(r.sweep);
  const SweepReport& s = *r.sweep;
  ASSERT_EQ(s.points.size(), 81u);
  for (const SwrBand* band : {&s.swr_2, &s.swr_1_5}) {
    ASSERT_TRUE(band->found);
    EXPECT_FALSE(band->low_open || band->high_open);
    EXPECT_LT(band->low_mhz, 14.2);
    EXPECT_GT(band->high_mhz, 14.2);
    TunedSystem system{r.geometry, r.as_built.built, 50.0, AntennaSource(Impedance{25.0, -10.0})};
    EXPECT_NEAR(system.swr_at(band->low_mhz), band->limit, 1e-9);
    EXPECT_NEAR(system.swr_at(band->high_mhz), band->limit, 1e-9);
  }
  EXPECT_GT(s.swr_2.width_mhz(), s.swr_1_5.width_mhz());
}

TEST(ReportShapes, JsonHoldsTheNamedFigures) {
  const TuneReport r = swept_report();
  const auto j = nlohmann::json::parse(render_json_report(r));
  EXPECT_EQ(j["design"]["outcome"], "matched");
  EXPECT_EQ(j["design"]["rod_length_deg"].get<double>(), 13.72);  // the float, in its shortest form
  EXPECT_EQ(j["design"]["capacitance_pf"].get<double>(), 158.22);
  EXPECT_LT(j["as_built"]["swr"].get<double>(), 1.005);
  EXPECT_NEAR(j["as_built"]["capacitor_current_a"].get<double>(), 5.477, 0.001);
  EXPECT_NEAR(j["as_built"]["capacitor_voltage_v"].get<double>(), 388.0, 0.5);
  EXPECT_EQ(j["bandwidth"]["swr_2_mhz"].get<double>(), r.sweep->swr_2.width_mhz());
  EXPECT_EQ(j["bandwidth"]["swr_1_5_mhz"].get<double>(), r.sweep->swr_1_5.width_mhz());
  EXPECT_EQ(j["sweep"]["points"].size(), 81u);
  EXPECT_EQ(j["sweep"]["antenna_source"], "held");
  EXPECT_TRUE(j["sweep"]["antenna_file"].is_null());
  EXPECT_TRUE(j["as_built"]["return_loss_db"].is_number());
  EXPECT_EQ(j["sensitivity"]["rod_length"].size(), 6u);

  // Without a sweep the bandwidth figures are there, as null, and no band
  // is found.
  const auto plain = nlohmann::json::parse(
      render_json_report(build_tune_report(worked_request(), worked_design(), nullptr)));
  EXPECT_TRUE(plain["sweep"].is_null());
  EXPECT_TRUE(plain["bandwidth"]["swr_2_mhz"].is_null());
  EXPECT_TRUE(plain["bandwidth"]["swr_1_5_mhz"].is_null());
  EXPECT_EQ(plain["bandwidth"]["swr_2"]["found"], false);
  EXPECT_TRUE(plain["bandwidth"]["swr_2"]["low_mhz"].is_null());
  EXPECT_EQ(plain["schema_version"], JSON_SCHEMA_VERSION);
}

// The document written in pieces as it is made is the document held
// whole, byte for byte, whatever the pieces' size; a sink that fails stops
// the writing. The sweep's points, made as they are written, are those of
// an array held whole.
TEST(ReportShapes, StreamedJsonIsTheDocumentHeldWhole) {
  const TuneReport swept = swept_report();
  const TuneReport plain = build_tune_report(worked_request(), worked_design(), nullptr);
  for (const TuneReport* r : {&swept, &plain}) {
    const std::string whole = render_json_report(*r);
    std::string streamed;
    int pieces = 0;
    EXPECT_TRUE(write_json_report(*r, [&](std::string_view piece) {
      streamed += piece;
      ++pieces;
      return true;
    }));
    EXPECT_EQ(streamed, whole);
    for (const std::size_t size : {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20}) {
      std::string text;
      std::size_t largest = 0;
      EXPECT_TRUE(report_json(*r).dump_to(
          [&](std::string_view piece) {
            text += piece;
            largest = std::max(largest, piece.size());
            return true;
          },
          size));
      EXPECT_EQ(text + "\n", whole) << size;
      if (size == 100) {
        EXPECT_LT(largest, 2000u);  // a piece is about one point's text
      }
    }
    int calls = 0;
    EXPECT_FALSE(report_json(*r).dump_to(
        [&](std::string_view) {
          ++calls;
          return false;
        },
        100));
    EXPECT_EQ(calls, 1);
  }

  JsonValue held = JsonValue::array();
  for (int i = 0; i < 3; ++i) held.push_back({{"i", i}, {"half", i / 2.0}});
  const JsonValue made = JsonValue::generated_array(3, [](std::size_t i) -> JsonValue {
    return {{"i", i}, {"half", static_cast<double>(i) / 2.0}};
  });
  EXPECT_EQ(made.dump(), held.dump());
  EXPECT_EQ(made.dump_compact(), held.dump_compact());
  EXPECT_EQ(JsonValue::generated_array(0, [](std::size_t) { return JsonValue(); }).dump(), "[]");
}

TEST(ReportShapes, CsvHasAHeaderAndOneRowPerFrequency) {
  const TuneReport r = swept_report();
  std::istringstream csv(render_sweep_csv(*r.sweep));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "mhz,antenna_r_ohm,antenna_x_ohm,input_r_ohm,input_x_ohm,swr");
  std::size_t rows = 0;
  while (std::getline(csv, line)) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 5) << line;
    if (rows == 21) {
      EXPECT_TRUE(line.starts_with("14.2,25,-10,")) << line;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 81u);
}

// Spreadsheets and numeric readers take an empty field as a missing value;
// "inf" and "nan" they take as text or refuse.
TEST(ReportShapes, CsvLeavesTheFieldEmptyWhereAValueIsNotFinite) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
  SweepReport s;
  s.points = {{14.0, {0.0, -15.0}, {0.0, -1750.0}, INF},
              {14.1, {25.0, -10.0}, {50.0, 0.0}, 1.0},
              {14.2, {NAN_VALUE, -INF}, {INF, NAN_VALUE}, NAN_VALUE}};
  EXPECT_EQ(render_sweep_csv(s),
            "mhz,antenna_r_ohm,antenna_x_ohm,input_r_ohm,input_x_ohm,swr\n"
            "14,0,-15,0,-1750,\n"
            "14.1,25,-10,50,0,1\n"
            "14.2,,,,,\n");
}

TEST(ReportShapes, TextCarriesTheDesignAndAsBuiltLines) {
  const std::string text = render_text_report(swept_report());
  for (const char* line : {
           "  Gamma length (deg)                                  13.72\n",
           "  Gamma capacitor (pF)                               158.22\n",
           "  Gamma capacitor reactance (ohms)                   -70.84j\n",
           "  Equivalent gamma rod shunt inductance (microH)     0.9276\n",
           "  Stepped Up Antenna Impedance (ohms)                129.62 -51.85j\n",
           "  SWR (against 50 ohms)                                1.00\n",
           "  Capacitor current (A RMS)                            5.48\n",
           "Antenna impedance held at 25 -10j ohms across the band\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
}

TEST(ReportShapes, NoMatchSaysSoWithTheLargestImpedance) {
  EngineDesign d = worked_design();
  d.outcome.kind = engine::OutcomeKind::PeakBelowFeed;
  d.outcome.largest_feed_impedance = 150.361496f;
  AnalysisRequest o = worked_request();
  o.rod_length_in = 31.0;
  o.capacitance_pf = 160.0;
  const TuneReport r = build_tune_report(o, d, nullptr);
  const std::string text = render_text_report(r);
  EXPECT_NE(text.find("   *** No gamma match solution is possible with these parameters\n"
                      "       Largest feed line impedance possible is 150.3615 ohms\n"),
            std::string::npos)
      << text;
  const auto j = nlohmann::json::parse(render_json_report(r));
  EXPECT_EQ(j["design"]["outcome"], "peak_below_feed");
  EXPECT_EQ(j["design"]["largest_feed_impedance_ohm"].get<double>(), 150.3615);  // shortest float
  // The figures of a match are there, as null.
  EXPECT_TRUE(j["design"]["rod_length_deg"].is_null());
  EXPECT_TRUE(j["design"]["converged"].is_null());
}

}  // namespace
}  // namespace gamma_match::tune
