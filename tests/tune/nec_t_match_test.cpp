// The T match's NEC-2 deck and its refinement with the real nec2c: the
// deck's geometry for elements from 40 m to 2 m, the capacitors' loads,
// and the 20 m element designed by the model, checked and refined.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_base_deck.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "tune/nec_program.h"

namespace gamma_match::tune::nec {
namespace {

struct Design {
  const char* name;
  double frequency_mhz;
  double element_length, element_diameter;
  double rod_diameter, spacing, rod_length, capacitance_pf;
};

constexpr Design DESIGNS[] = {
    {"20 m tube", 14.2, 384.43, 1.0, 0.375, 6.0, 50.58, 100.65},
    {"10 m tube", 28.0, 190.7, 0.5, 0.375, 4.0, 20.0, 50.0},
    {"2 m rod", 146.0, 38.0, 0.25, 0.125, 1.0, 6.06, 8.39},
    {"40 m wire", 7.1, 780.0, 0.1, 0.1, 3.0, 60.0, 200.0},
};

DeckRequest t_request(const Design& d) {
  DeckRequest r;
  r.element = free_element(d.element_length, d.element_diameter);
  r.gamma = {d.rod_diameter, d.spacing, d.rod_length, d.capacitance_pf};
  r.frequencies = {d.frequency_mhz, 0.0, 1};
  r.shape = &T_MATCH_SHAPE;
  return r;
}

// Where a point lies along the element (y) and beside it (x).
double along(const Point& p) {
  return p[1];
}

// The element is unbroken from end to end (a tapered one with a wire for
// each outer tube), each wire of the rods' line lies at the spacing
// beside an element wire of its own ends and segments, the straps join
// them at the rod's length from the centre, and source and both
// capacitors sit on the balanced feed's middle segment, the feed as long
// as the spacing.
TEST(TMatchDeck, AnUnbrokenElementWithTwoRodsAndABalancedFeed) {
  std::vector<std::pair<Design, DeckRequest>> cases;
  for (const Design& d : DESIGNS) cases.emplace_back(d, t_request(d));
  // The 20 m element of a 120 in centre tube and 72.2 in of 7/8 in tube
  // each side.
  DeckRequest tapered = t_request(DESIGNS[0]);
  tapered.element = tapered_element(TubeList({{120.0, 1.0}, {72.2, 0.875}}));
  cases.emplace_back(Design{"20 m tapered", 14.2, 384.4, 1.0, 0.375, 6.0, 50.58, 100.65}, tapered);
  for (const auto& [d, request] : cases) {
    SCOPED_TRACE(d.name);
    const auto built = build_t_match_deck(request);
    ASSERT_TRUE(built.ok()) << built.error().message;
    const NecDeck& deck = built.value();
    const std::size_t outer = request.element.taper.empty() ? 0 : 2;
    ASSERT_EQ(deck.wires.size(), 10u + outer);
    std::vector<const NecWire*> element, line, straps;
    for (const NecWire& w : deck.wires) {
      if (w.from[0] == 0.0 && w.to[0] == 0.0) {
        element.push_back(&w);
      } else if (w.from[0] == d.spacing && w.to[0] == d.spacing) {
        line.push_back(&w);
      } else {
        straps.push_back(&w);
      }
    }
    ASSERT_EQ(element.size(), 5u + outer);
    ASSERT_EQ(line.size(), 3u);
    ASSERT_EQ(straps.size(), 2u);
    // End to end, every junction shared.
    double covered = 0.0;
    for (const NecWire* w : element) covered += w->length();
    EXPECT_NEAR(covered, d.element_length, 1e-9 * d.element_length);
    for (const NecWire* w : line) {
      bool beside = false;
      for (const NecWire* e : element) {
        beside = beside || (along(e->from) == along(w->from) && along(e->to) == along(w->to) &&
                            e->segments == w->segments);
      }
      EXPECT_TRUE(beside) << w->name;
    }
    for (const NecWire* s : straps) {
      EXPECT_NEAR(std::abs(along(s->from)), d.rod_length, 1e-9 * d.rod_length) << s->name;
    }
    const NecWire& feed = *line[1];
    EXPECT_NE(feed.name.find("balanced feed"), std::string::npos);
    EXPECT_NEAR(feed.length(), d.spacing, 1e-9 * d.spacing);
    EXPECT_EQ(feed.segments % 2, 1);
    EXPECT_EQ(deck.source_tag, feed.tag);
    EXPECT_EQ(deck.source_segment, feed.segments / 2 + 1);
    const std::string text = deck_text(deck);
    const std::string load = "LD 0 " + std::to_string(feed.tag) + " " +
                             std::to_string(deck.source_segment) + " " +
                             std::to_string(deck.source_segment) + " 0 0 ";
    const std::size_t first = text.find(load);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(load, first + 1), std::string::npos) << text;
  }
}

TEST(TMatchDeck, RefusesWhatItCannotModel) {
  struct Case {
    const char* name;
    double rod_length;
    double spacing;
    bool inside;
    const char* says;
  };
  const Case cases[] = {
      {"a rod within the balanced feed", 3.5, 6.0, false,
       "the rod, 3.5 in, does not fit on the element: each side's rod, from the centre, must "
       "reach 5 in (half the balanced feed and a segment)"},
      {"a rod past the element's end", 192.0, 6.0, false, "does not fit on the element"},
      // A search that gave no figure: said, never "nan in".
      {"a rod of no length found", std::nan(""), 6.0, false,
       "the rod, of no finite length, does not fit on the element"},
      {"rods touching the element", 50.0, 0.6, false, "lets rods and element touch"},
      {"a capacitor inside the rod", 50.0, 6.0, true,
       "a T match's capacitors sit on its balanced feed, not inside the rods"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRequest r = t_request(DESIGNS[0]);
    r.gamma.rod_length = c.rod_length;
    r.gamma.spacing = c.spacing;
    if (c.inside) r.gamma.capacitor_inside = 10.0;
    const auto refused = build_t_match_deck(r);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, NecErrorKind::DeckRefused);
    EXPECT_NE(refused.error().message.find(c.says), std::string::npos) << refused.error().message;
  }
  // On a tapered element the rods stay beside the centre tube.
  DeckRequest tapered = t_request(DESIGNS[0]);
  tapered.element = tapered_element(TubeList({{60.0, 1.0}, {132.2, 0.875}}));
  tapered.gamma.rod_length = 60.0;
  const auto refused = build_t_match_deck(tapered);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("end half a segment short of the centre tube's end, at "
                                         "most 59 in"),
            std::string::npos)
      << refused.error().message;
}

