// gamma_tune --band: the rod and capacitor with the lowest worst-case SWR
// across a band, beside the single-frequency match, on a sharp element
// where the two differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;
using Json = nlohmann::json;

const std::string SHARP = FIXTURES + "/sharp_element.csv";

std::vector<std::string> sharp_design(std::vector<std::string> more) {
  return joined({"--frequency", "14.175", "--line", "50", "--element-diameter", "0.5",
                 "--rod-diameter", "0.25", "--spacing", "3", "--antenna", SHARP},
                more);
}

Json run_json(const std::vector<std::string>& args) {
  const ProgramResult result = run_tune(joined(args, {"--json"}));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  return Json::parse(result.out, nullptr, false);
}

// The highest SWR of a sweep of the build across 14 to 14.35 MHz at the
// band's own 101 frequencies, from the sweep's CSV.
double swept_worst(double rod_in, double capacitance_pf) {
  const std::string csv = temp_path("band_sweep.csv");
  const ProgramResult result =
      run_tune(sharp_design({"--rod-length", exact(rod_in), "--capacitance", exact(capacitance_pf),
                             "--sweep", "14:14.35:0.0035", "--csv", csv}));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::istringstream rows(read_all(csv));
  std::filesystem::remove(csv);
  std::string line;
  std::getline(rows, line);
  double worst = 0.0;
  int count = 0;
  while (std::getline(rows, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    worst = std::max(worst, std::stod(fields.back()));
    ++count;
  }
  EXPECT_EQ(count, 101);
  return worst;
}

// The report's row of the two worst cases.
std::string format_worst(double single, double band) {
  char text[128];
  std::snprintf(text, sizeof text, "  %-38s %18.2f %18.2f\n", "Worst-case SWR", single, band);
  return text;
}

// On the sharp element the band's answer lowers the worst case over 14 to
// 14.35 MHz below the single-frequency match's; a sweep of each build says
// the same worst case; and no step of 1 % in the rod or the capacitor from
// the band's answer lowers it.
TEST(BandMatch, SharpElementTheBandAnswerLowersTheWorstCase) {
  const Json j = run_json(sharp_design({"--band", "14:14.35"}));
  const Json& m = j["band_match"];
  ASSERT_TRUE(m.is_object()) << j.dump();
  const Json& single = m["single_frequency"];
  const Json& band = m["band"];
  EXPECT_LT(band["worst_swr"].get<double>(), single["worst_swr"].get<double>());
  // The design's figures are single precision, written to their own digits.
  EXPECT_NEAR(single["rod_length_in"].get<double>(), j["design"]["rod_length_in"].get<double>(),
              1e-6 * single["rod_length_in"].get<double>());
  for (const Json* answer : {&single, &band}) {
    const double rod = (*answer)["rod_length_in"].get<double>();
    const double pf = (*answer)["capacitance_pf"].get<double>();
    const double worst = (*answer)["worst_swr"].get<double>();
    EXPECT_NEAR(swept_worst(rod, pf), worst, 5e-3 * worst);  // the CSV's figures are rounded
  }
  const double rod = band["rod_length_in"].get<double>();
  const double pf = band["capacitance_pf"].get<double>();
  const double worst = band["worst_swr"].get<double>();
  for (const auto& [r, c] :
       {std::pair{1.01, 1.0}, std::pair{0.99, 1.0}, std::pair{1.0, 1.01}, std::pair{1.0, 0.99}}) {
    SCOPED_TRACE(r * 100 + c);
    EXPECT_GE(swept_worst(rod * r, pf * c), worst - 5e-3 * worst);
  }
  // The text report carries both answers, with an instruction for each.
  const ProgramResult text = run_tune(sharp_design({"--band", "14:14.35"}));
  ASSERT_EQ(text.exit_status, 0) << text.err;
  const std::size_t at = text.out.find("Match for the band 14 to 14.35 MHz");
  ASSERT_NE(at, std::string::npos) << text.out;
  const std::string section = text.out.substr(at);
  for (const std::string& line :
       {std::string("single frequency               band\n"),
        format_worst(single["worst_swr"].get<double>(), band["worst_swr"].get<double>()),
        std::string("  For the single frequency:\n    Leave the strap where it is"),
        std::string("  For the band:\n    Move the strap ")}) {
    EXPECT_NE(section.find(line), std::string::npos) << line << "\nin\n" << section;
  }
}

// The tuning chart of a reading at the design frequency and across the
// band: the file lints and renders, the build's SWR is the as-built SWR,
// the best point is the correction (or the band's answer), and the text
// report carries the table.
TEST(TuningChart, FileJsonAndTable) {
  const std::string chart = temp_path("chart.svg");
  const std::string png = temp_path("chart.png");
  const std::vector<std::string> reading =
      joined(WORKED_GEOMETRY, {"--rod-length", "31.67", "--capacitance", "158.22", "--measured",
                               "35,2", "--tuning-chart", chart});
  const Json j = run_json(reading);
  const Json& c = j["tuning_chart"];
  ASSERT_TRUE(c.is_object()) << j.dump();
  EXPECT_FALSE(c["band"].get<bool>());
  EXPECT_DOUBLE_EQ(c["build"]["swr"].get<double>(), j["as_built"]["swr"].get<double>());
  EXPECT_EQ(c["best"]["rod_length_in"], j["correction"]["rod_length_in"]);
  EXPECT_EQ(c["best"]["capacitance_pf"], j["correction"]["capacitance_pf"]);
  EXPECT_LT(c["best"]["swr"].get<double>(), 1.005);
  const std::string xmllint = find_tool("xmllint");
  const std::string rsvg = find_tool("rsvg-convert");
  ASSERT_FALSE(xmllint.empty() || rsvg.empty()) << "xmllint or rsvg-convert is not installed";
  EXPECT_EQ(run_tune({"--noout", chart}, xmllint).exit_status, 0);
  ASSERT_EQ(run_tune({"--format", "png", "--output", png, chart}, rsvg).exit_status, 0);
  EXPECT_TRUE(read_all(png).starts_with("\x89PNG\r\n\x1a\n"));

  const ProgramResult text = run_tune(reading);
  ASSERT_EQ(text.exit_status, 0) << text.err;
  const std::size_t at = text.out.find("Tuning chart: SWR at 14.2 MHz by rod length");
  ASSERT_NE(at, std::string::npos) << text.out;
  const std::string table = text.out.substr(at, text.out.find("\n\n", at) - at);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1 + 1 + 7 + 1) << table;
  EXPECT_NE(table.find("  Build: rod 31.67 in, 158.22 pF, SWR 1.43\n"), std::string::npos) << table;
  EXPECT_NE(table.find("  Best:  rod 38.72 in, 135.63 pF, SWR 1.00"), std::string::npos) << table;

  const Json band = run_json(sharp_design({"--band", "14:14.35", "--tuning-chart", chart}));
  const Json& b = band["tuning_chart"];
  EXPECT_TRUE(b["band"].get<bool>());
  EXPECT_EQ(b["best"]["rod_length_in"], band["band_match"]["band"]["rod_length_in"]);
  EXPECT_DOUBLE_EQ(b["best"]["swr"].get<double>(),
                   band["band_match"]["band"]["worst_swr"].get<double>());
  EXPECT_EQ(run_tune({"--noout", chart}, xmllint).exit_status, 0);
  std::filesystem::remove(chart);
  std::filesystem::remove(png);
}

