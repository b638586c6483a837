// gamma_tune with readings taken in the shack, through the feed line: the
// reading carried back to the gamma (or the element) gives the same
// correction as the reading made there, and the feed line options refuse
// what does not go together.
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gamma_match/tune/model/feed_line.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using gamma_match::testing::ProgramResult;

std::string reading_text(std::complex<double> z) {
  return exact(z.real()) + "," + exact(z.imag());
}

// The block of the text report that starts with the line beginning with
// `heading`, up to the blank line after it.
std::string section(const std::string& text, const std::string& heading) {
  const std::size_t start = text.find(heading);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// 30 m in inches, the unit of the worked design.
const std::string THIRTY_M = exact(30.0 / 0.0254);
const std::vector<std::string> BUILT = {"--rod-length", "31.67", "--capacitance", "158.22"};

FeedPath rg213_30m() {
  FeedPath path;
  path.line = line_of(*cable_named("RG-213"), 30.0);
  return path;
}

// The correction from a reading made at the gamma, and from the reading an
// analyzer makes at the far end of 30 m of RG-213: the same strap and
// capacitor instruction, digit for digit; the feed line section shows both
// impedances.
TEST(ReadingThroughTheFeedLine, SameInstructionAsTheReadingAtTheGamma) {
  const std::complex<double> at_gamma(35.0, 2.0);
  const double f = 14.2;
  const std::complex<double> in_shack = rg213_30m().forward(f, at_gamma);
  const ProgramResult direct =
      run_tune(joined(joined(WORKED_GEOMETRY, BUILT), {"--measured", "35,2"}));
  const ProgramResult through = run_tune(joined(
      joined(WORKED_GEOMETRY, BUILT),
      {"--measured", reading_text(in_shack), "--cable", "RG-213", "--cable-length", THIRTY_M}));
  ASSERT_EQ(direct.exit_status, 0) << direct.err;
  ASSERT_EQ(through.exit_status, 0) << through.err;
  EXPECT_EQ(through.err, "");
  const std::string correction = section(direct.out, "Correction for the reading");
  ASSERT_FALSE(correction.empty());
  EXPECT_EQ(section(through.out, "Correction for the reading"), correction);
  EXPECT_EQ(section(through.out, "Feed line:"),
            "Feed line: 1181.1 in of RG-213 (50 ohms, VF 0.66, 1.08 dB/100 ft at 30 MHz), "
            "carried back from --measured\n"
            "  Reading at the analyzer (ohms)                      55.77 +15.00j\n"
            "  At the gamma (ohms)                                 35.00 +2.00j\n"
            "  Matched loss at 14.2 MHz (dB)                        0.73\n"
            "  Electrical length at 14.2 MHz (deg)                 775.1\n");
}

// A reading carried back to one no antenna gives is named as the report
// shows figures, not with every digit of the carried value.
TEST(ReadingThroughTheFeedLine, CarriedReadingNamedAtTheReportsPrecision) {
  const std::complex<double> in_shack = rg213_30m().forward(14.2, {-3.0, 2.0});
  const ProgramResult result = run_tune(joined(
      joined(WORKED_GEOMETRY, BUILT),
      {"--measured", reading_text(in_shack), "--cable", "RG-213", "--cable-length", THIRTY_M}));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err,
            "gamma_tune: --measured: the reading -3.00 +2.00j ohms would need a negative antenna "
            "resistance\n");
}

