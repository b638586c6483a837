// Tapered elements: the uniform element that stands for a taper, the
// stepped element in NEC-2's deck, and gamma_tune --element-taper end to
// end with the real nec2c.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/model/tapered_element.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "support/program.h"
#include "tune_program.h"

namespace gamma_match::tune {
namespace {

using nec::NecWire;

// The published 14 MHz free-space dipoles of stepped tubes (lengths and
// diameters in inches, from the centre out) with the uniform elements
// published as their equivalents (half-length, diameter).
struct PublishedTaper {
  const char* name;
  std::vector<TubeSection> half;
  double equivalent_half_length;
  double equivalent_diameter;
};

const PublishedTaper PUBLISHED[] = {
    {"one step, far out", {{150, 1.0}, {54, 0.75}}, 201.45, 0.966},
    {"one step, near the centre", {{50, 1.0}, {154, 0.75}}, 201.661, 0.792},
    {"two steps, a modest taper", {{20, 1.25}, {80, 1.0}, {105.75, 0.75}}, 201.49, 0.889},
    {"two steps, a steep taper", {{20, 2.5}, {80, 1.0}, {108.5, 0.75}}, 201.63, 0.895},
};

TEST(TaperedElement, TheEquivalentOfEachPublishedTaper) {
  // The published equivalents come from an empirical fit of the same
  // idea; ours, from the line model alone, agree to within half an inch in
  // length and 5 % in diameter.
  for (const PublishedTaper& p : PUBLISHED) {
    SCOPED_TRACE(p.name);
    const std::optional<UniformElement> u = equivalent_element(p.half);
    ASSERT_TRUE(u);
    EXPECT_NEAR(u->length / 2.0, p.equivalent_half_length, 0.5);
    EXPECT_NEAR(u->diameter / p.equivalent_diameter, 1.0, 0.05);
    // Shorter than the taper and of a diameter within its tubes'.
    EXPECT_LT(u->length, 2.0 * taper_half_length(p.half));
    EXPECT_GT(u->diameter, p.half.back().diameter);
  }
}

TEST(TaperedElement, OneTubeIsItsOwnEquivalentAndNoTubesHaveNone) {
  const std::optional<UniformElement> one = equivalent_element({{192.215, 1.0}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->length, 384.43);
  EXPECT_EQ(one->diameter, 1.0);
  // Two tubes of one diameter are one tube.
  const std::optional<UniformElement> two = equivalent_element({{100, 1.0}, {92.215, 1.0}});
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->length, 384.43, 1e-6);
  EXPECT_NEAR(two->diameter, 1.0, 1e-6);
  const std::vector<std::vector<TubeSection>> none = {
      {}, {{0, 1}}, {{10, 1}, {-5, 0.5}}, {{10, 1}, {5, NAN}}, {{INFINITY, 1}}};
  for (const auto& half : none) EXPECT_FALSE(equivalent_element(half));
}

// Where two wires share an end.
bool meet(const NecWire& a, const NecWire& b) {
  for (const nec::Point& p : {a.from, a.to}) {
    for (const nec::Point& q : {b.from, b.to}) {
      if (std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-9) return true;
    }
  }
  return false;
}

// The stepped element's deck keeps NEC-2's rules on every wire: segments
// of at least two radii (and the extended kernel under eight), neighbours
// at every step within a factor of five, the rod's segments beside the
// gamma section's.
TEST(TaperedDeck, EveryWireKeepsNecsRules) {
  struct Case {
    const char* name;
    std::vector<TubeSection> half;
    double rod_diameter, spacing, rod_length;
  };
  const Case cases[] = {
      {"a 20 m driver", {{72, 1.25}, {60, 1.0}, {66, 0.875}}, 0.5, 6, 50},
      {"a short fat centre", {{20, 2.5}, {80, 1.0}, {108.5, 0.75}}, 0.5, 8, 15},
      {"a short outer tube", {{60, 1.0}, {0.9, 0.875}, {130, 0.75}}, 0.375, 6, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nec::DeckRequest r;
    r.element = nec::tapered_element(TubeList(c.half));
    r.gamma.rod_diameter = c.rod_diameter;
    r.gamma.spacing = c.spacing;
    r.gamma.rod_length = c.rod_length;
    r.gamma.capacitance_pf = 80.0;
    r.frequencies = {14.2, 0.0, 1};
    const nec::NecOutcome<nec::NecDeck> deck = nec::build_gamma_deck(r);
    ASSERT_TRUE(deck.ok()) << deck.error().message;
    const std::vector<NecWire>& w = deck.value().wires;
    ASSERT_EQ(w.size(), 6 + 2 * (c.half.size() - 1));
    bool thick = false;
    double element = 0.0;
    for (const NecWire& wire : w) {
      const double ratio = wire.segment_length() / wire.radius;
      EXPECT_GE(ratio, nec::REFUSED_SEGMENT_RATIO) << wire.name;
      thick = thick || ratio < nec::EXTENDED_KERNEL_RATIO;
      if (wire.name.starts_with("element")) element += wire.length();
    }
    EXPECT_EQ(deck.value().extended_kernel, thick);
    EXPECT_NEAR(element, 2.0 * taper_half_length(c.half), 1e-9);
    for (std::size_t i = 0; i < w.size(); ++i) {
      for (std::size_t j = i + 1; j < w.size(); ++j) {
        if (!meet(w[i], w[j])) continue;
        const double a = w[i].segment_length();
        const double b = w[j].segment_length();
        EXPECT_LE(std::max(a, b), nec::MAX_JUNCTION_RATIO * std::min(a, b))
            << w[i].name << " / " << w[j].name;
      }
    }
    // Each tube its own wire of its own radius, both halves.
    for (std::size_t t = 1; t < c.half.size(); ++t) {
      int found = 0;
      for (const NecWire& wire : w) {
        if (wire.name.ends_with("tube " + std::to_string(t + 1))) {
          EXPECT_EQ(wire.radius, c.half[t].diameter / 2.0);
          EXPECT_NEAR(wire.length(), c.half[t].length, 1e-9);
          ++found;
        }
      }
      EXPECT_EQ(found, 2);
    }
    // The gamma section and the rod: one count, one length, side by side.
    EXPECT_EQ(w[1].segments, w[3].segments);
    EXPECT_NEAR(w[1].length(), w[3].length(), 1e-12);
    EXPECT_EQ(w[1].radius, c.half[0].diameter / 2.0);
  }
}

TEST(TaperedDeck, TheRodStaysOnTheCentreTube) {
  nec::DeckRequest r;
  r.element = nec::tapered_element(TubeList({{40, 1.25}, {60, 1.0}, {96, 0.875}}));
  r.gamma.rod_diameter = 0.5;
  r.gamma.spacing = 6;
  r.gamma.rod_length = 39.5;
  r.frequencies = {14.2, 0.0, 1};
  const nec::NecOutcome<nec::NecDeck> deck = nec::build_gamma_deck(r);
  ASSERT_FALSE(deck.ok());
  EXPECT_EQ(deck.error().message,
            "the rod, 39.5 in, reaches past the element's centre tube, 40 in from the centre: the "
            "rod and its strap sit beside the centre tube, whose diameter the match is designed "
            "for, and must end half a segment short of its end, at most 39 in; lengthen the "
            "centre tube or move the step");
  r.gamma.rod_length = 38.0;
  const nec::NecOutcome<nec::NecDeck> fits = nec::build_gamma_deck(r);
  EXPECT_TRUE(fits.ok()) << fits.error().message;
}

// NEC-2's impedance of the bare element, centre-fed, at `mhz`.
std::complex<double> bare_impedance(const nec::ElementLine& element, double segment, double mhz) {
  nec::DeckRequest r;
  r.element = element;
  r.frequencies = {mhz, 0.0, 1};
  r.average_gain = false;
  const nec::NecOutcome<nec::NecDeck> deck = nec::build_element_deck(r, segment);
  EXPECT_TRUE(deck.ok());
  if (!deck.ok()) return {NAN, NAN};
  const nec::NecOutcome<std::vector<nec::NecPoint>> run =
      nec::run_deck(nec::NecProgram{}, nec::deck_text(deck.value()));
  EXPECT_TRUE(run.ok());
  return run.ok() ? run.value().front().input : std::complex<double>{NAN, NAN};
}

// The published two-step dipole (20 in of 2.5 in tube each side of the
// centre, then 80 in of 1 in and 108.5 in of 0.75 in) at 14 MHz in free
// space: 67.6 +j17.1 ohms in NEC-2 as stepped, 72.1 +j0.9 with the
// published equivalent element. The published models have some 21
// segments, 20 in long; NEC-2's error on the step grows with finer ones.
TEST(TaperedDeck, ThePublishedTwoStepDipole) {
  const std::vector<TubeSection> half = {{20, 2.5}, {80, 1.0}, {108.5, 0.75}};
  const double segment = 20.0;
  const std::complex<double> stepped =
      bare_impedance(nec::tapered_element(TubeList(half)), segment, 14.0);
  EXPECT_NEAR(stepped.real(), 67.6, 1.0);
  EXPECT_NEAR(stepped.imag(), 17.1, 1.5);
  const std::optional<UniformElement> u = equivalent_element(half);
  ASSERT_TRUE(u);
  const std::complex<double> corrected =
      bare_impedance(nec::free_element(u->length, u->diameter), segment, 14.0);
  EXPECT_NEAR(corrected.real(), 72.1, 1.0);
  EXPECT_NEAR(corrected.imag(), 0.9, 1.5);
  // The uniform 1 in element of the same table, 402.5 in: 71.8 -j0.6.
  const std::complex<double> uniform = bare_impedance(nec::free_element(402.5, 1.0), segment, 14.0);
  EXPECT_NEAR(uniform.real(), 71.8, 1.0);
  EXPECT_NEAR(uniform.imag(), -0.6, 1.5);
}

// A 20 m driven element of three tubes with its gamma.
const std::vector<std::string> TAPERED = {
    "--frequency",    "14.2", "--line",    "50", "--element-diameter", "1.25",
    "--rod-diameter", "0.5",  "--spacing", "6",  "--element-taper",    "72x1.25,60x1,66x0.875"};

nlohmann::json json_of(const std::vector<std::string>& args) {
  const gamma_match::testing::ProgramResult r = run_tune(joined(args, {"--json"}));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return nlohmann::json::parse(r.out, nullptr, false);
}

std::string digits(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The design takes the uniform equivalent's impedance: the same figures,
// to the last bit, as that uniform element given as a straight one.
TEST(TaperedProgram, TheDesignIsThatOfTheUniformEquivalent) {
  const nlohmann::json tapered = json_of(TAPERED);
  ASSERT_TRUE(tapered.is_object());
  const nlohmann::json& taper = tapered["nec"]["taper"];
  ASSERT_TRUE(taper.is_object());
  EXPECT_EQ(taper["design_takes"], "equivalent");
  EXPECT_EQ(taper["tubes"].size(), 3U);
  const double length = taper["equivalent"]["length_in"];
  const double diameter = taper["equivalent"]["diameter_in"];
  const nlohmann::json uniform =
      json_of({"--frequency", "14.2", "--line", "50", "--element-diameter", digits(diameter),
               "--rod-diameter", "0.5", "--spacing", "6", "--element-length", digits(length)});
  ASSERT_TRUE(uniform.is_object());
  EXPECT_EQ(taper["equivalent_impedance"], uniform["nec"]["bare_element"]["input_impedance"]);
  EXPECT_EQ(tapered["nec"]["bare_element"], uniform["nec"]["bare_element"]);
  EXPECT_EQ(tapered["design_impedance"], uniform["design_impedance"]);
  // And NEC-2's stepped figure is another.
  EXPECT_NE(taper["stepped_impedance"], taper["equivalent_impedance"]);
}

// The impedance at the feed of a deck run through nec2c apart from the
// program.
std::complex<double> deck_input(const std::string& path) {
  std::ifstream in(path);
  const std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nec::NecOutcome<std::vector<nec::NecPoint>> run = nec::run_deck(nec::NecProgram{}, deck);
  EXPECT_TRUE(run.ok());
  return run.ok() ? run.value().front().input : std::complex<double>{NAN, NAN};
}

// The program's own deck of the stepped element, run through nec2c apart,
// gives what its check reports; so does that of a straight element of the
// centre tube's diameter and the same length, and the two differ by what
// NEC-2 says the taper does to the match as built.
TEST(TaperedProgram, TheWrittenDeckIsTheCheckedOne) {
  const std::vector<std::string> build = {"--rod-length", "50", "--capacitance", "80",
                                          "--nec-verify"};
  const std::vector<std::string> straight = {
      "--frequency",    "14.2", "--line",    "50", "--element-diameter", "1.25",
      "--rod-diameter", "0.5",  "--spacing", "6",  "--element-length",   "396"};
  std::vector<std::complex<double>> answers;
  for (const auto& element : {TAPERED, straight}) {
    const std::string path = temp_path("element.nec");
    const nlohmann::json report = json_of(joined(joined(element, build), {"--nec-deck", path}));
    ASSERT_TRUE(report.is_object());
    const nlohmann::json& checked = report["nec"]["verify"]["nec"]["input_impedance"];
    const std::complex<double> z = deck_input(path);
    EXPECT_EQ(checked["r_ohm"].get<double>(), z.real());
    EXPECT_EQ(checked["x_ohm"].get<double>(), z.imag());
    answers.push_back(z);
    std::filesystem::remove(path);
  }
  EXPECT_GT(std::abs(answers[0] - answers[1]), 2.0);
}

// The deck's cards other than its comments.
std::string cards_of(const std::string& path) {
  std::ifstream in(path);
  std::string cards;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("CM")) cards += line + "\n";
  }
  return cards;
}

// One tube is a straight element: the same deck, card for card, and the
// same answer as --element-length gives.
TEST(TaperedProgram, OneTubeIsTheStraightElement) {
  const std::vector<std::string> design = {"--frequency",        "14.2", "--line",         "50",
                                           "--element-diameter", "1",    "--rod-diameter", "0.375",
                                           "--spacing",          "6",    "--nec-verify"};
  const std::string tube_deck = temp_path("one_tube.nec");
  const std::string straight_deck = temp_path("straight.nec");
  const nlohmann::json tube =
      json_of(joined(design, {"--element-taper", "192.215x1", "--nec-deck", tube_deck}));
  const nlohmann::json straight =
      json_of(joined(design, {"--element-length", "384.43", "--nec-deck", straight_deck}));
  ASSERT_TRUE(tube.is_object());
  ASSERT_TRUE(straight.is_object());
  EXPECT_EQ(cards_of(tube_deck), cards_of(straight_deck));
  EXPECT_EQ(tube["nec"]["verify"], straight["nec"]["verify"]);
  EXPECT_EQ(tube["nec"]["taper"]["stepped_impedance"],
            tube["nec"]["taper"]["equivalent_impedance"]);
  EXPECT_EQ(tube["design"], straight["design"]);
  std::filesystem::remove(tube_deck);
  std::filesystem::remove(straight_deck);
}

// Far from resonance the equivalent is a guess, and the run says so.
TEST(TaperedProgram, FarFromResonanceAWarning) {
  const std::vector<std::string> build = {"--rod-length", "40", "--capacitance", "50"};
  const gamma_match::testing::ProgramResult far =
      run_tune(joined(replaced(TAPERED, "--frequency", "18.1"), build));
  EXPECT_EQ(far.exit_status, 0);
  EXPECT_EQ(far.err,
            "gamma_tune: warning: at 18.1 MHz the tapered element is 19 % above its half-wave "
            "resonance (about 15.2 MHz): the uniform equivalent stands for a taper near "
            "resonance, within some 15 %\n");
  const gamma_match::testing::ProgramResult near = run_tune(joined(TAPERED, build));
  EXPECT_EQ(near.exit_status, 0);
  EXPECT_EQ(near.err, "");
}

// The manual's tapered element, run as written, says what the manual says.
TEST(TaperedProgram, TheManualsExample) {
  const gamma_match::testing::ProgramResult r = run_tune(joined(TAPERED, {"--nec-verify"}));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  // The header names the impedance the design takes: the uniform
  // equivalent's, not NEC-2's stepped element's.
  EXPECT_TRUE(r.out.starts_with(
      "Gamma match at 14.2 MHz: antenna 67.27 -19.36j ohms (NEC-2's uniform equivalent of the "
      "tapered element), feed line 50 ohms\n"))
      << r.out;
  const std::size_t at = r.out.find("\nNEC-2 model: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.substr(at + 1, r.out.find("\nNEC-2 check") - at),
            "NEC-2 model: tapered element 396 in long, its tubes from the centre out 72 in x 1.25 "
            "in, 60 in x 1 in, 66 in x 0.875 in, centre-fed, in free space\n"
            "  Bare element at 14.2 MHz (ohms)      67.27 -19.36j\n"
            "    stepped, as NEC-2 gives it          69.68 -3.25j\n"
            "    uniform equivalent, the design's   67.27 -19.36j\n"
            "  NEC-2 misjudges stepped diameters: the design takes the uniform element that "
            "stands\n"
            "  for the taper, 388 in long and 1.09121 in in diameter. The check and the "
            "refinement\n"
            "  run on the stepped deck, with NEC-2's error on it.\n"
            "\n");
  EXPECT_NE(r.out.find("Gamma length (inches)                               53.62\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Gamma capacitor (pF)                                82.40\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("  Input impedance (ohms)                50.00 +0.00j    55.64 -19.08j\n"
                       "  SWR (against 50 ohms)                         1.00             1.45\n"),
            std::string::npos);
}

// The refinement keeps to the centre tube and finds its answer there,
// within its runs, at every spacing: at 4 to 6 in a run lands on 50 ohms
// as nec2c prints it, or the corrected answer's least step overshoots by
// more than the capacitor's tolerance, and the search once spent its runs.
TEST(TaperedProgram, TheRefinementRunsOnTheSteppedDeck) {
  for (const char* spacing : {"4", "5", "6", "8"}) {
    SCOPED_TRACE(spacing);
    const nlohmann::json report =
        json_of(joined(replaced(TAPERED, "--spacing", spacing), {"--nec-refine"}));
    ASSERT_TRUE(report.is_object());
    const nlohmann::json& refined = report["nec"]["refine"];
    ASSERT_TRUE(refined.is_object());
    EXPECT_EQ(refined["verified"], true) << refined["miss"];
    // And at 4 and 5 in, whose segments are under three radii of wires of
    // several radii, the plain kernel's one run that checks the extended
    // kernel's solution and the convergence check's.
    EXPECT_LE(refined["runs"].get<int>(), nec::MAX_REFINE_RUNS + 2);
    EXPECT_LT(refined["raw"]["rod_length_in"].get<double>(), 72.0);
    EXPECT_TRUE(report["nec"]["taper"].is_object());
  }
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

TEST(TaperedProgram, Refusals) {
  const std::vector<std::string> design = {"--frequency",        "14.2", "--line",         "50",
                                           "--element-diameter", "1.25", "--rod-diameter", "0.5",
                                           "--spacing",          "6"};
  const auto taper = [&design](const std::string& tubes) {
    return joined(design, {"--element-taper", tubes});
  };
  std::string seventeen = "10x1.25";
  for (int i = 1; i < 17; ++i) seventeen += ",10x1";
  const std::string form =
      ": expected LENGTHxDIAMETER for each tube from the centre out, separated by commas, such "
      "as 72x1.25,60x1,84x0.875";
  const Refusal refusals[] = {
      {"a straight element too", joined(taper("72x1.25,60x1"), {"--element-length", "396"}),
       "--element-length excludes --element-taper"},
      {"a base deck too",
       joined(taper("72x1.25,60x1"),
              {"--nec-base", FIXTURES + "/nec/yagi28.nec", "--driven-tag", "2"}),
       "--element-taper excludes --nec-base"},
      {"a tube without its diameter", taper("72x1.25,60"), "--element-taper 72x1.25,60" + form},
      {"another separator", taper("72*1.25"), "--element-taper 72*1.25" + std::string(form)},
      {"an empty tube", taper("72x1.25,,60x1"), "--element-taper 72x1.25,,60x1" + form},
      {"nothing", taper(""), "--element-taper " + form},
      {"not a number", taper("72x1.25,60xnan"), "--element-taper 72x1.25,60xnan" + form},
      {"a negative length", taper("72x1.25,-60x1"),
       "--element-taper 72x1.25,-60x1: tube 2's length must be a finite number above 0 "
       "(inches), not -60"},
      {"a diameter of 0", taper("72x1.25,60x0"),
       "--element-taper 72x1.25,60x0: tube 2's diameter must be a finite number above 0 "
       "(inches), not 0"},
      {"a length past single precision", taper("1e39x1.25"),
       "--element-taper 1e39x1.25: tube 1's length must be at most 3.4028235e+38, the largest "
       "number the design's single precision holds (inches), not 1e+39"},
      {"a centre tube that is not D", taper("72x1,60x0.875"),
       "--element-taper 72x1,60x0.875: the centre tube, 1 in, is the one the rod sits beside: "
       "--element-diameter must be its diameter, not 1.25 in"},
      {"in the unit given",
       joined(replaced(replaced(taper("1800x31.75,1500x25"), "--rod-diameter", "12.7"), "--spacing",
                       "152.4"),
              {"--unit", "mm"}),
       "--element-taper 1800x31.75,1500x25: the centre tube, 31.75 mm, is the one the rod sits "
       "beside: --element-diameter must be its diameter, not 1.25 mm"},
      {"too many tubes", taper(seventeen),
       "--element-taper " + seventeen + ": at most 16 tubes, not 17"},
      {"the designed rod past the centre tube", taper("30x1.25,100x1,66x0.875"),
       "the designed rod, 53.1488 in, reaches past the element's centre tube, 30 in from the "
       "centre: the rod and its strap sit beside the centre tube, whose diameter the match is "
       "designed for, and must end half a segment short of its end, at most 29 in; lengthen the "
       "centre tube or move the step"},
      {"the rod as built past it, in mm",
       joined(replaced(replaced(replaced(taper("1800x31.75,1500x25.4,1700x22.225"),
                                         "--element-diameter", "31.75"),
                                "--rod-diameter", "12.7"),
                       "--spacing", "152.4"),
              {"--unit", "mm", "--rod-length", "2000", "--capacitance", "80"}),
       "the rod as built, 2000 mm, reaches past the element's centre tube, 1800 mm from the "
       "centre: the rod and its strap sit beside the centre tube, whose diameter the match is "
       "designed for, and must end half a segment short of its end, at most 1774.6 mm; "
       "lengthen the centre tube or move the step"},
      {"a ground and no height", joined(taper("72x1.25,60x1,66x0.875"), {"--ground", "poor"}),
       "--ground needs --height: the element would lie on the ground"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    expect_refused(r.args, 2, "gamma_tune: " + r.err);
  }
}

}  // namespace
}  // namespace gamma_match::tune