// Every path in a text as its placeholder, and back.
std::string with_paths(std::string text,
                       const std::vector<std::pair<std::string, std::string>>& to) {
  for (const auto& [from, into] : to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + into.size())) {
      text.replace(at, from.size(), into);
    }
  }
  return text;
}

// The band search and the tuning chart's worst cases give, on every run of
// fixtures/band/cases.txt, the report, the JSON document and the chart
// kept there byte for byte (written by the search that took every
// candidate's worst case at all 101 frequencies).
TEST(BandMatch, KeptRunsByteForByte) {
  const std::string dir = FIXTURES + "/band";
  const std::string chart = temp_path("kept_chart.svg");
  const std::vector<std::pair<std::string, std::string>> placeholders = {
      {"@FIXTURES@", FIXTURES}, {"@EXAMPLES@", TUNE_SAMPLES}, {"@CHART@", chart}};
  std::vector<std::pair<std::string, std::string>> paths;
  for (const auto& [placeholder, path] : placeholders) paths.emplace_back(path, placeholder);
  std::istringstream cases(read_all(dir + "/cases.txt"));
  int count = 0;
  for (std::string line; std::getline(cases, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream words(with_paths(line, placeholders));
    std::string name;
    words >> name;
    SCOPED_TRACE(name);
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    const bool charted = std::find(args.begin(), args.end(), chart) != args.end();
    for (const bool json : {false, true}) {
      std::filesystem::remove(chart);
      const ProgramResult result = run_tune(json ? joined(args, {"--json"}) : args);
      ASSERT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(with_paths(result.out, paths),
                read_all(dir + "/" + name + (json ? ".json" : ".txt")));
      if (charted) {
        EXPECT_EQ(with_paths(read_all(chart), paths), read_all(dir + "/" + name + ".svg"));
      }
    }
    ++count;
  }
  std::filesystem::remove(chart);
  EXPECT_EQ(count, 12);
}

TEST(BandMatch, Refusals) {
  struct Refusal {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Refusal& r : std::vector<Refusal>{
           {sharp_design({"--band", "14.35:14"}),
            "--band 14.35:14: expected FROM:TO in MHz, 0 < FROM < TO, such as 14:14.35"},
           {sharp_design({"--band", "14"}),
            "--band 14: expected FROM:TO in MHz, 0 < FROM < TO, such as 14:14.35"},
           {sharp_design({"--band", "13.5:14.35"}), "--band 13.5 to 14.35 MHz reaches outside " +
                                                        SHARP + ", which covers 13.9 to 14.5 MHz"},
           {sharp_design({"--band", "14:14.35", "--t-match"}),
            "--t-match does not take --band yet"},
           {joined(WORKED, {"--rod-length", "40", "--omega", "--tuning-chart", "chart.svg"}),
            "--omega does not take --tuning-chart yet"},
           {joined(WORKED, {"--band", "14:14.35"}),
            "--band needs the antenna across the band: --antenna, --measured-file, or the "
            "element to NEC-2 with --sweep"},
       }) {
    SCOPED_TRACE(r.err);
    expect_refused(r.args, 2, "gamma_tune: " + r.err);
  }
}

// The band search widens a bound its answer lies on, and says when the
// answer is on a bound that widens no further; an answer with a narrower
// 2:1 band than the single-frequency match's says to prefer that one.
TEST(BandMatch, AnswersOnABoundOrNarrowerThanTheSingleAreSaid) {
  // A sharp element of 10 ohms whose reactance rises 2000 ohms a MHz.
  const std::string sharper = temp_path("sharper.csv");
  {
    std::ofstream out(sharper);
    out << "MHz,R,X\n";
    for (int i = 0; i <= 60; ++i) {
      const double f = 13.9 + 0.01 * i;
      char row[64];
      std::snprintf(row, sizeof row, "%.2f,10,%.6f\n", f, 2000.0 * (f - 14.2));
      out << row;
    }
  }
  const std::string on_bound =
      "  The band's answer lies on the bound of the search, the capacitor at its\n"
      "  smallest, 72.86 pF, which widens no further: a build beyond it may do better.\n";
  const std::string prefer =
      "  The band's answer has no 2:1 band, unlike the single-frequency match: prefer\n"
      "  the single-frequency match unless the SWR at the band's ends matters more\n"
      "  than a 2:1 band.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* rod_bound;        // in the JSON; "" for null
    const char* capacitor_bound;  // the same
    double rod_in;                // the band's answer
    bool narrower;
  };
  const Case cases[] = {
      // Beyond the first bound, 1.5 times the rod of 39.25 in: widened.
      {"sharp, low end", sharp_design({"--band", "13.9:14"}), "", "", 97.66, true},
      {"sharper", joined(WORKED_GEOMETRY, {"--antenna", sharper, "--band", "14:14.35"}), "", "low",
       58.80, true},
      {"dipole",
       joined(WORKED_GEOMETRY, {"--antenna", TUNE_SAMPLES "/dipole_20m.s1p", "--band", "14:14.35"}),
       "", "", 48.37, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json j = run_json(c.args)["band_match"];
    const auto bound = [](const char* name) { return *name ? Json(name) : Json(nullptr); };
    EXPECT_EQ(j["rod_bound"], bound(c.rod_bound));
    EXPECT_EQ(j["capacitor_bound"], bound(c.capacitor_bound));
    EXPECT_NEAR(j["band"]["rod_length_in"].get<double>(), c.rod_in, 0.005);
    EXPECT_EQ(j["narrower_swr_2_band"], c.narrower);
    const ProgramResult text = run_tune(c.args);
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_EQ(text.out.find(on_bound) != std::string::npos, *c.capacitor_bound != 0) << text.out;
    EXPECT_EQ(text.out.find(prefer) != std::string::npos, c.narrower) << text.out;
  }
  std::filesystem::remove(sharper);
}

}  // namespace
}  // namespace gamma_match::tune