// RG-8 is the solid kind, the foam kind named apart; LMR-400 has its maker's
// figures.
TEST(ReadingThroughTheFeedLine, TheNamedCablesFigures) {
  const std::pair<const char*, const char*> cables[] = {
      {"RG-8", "RG-8 (50 ohms, VF 0.66, 1.08 dB/100 ft at 30 MHz)"},
      {"rg-8-foam", "RG-8-foam (50 ohms, VF 0.78, 1.08 dB/100 ft at 30 MHz)"},
      {"LMR-400", "LMR-400 (50 ohms, VF 0.85, 0.7 dB/100 ft at 30 MHz)"},
  };
  for (const auto& [name, shown] : cables) {
    SCOPED_TRACE(name);
    const ProgramResult result =
        run_tune(joined(joined(WORKED_GEOMETRY, BUILT),
                        {"--measured", "50,0", "--cable", name, "--cable-length", THIRTY_M}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("Feed line: 1181.1 in of " + std::string(shown) +
                              ", carried back from --measured\n"),
              std::string::npos)
        << result.out;
  }
}

// A file of readings across the band, each made through the cable: the
// correction at the design frequency and at each reading are those of the
// readings made at the gamma.
TEST(ReadingThroughTheFeedLine, FileOfReadingsAndTheAntennaFile) {
  const FeedPath cable = rg213_30m();
  std::string at_gamma = "MHz,R,X\n";
  std::string in_shack = "MHz,R,X\n";
  for (int i = 0; i <= 8; ++i) {
    const double f = 14.0 + 0.05 * i;
    const std::complex<double> z(30.0 + 1.5 * i, -8.0 + 2.5 * i);
    at_gamma += exact(f) + "," + exact(z.real()) + "," + exact(z.imag()) + "\n";
    const std::complex<double> read = cable.forward(f, z);
    in_shack += exact(f) + "," + exact(read.real()) + "," + exact(read.imag()) + "\n";
  }
  const std::string gamma_path = temp_path("at_gamma.csv");
  const std::string shack_path = temp_path("in_shack.csv");
  std::ofstream(gamma_path) << at_gamma;
  std::ofstream(shack_path) << in_shack;
  const std::vector<std::string> cable_args = {"--cable", "rg-213", "--cable-length", THIRTY_M};
  for (const char* option : {"--measured-file", "--antenna"}) {
    SCOPED_TRACE(option);
    // Built off the design, so that no figure is the residue of a perfect match.
    const std::vector<std::string> common =
        joined(joined(WORKED_GEOMETRY, BUILT), {"--sweep", "14:14.4:0.05"});
    const ProgramResult direct = run_tune(joined(common, {option, gamma_path}));
    const ProgramResult through =
        run_tune(joined(joined(common, {option, shack_path}), cable_args));
    ASSERT_EQ(direct.exit_status, 0) << direct.err;
    ASSERT_EQ(through.exit_status, 0) << through.err;
    // The whole report but the feed line's section, the file named apart.
    const std::string feed = section(through.out, "Feed line:");
    ASSERT_FALSE(feed.empty());
    std::string rest = through.out;
    rest.erase(rest.find(feed), feed.size() + 1);
    for (std::size_t at; (at = rest.find(shack_path)) != std::string::npos;) {
      rest.replace(at, shack_path.size(), gamma_path);
    }
    EXPECT_EQ(rest, direct.out);
    EXPECT_NE(feed.find(std::string("carried back from ") + option), std::string::npos) << feed;
    EXPECT_NE(feed.find(std::string(option) == "--antenna" ? "At the element" : "At the gamma"),
              std::string::npos)
        << feed;
  }
  std::filesystem::remove(gamma_path);
  std::filesystem::remove(shack_path);
}

// The feed line options that do not go together, and two-port files that
// cannot describe the line, each refused with one line and status 2.
TEST(ReadingThroughTheFeedLine, RefusedOptionsAndTwoPortFiles) {
  const std::string dir = FIXTURES + "/feed_line";
  const std::vector<std::string> reading =
      joined(joined(WORKED_GEOMETRY, BUILT), {"--measured", "50,0"});
  const std::string bad = temp_path("bad.s2p");
  std::ofstream(bad) << "# MHz S MA R 50\n14 0 0 1 0 1 0\n";
  // A dB magnitude no cable has overflows to infinity: the line says so.
  const std::string loud = temp_path("loud.s2p");
  std::ofstream(loud) << "# MHz S DB R 50\n14 179986113 20 -0.7 109 -0.7 109 -24 20\n";
  const std::string z_params = temp_path("z.s2p");
  std::ofstream(z_params) << "# MHz Z RI R 50\n14 1 0 0 0 0 0 1 0\n";
  struct Refusal {
    std::vector<std::string> more;
    std::string err;
  };
  for (
      const Refusal& r : std::vector<Refusal>{
          {{"--cable", "RG-999", "--cable-length", "100"},
           "--cable must be RG-58, RG-59, RG-174, RG-213, RG-8, RG-8-foam, RG-8X, 9913 or LMR-400, "
           "not RG-999"},
          {{"--cable", "RG-58"}, "--cable needs --cable-length"},
          {{"--cable-vf", "0.66"}, "--cable-vf needs --cable-length"},
          {{"--cable-vf", "1.2", "--cable-length", "100"}, "--cable-vf must be at most 1, not 1.2"},
          {{"--cable-vf", "0", "--cable-length", "100"},
           "--cable-vf must be a finite number above 0, not 0"},
          {{"--cable-length", "100"}, "--cable-length needs --cable or --cable-vf"},
          {{"--cable-loss", "1/100ft@30"}, "--cable-loss needs --cable or --cable-vf"},
          {{"--cable", "RG-58", "--cable-length", "100", "--cable-loss", "1.2/100yd@30"},
           "--cable-loss 1.2/100yd@30: expected DB/100ft@MHZ or DB/100m@MHZ, such as "
           "1.08/100ft@30"},
          {{"--cable-s2p", dir + "/cable_ma_mhz.s2p", "--cable", "RG-58"},
           "--cable-s2p excludes --cable: the file describes the line"},
          {{"--cable-s2p", bad},
           bad + ": line 2: expected a frequency and S11, S21, S12, S22 (9 numbers), found 7 "
                 "fields"},
          {{"--cable-s2p", loud}, loud + ": line 2: S11 is not a finite number"},
          {{"--cable-s2p", z_params},
           z_params + ": line 1: a feed line's two-port file must give S parameters"},
          {{"--cable-s2p", dir + "/cable_ma_mhz.s2p", "--frequency", "14.6"},
           dir + "/cable_ma_mhz.s2p covers 13.9 to 14.5 MHz, not the reading's 14.6 MHz"},
      }) {
    SCOPED_TRACE(r.err);
    std::vector<std::string> args = reading;
    for (std::size_t i = 0; i < r.more.size(); i += 2) {
      if (r.more[i] == "--frequency") {
        args = replaced(args, "--frequency", r.more[i + 1]);
      } else {
        args.push_back(r.more[i]);
        if (i + 1 < r.more.size()) args.push_back(r.more[i + 1]);
      }
    }
    expect_refused(args, 2, "gamma_tune: " + r.err);
  }
  // A two-port that takes the reading 150 + j0 to no finite impedance: the
  // run is refused rather than designed for what is not there.
  const std::string dead_end = temp_path("dead_end.s2p");
  std::ofstream(dead_end)
      << "# MHz S RI R 50\n14 0 0 0.5 0 0.5 0 -0.5 0\n14.4 0 0 0.5 0 0.5 0 -0.5 0\n";
  expect_refused(
      joined(joined(WORKED_GEOMETRY, BUILT), {"--measured", "150,0", "--cable-s2p", dead_end}), 2,
      "gamma_tune: --measured: the reading 150.00 +0.00j ohms at 14.2 MHz, carried back "
      "through the feed line, gives no finite impedance: after the two-port there it "
      "tells nothing of the far end");
  std::filesystem::remove(dead_end);
  // 200 m of RG-174 loses 20.6 dB at 14.2 MHz: read, with a warning.
  const ProgramResult lossy = run_tune(joined(
      joined(WORKED_GEOMETRY, BUILT),
      {"--measured", "50.5,0.5", "--cable", "RG-174", "--cable-length", exact(200 / 0.0254)}));
  EXPECT_EQ(lossy.err,
            "gamma_tune: warning: the feed line loses 20.6 dB at 14.2 MHz: a reading at its far "
            "end tells little of the gamma; read closer to it\n");
  expect_refused(joined(WORKED, {"--cable", "RG-58", "--cable-length", "100"}), 2,
                 "gamma_tune: --cable needs the readings taken through it: --measured, "
                 "--measured-file or --antenna");
  std::filesystem::remove(bad);
  std::filesystem::remove(z_params);
}

// 25 m of 52 ohm cable (VF 0.66, RG-213's loss) in a 50 ohm system,
// measured from 1 MHz in `points` steps of step_mhz, as a two-port file.
FeedLine cable_52_ohms() {
  FeedLine line = line_of(*cable_named("RG-213"), 25.0);
  line.impedance = 52.0;
  return line;
}

std::string two_port_file(const std::string& name, int points, double step_mhz) {
  const FeedLine line = cable_52_ohms();
  const double g = (line.impedance - 50.0) / (line.impedance + 50.0);
  std::string text = "# MHz S RI R 50\n";
  for (int i = 0; i < points; ++i) {
    const double f = 1.0 + i * step_mhz;
    const std::complex<double> p = std::exp(-line.gamma_length(f));
    const std::complex<double> d = 1.0 - g * g * p * p;
    const std::complex<double> s11 = g * (1.0 - p * p) / d;
    const std::complex<double> s21 = p * (1.0 - g * g) / d;
    text += exact(f);
    for (const std::complex<double> v : {s11, s21, s21, s11}) {
      text += ' ' + exact(v.real()) + ' ' + exact(v.imag());
    }
    text += '\n';
  }
  const std::string path = temp_path(name);
  std::ofstream(path) << text;
  return path;
}

// A cable's two-port measured in coarse steps, interpolated in magnitude
// and phase, carries the reading back to within 0.3 % of the exact line's
// answer (0.05 %; in real and imaginary parts the 101-point file's chords
// put it 1.3 % off); a step too coarse for the line's length is warned of
// with the step that would do.
// A feed line gives out no more power than it takes: a two-port file that
// gains beyond an analyzer's noise is warned of, one far beyond (once taken
// silently: "Leave the strap where it is") is refused naming its line.
TEST(ReadingThroughTheFeedLine, TwoPortsThatGainAreWarnedOfOrRefused) {
  struct Gain {
    const char* name;
    const char* first_point;  // at 14 MHz, as magnitude and angle
    int status;
    std::string err;  // after the file's name
  };
  const Gain gains[] = {
      {"a gain of 5 in S21 and S12", "0.1 0 5 0 5 0 0.1 0", 2,
       ": line 2: |S11|^2 + |S21|^2 is 25.01 at 14 MHz: more than twice the power in comes out, as "
       "of no feed line; check the file's ports and format\n"},
      {"reflections of 1e300", "1e300 0 0.9 0 0.9 0 1e300 0", 2,
       ": line 2: |S11|^2 + |S21|^2 is beyond any finite number at 14 MHz: more than twice the "
       "power in comes out, as of no feed line; check the file's ports and format\n"},
      {"port 2 gaining past the noise", "0.1 0 0.9 -10 1.03 -10 0.3 0", 0,
       ": it gives out more power than it takes in: |S22|^2 + |S12|^2 is 1.151 at 14 MHz, above "
       "the 1.05 that an analyzer's noise explains; check its calibration and ports\n"},
      {"within the noise", "0.3 0 0.96 -10 0.96 -10 0.3 0", 0, ""},
  };
  for (const Gain& g : gains) {
    SCOPED_TRACE(g.name);
    const std::string file = temp_path("gain.s2p");
    std::ofstream(file) << "# MHz S MA R 50\n14 " << g.first_point
                        << "\n14.4 0.1 0 0.9 -20 0.9 -20 0.1 0\n";
    const std::vector<std::string> args =
        joined(joined(WORKED_GEOMETRY, BUILT), {"--measured", "35,2", "--cable-s2p", file});
    const ProgramResult result = run_tune(args);
    EXPECT_EQ(result.exit_status, g.status);
    if (g.status == 0) {
      EXPECT_EQ(result.err, g.err.empty() ? "" : "gamma_tune: warning: " + file + g.err);
      EXPECT_NE(result.out, "");
      // The warning is the report's: the JSON report carries what standard
      // error says.
      const ProgramResult json = run_tune(joined(args, {"--json"}));
      EXPECT_EQ(json.exit_status, 0);
      EXPECT_EQ(json.err, result.err);
      const nlohmann::json warnings = nlohmann::json::parse(json.out)["warnings"];
      if (g.err.empty()) {
        EXPECT_EQ(warnings, nlohmann::json::array());
      } else {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ("gamma_tune: warning: " + warnings[0].get<std::string>() + "\n", result.err);
      }
    } else {
      EXPECT_EQ(result.err, "gamma_tune: " + file + g.err);
      EXPECT_EQ(result.out, "");
    }
    std::remove(file.c_str());
  }
}

TEST(ReadingThroughTheFeedLine, CoarseTwoPortFiles) {
  const double f = 14.2;
  const std::complex<double> at_gamma(22.0, -10.0);
  const FeedLine line = cable_52_ohms();
  const std::complex<double> in_shack = line_input(line, f, at_gamma);
  struct Case {
    std::string name;
    int points;
    double step_mhz;
    std::string warning;  // and, without one, the answer within 0.3 %
  };
  const std::string coarse = temp_path("coarse_2mhz.s2p");
  const Case cases[] = {
      {"rg213_101.s2p", 101, 0.29, ""},
      {"coarse_2mhz.s2p", 16, 2.0,
       "gamma_tune: warning: " + coarse +
           " turns S21 by 90.9 degrees from 13 to 15 MHz, too far between points for the "
           "line's length to be interpolated; measure it in steps of at most 0.65 MHz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = two_port_file(c.name, c.points, c.step_mhz);
    const ProgramResult result =
        run_tune(joined(joined(WORKED_GEOMETRY, BUILT),
                        {"--measured", reading_text(in_shack), "--cable-s2p", file, "--json"}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, c.warning);
    const auto carried = nlohmann::json::parse(result.out)["feed_line"]["carried_back"];
    const std::complex<double> back(carried["r_ohm"].get<double>(), carried["x_ohm"].get<double>());
    if (c.warning.empty()) {
      EXPECT_LE(std::abs(back - at_gamma), 0.003 * std::abs(at_gamma)) << back;
    }
    std::remove(file.c_str());
  }
}

}  // namespace
}  // namespace gamma_match::tune