// Both capacitors on the source's segment are in series with it: NEC's
// resistance stays as it is and its reactance moves by both capacitors',
// which the refinement's search on the resistance relies on.
TEST(TMatchNec, TheCapacitorsAddOnlyTheirReactance) {
  const NecRunner program = nec2c();
  for (const double pf : {50.0, 100.65, 400.0}) {
    SCOPED_TRACE(pf);
    DeckRequest r = t_request(DESIGNS[0]);
    r.gamma.capacitance_pf = pf;
    const auto with = verify_match(program, r, 200.0);
    r.gamma.capacitance_pf.reset();
    const auto without = verify_match(program, r, 200.0);
    ASSERT_TRUE(with.ok() && without.ok());
    const std::complex<double> z = with.value()[0].nec.input;
    const std::complex<double> bare = without.value()[0].nec.input;
    EXPECT_EQ(z.real(), bare.real());
    EXPECT_NEAR(z.imag(), bare.imag() + 2.0 * capacitor_reactance(14.2, pf),
                printed_resolution(z.imag()) + printed_resolution(bare.imag()));
  }
}

// The 20 m element of 1 in tube, 384.43 in at 14.2 MHz, with 0.375 in rods
// at 6 in, at the model's design for NEC's bare element (65.10 - j29.28
// ohms): 50.58 in each side and 100.65 pF each, for 200 ohms balanced.
// NEC-2 puts it above 200 ohms; the refinement brings it there.
TEST(TMatchNec, TwentyMetreElementCheckedAndRefined) {
  const NecRunner program = nec2c();
  const DeckRequest designed = t_request(DESIGNS[0]);
  const auto verified = verify_match(program, designed, 200.0);
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  const MatchCheck& c = verified.value()[0];
  // The balanced feed of the rods' diameter: NEC-2's average gain test of
  // the T's uniform rods' line beside the thicker element is near 0.8.
  EXPECT_NEAR(c.nec.input.real(), 297.40, 0.05);
  EXPECT_NEAR(c.nec.input.imag(), 160.03, 0.05);
  EXPECT_NEAR(c.mismatch.swr, 2.12, 0.005);
  EXPECT_NEAR(c.nec.average_gain, 0.803, 0.001);

  RefineOptions options;
  options.line_impedance = 200.0;
  options.start_length = 50.58;
  const auto refined = refine_match(program, designed, options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  const Refinement& r = refined.value();
  EXPECT_EQ(refinement_miss(r, 200.0), "");
  EXPECT_LE(r.runs, MAX_T_MATCH_REFINE_RUNS);
  ASSERT_TRUE(r.corrected.has_value());
  EXPECT_NEAR(r.raw.rod_length, 43.31, 0.01);
  EXPECT_NEAR(r.raw.capacitance_pf, 68.13, 0.01);
  EXPECT_NEAR(r.corrected->rod_length, 47.25, 0.01);
  EXPECT_NEAR(r.corrected->capacitance_pf, 62.34, 0.01);
  EXPECT_NEAR(r.corrected->check.corrected_resistance, 200.0, 0.1);
  // The feed wire of the rods' diameter is the T's own: not a variant.
  ASSERT_EQ(r.variants.size(), 2u);
  EXPECT_EQ(r.variants[1].name, "feed wire in two more segments");
  EXPECT_NEAR(r.variants[1].capacitance_pf, 68.21, 0.02);
  ASSERT_EQ(r.not_cut.size(), 1u);
  EXPECT_EQ(r.not_cut[0].reason, "the T's balanced feed is of the rods' diameter already");
}

// The capacitors where a builder fits them, at the rods' inner ends (on
// the balanced feed's end segments), against both on the source segment:
// at S/3 and S/5, where the balanced feed's segments are the rods' (the
// feed then in 5 segments where the source's has 3), each pair of answers
// within 2 %, raw and corrected, the rod within 2 % too; at S/4, the
// feed's 1.2 in segments beside the rods' 1.5 in, about 2.2 %. With a feed of the element's
// diameter, and so a radius step at the rods' inner ends, they were 27 % apart.
TEST(TMatchNec, TheCapacitorsAtTheRodsEndsAgreeWithThemAtTheSource) {
  const NecRunner program = nec2c();
  for (const double per_spacing : {3.0, 5.0}) {
    SCOPED_TRACE(per_spacing);
    DeckRequest source = t_request(DESIGNS[0]);
    source.variant = {per_spacing, false, "S/" + std::to_string(static_cast<int>(per_spacing))};
    DeckRequest ends = source;
    ends.gamma.at_rod_ends = true;
    const auto deck = build_match_deck(ends);
    ASSERT_TRUE(deck.ok()) << deck.error().message;
    const NecWire& feed = deck.value().wires[6];
    EXPECT_EQ(deck.value().load_tag, feed.tag);
    EXPECT_EQ(deck.value().load_segment, 1);
    EXPECT_EQ(deck.value().second_load_segment, feed.segments);
    EXPECT_DOUBLE_EQ(feed.radius, 0.1875);
    RefineOptions options;
    options.line_impedance = 200.0;
    options.start_length = 50.58;
    options.variants = false;
    const auto at_source = refine_match(program, source, options);
    const auto at_ends = refine_match(program, ends, options);
    ASSERT_TRUE(at_source.ok()) << at_source.error().message;
    ASSERT_TRUE(at_ends.ok()) << at_ends.error().message;
    EXPECT_EQ(refinement_miss(at_ends.value(), 200.0), "");
    const auto near = [](const RefinedMatch& a, const RefinedMatch& b) {
      EXPECT_NEAR(a.capacitance_pf, b.capacitance_pf, 0.02 * b.capacitance_pf)
          << a.capacitance_pf << " " << b.capacitance_pf;
      EXPECT_NEAR(a.rod_length, b.rod_length, 0.02 * b.rod_length)
          << a.rod_length << " " << b.rod_length;
    };
    near(at_ends.value().raw, at_source.value().raw);
    ASSERT_TRUE(at_ends.value().corrected && at_source.value().corrected);
    near(*at_ends.value().corrected, *at_source.value().corrected);
  }
}

// The driver of a 10 m Yagi in its array, from the base deck: the T's
// wires follow the array's, which stay as they are, and the refinement
// verifies. The model's rods are near NEC-2's, its capacitors far from
// them: on this low, capacitive driver NEC-2's rods need nearly five
// times the model's reactance from the capacitors.
TEST(TMatchNec, YagiDriverRefinedInItsArray) {
  const auto base = parse_base_deck(yagi_deck(), 2);
  ASSERT_TRUE(base.ok()) << base.error().message;
  DeckRequest r = base_deck_request(base.value());
  r.gamma = {0.375, 4.0, 17.83, 162.13};
  r.frequencies = {28.0, 0.0, 1};
  r.shape = &T_MATCH_SHAPE;
  const auto deck = build_match_deck(r);
  ASSERT_TRUE(deck.ok()) << deck.error().message;
  ASSERT_EQ(deck.value().wires.size(), r.base_wires.size() + 10);
  for (std::size_t i = 0; i < r.base_wires.size(); ++i) {
    EXPECT_EQ(deck.value().wires[i].tag, r.base_wires[i].tag);
  }
  EXPECT_EQ(deck.value().wires[r.base_wires.size()].tag, 2);  // the element's centre
  RefineOptions options;
  options.line_impedance = 200.0;
  options.start_length = 17.83;
  const auto refined = refine_match(nec2c(), r, options);
  ASSERT_TRUE(refined.ok()) << refined.error().message;
  EXPECT_EQ(refinement_miss(refined.value(), 200.0), "");
  ASSERT_TRUE(refined.value().corrected.has_value());
  EXPECT_NEAR(refined.value().corrected->rod_length, 17.37, 0.01);
  EXPECT_NEAR(refined.value().corrected->capacitance_pf, 32.22, 0.01);
}

// A second refinement with finer segments gives each answer (raw, and
// corrected in free space) to within 2 % on the rod and 3 % on the
// capacitors: segments of S/5 on the 20 m element's 1 in tube (S/6 would
// be 2 radii, the thin-wire model's edge), S/6 on a 10 m element.
TEST(TMatchNec, FinerSegmentsHoldTheAnswer) {
  struct Case {
    const char* name;
    DeckRequest request;
    double finer;  // segments per spacing
  };
  DeckRequest grounded = t_request(DESIGNS[0]);
  raise(grounded, 400.0);
  grounded.ground = ground_named("average");
  const Case cases[] = {
      {"20 m element in free space", t_request(DESIGNS[0]), 5.0},
      {"20 m element at 400 in over average ground", grounded, 5.0},
      {"10 m element in free space", t_request(DESIGNS[1]), 6.0},
  };
  const NecRunner program = nec2c();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefineOptions options;
    options.line_impedance = 200.0;
    options.start_length = c.request.gamma.rod_length;
    options.variants = false;
    DeckRequest finer = c.request;
    finer.variant = {c.finer, false, "finer segments"};
    const auto coarse = refine_match(program, c.request, options);
    const auto fine = refine_match(program, finer, options);
    ASSERT_TRUE(coarse.ok()) << coarse.error().message;
    ASSERT_TRUE(fine.ok()) << fine.error().message;
    const Refinement& a = coarse.value();
    const Refinement& b = fine.value();
    EXPECT_EQ(refinement_miss(a, 200.0), "");
    EXPECT_EQ(refinement_miss(b, 200.0), "");
    ASSERT_EQ(a.corrected.has_value(), b.corrected.has_value());
    EXPECT_EQ(a.corrected.has_value(), !over_ground(c.request));
    const auto within = [](double value, double of, double percent) {
      EXPECT_LE(std::abs(value - of), percent / 100.0 * of) << value << " against " << of;
    };
    std::vector<std::pair<RefinedMatch, RefinedMatch>> answers = {{a.raw, b.raw}};
    if (a.corrected) answers.emplace_back(*a.corrected, *b.corrected);
    for (const auto& [ours, theirs] : answers) {
      within(theirs.rod_length, ours.rod_length, 2.0);
      within(theirs.capacitance_pf, ours.capacitance_pf, 3.0);
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
