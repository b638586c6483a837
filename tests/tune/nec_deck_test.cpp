#include "gamma_match/tune/nec/nec_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_base_deck.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "tune/fixture_text.h"

namespace gamma_match::tune::nec {
namespace {

struct Design {
  const char* name;
  double frequency_mhz;
  double element_length, element_diameter;
  double rod_diameter, spacing, rod_length, capacitance_pf;
  bool extended_kernel;
};

// From 40 m wire to a 2 m tube element; thick tubes at close spacing need
// the extended kernel, a wire element does not.
constexpr Design DESIGNS[] = {
    {"20 m tube", 14.2, 384.43, 1.0, 0.375, 6.0, 48.58, 79.44, true},
    {"10 m tube", 28.0, 190.7, 0.5, 0.375, 4.0, 15.69, 60.84, true},
    {"6 m tube", 50.1, 110.0, 0.5, 0.25, 2.5, 8.0, 30.0, true},
    {"2 m rod", 146.0, 38.0, 0.25, 0.125, 1.0, 6.06, 8.39, true},
    {"40 m wire", 7.1, 780.0, 0.1, 0.1, 3.0, 60.0, 200.0, false},
};

DeckRequest request_for(const Design& d) {
  DeckRequest r;
  r.element = free_element(d.element_length, d.element_diameter);
  r.gamma = {d.rod_diameter, d.spacing, d.rod_length, d.capacitance_pf};
  r.frequencies = {d.frequency_mhz, 0.0, 1};
  return r;
}

const NecWire& wire_named(const NecDeck& deck, const std::string& start) {
  for (const NecWire& w : deck.wires) {
    if (w.name.rfind(start, 0) == 0) return w;
  }
  ADD_FAILURE() << "no wire " << start;
  return deck.wires.front();
}

TEST(GammaDeck, FollowsTheRecipeForEveryDesign) {
  for (const Design& d : DESIGNS) {
    SCOPED_TRACE(d.name);
    const auto built = build_gamma_deck(request_for(d));
    ASSERT_TRUE(built.ok()) << built.error().message;
    const NecDeck& deck = built.value();
    ASSERT_EQ(deck.wires.size(), 6u);
    const NecWire& section = wire_named(deck, "element, gamma section");
    const NecWire& rod = wire_named(deck, "gamma rod");
    const NecWire& feed = wire_named(deck, "feed wire");
    const NecWire& strap = wire_named(deck, "shorting strap");
    // Junctions line up: the rod has the gamma section's segments, of its length.
    EXPECT_EQ(rod.segments, section.segments);
    EXPECT_DOUBLE_EQ(rod.segment_length(), section.segment_length());
    EXPECT_NEAR(rod.length(), d.rod_length, 1e-9);
    EXPECT_EQ(feed.segments % 2, 1);
    EXPECT_EQ(strap.segments, FEED_SEGMENTS);
    // Source and capacitor on the feed wire's middle segment.
    EXPECT_EQ(deck.source_tag, feed.tag);
    EXPECT_EQ(deck.source_segment, (feed.segments + 1) / 2);
    ASSERT_TRUE(deck.load_pf.has_value());
    EXPECT_DOUBLE_EQ(*deck.load_pf, d.capacitance_pf);
    double element_length = 0.0;
    for (const NecWire& w : deck.wires) {
      SCOPED_TRACE(w.name);
      EXPECT_NEAR(w.segment_length(), d.spacing / 3.0, 0.05 * d.spacing / 3.0);
      if (w.name.rfind("element", 0) == 0) {
        element_length += w.length();
        EXPECT_NEAR(w.segment_length(), section.segment_length(), 0.02 * section.segment_length());
      }
    }
    EXPECT_NEAR(element_length, d.element_length, 1e-9);
    EXPECT_EQ(deck.extended_kernel, d.extended_kernel);
    EXPECT_EQ(deck.extended_kernel, deck.smallest_segment_ratio < EXTENDED_KERNEL_RATIO);
    const std::string text = deck_text(deck);
    EXPECT_EQ(text.find("EK\n") != std::string::npos, d.extended_kernel);
    EXPECT_NE(text.find("CM wire " + std::to_string(rod.tag) + ": gamma rod\n"), std::string::npos);
    EXPECT_NE(text.find("\nLD 0 " + std::to_string(feed.tag) + " 2 2 0 0 "), std::string::npos);
    EXPECT_NE(text.find("\nEX 0 " + std::to_string(feed.tag) + " 2 0 1 0\n"), std::string::npos);
  }
}

// nec2c reads a card into 80 characters: a longer comment overran its
// buffer, and one past 132 characters was read as two cards and refused.
TEST(GammaDeck, CommentsAreCardsNecReadsWhole) {
  const std::string long_word(100, 'x');
  struct Case {
    const char* name;
    std::string comment;
    std::vector<std::string> cards;
  };
  const std::string phrase =
      "gamma match for 14.2 MHz by gamma_tune: straight element 384.43 in long, 1 in in diameter, "
      "centre-fed, at 400 in over average ground (relative permittivity 13, 0.005 S/m)";
  const Case cases[] = {
      {"short", "wire 4: gamma rod", {"CM wire 4: gamma rod"}},
      {"empty", "", {"CM"}},
      {"exactly a card", std::string(77, 'a'), {"CM " + std::string(77, 'a')}},
      {"broken between words",
       phrase,
       {"CM gamma match for 14.2 MHz by gamma_tune: straight element 384.43 in long, 1 in",
        "CM in diameter, centre-fed, at 400 in over average ground (relative permittivity",
        "CM 13, 0.005 S/m)"}},
      {"a word longer than a card",
       "a " + long_word + " b",
       {"CM a", "CM " + std::string(77, 'x'), "CM b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(comment_cards(c.comment), c.cards);
  }
  DeckRequest request = request_for(DESIGNS[0]);
  request.comments = {phrase, phrase + ' ' + phrase};
  std::istringstream text(deck_text(build_gamma_deck(request).value()));
  int cards = 0;
  for (std::string card; std::getline(text, card); ++cards) {
    EXPECT_LE(card.size(), MAX_CARD_LENGTH) << card;
  }
  EXPECT_GT(cards, 20);
}

TEST(GammaDeck, TheRodLiesBesideTheElementAtTheSpacing) {
  const auto built = build_gamma_deck(request_for(DESIGNS[0]));
  ASSERT_TRUE(built.ok());
  const NecWire& rod = wire_named(built.value(), "gamma rod");
  const NecWire& feed = wire_named(built.value(), "feed wire");
  EXPECT_EQ(rod.from, (Point{6.0, 0.0, 0.0}));
  EXPECT_EQ(rod.to, (Point{6.0, 48.58, 0.0}));
  EXPECT_EQ(feed.from, (Point{0.0, 0.0, 0.0}));
  EXPECT_DOUBLE_EQ(feed.radius, 0.5);
  DeckRequest thin = request_for(DESIGNS[0]);
  thin.variant = model_variants()[2];
  EXPECT_DOUBLE_EQ(wire_named(build_gamma_deck(thin).value(), "feed wire").radius, 0.1875);
}

struct Refusal {
  const char* name;
  double element_length, element_diameter, rod_diameter, spacing, rod_length;
  const char* in_message;
};

TEST(GammaDeck, RefusesWhatNecCannotModel) {
  const Refusal cases[] = {
      {"a feed wire under two radii of its own", 384.43, 3.0, 0.375, 2.0, 40.0,
       "segments of 1.33333333 wire radii (feed wire, source and series capacitor on its one "
       "segment) are too short"},
      {"rod and element touch", 384.43, 1.0, 0.375, 0.6875, 40.0, "touch"},
      {"rod beyond the half", 384.43, 1.0, 0.375, 6.0, 192.0, "does not fit"},
      {"no rod", 384.43, 1.0, 0.375, 6.0, 0.0, "does not fit"},
      {"no element", 0.0, 1.0, 0.375, 6.0, 40.0, "positive length"},
      {"undefined diameter", 384.43, NAN, 0.375, 6.0, 40.0, "positive length"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRequest r;
    r.element = free_element(c.element_length, c.element_diameter);
    r.gamma = {c.rod_diameter, c.spacing, c.rod_length, 80.0};
    r.frequencies = {14.2, 0.0, 1};
    const auto built = build_gamma_deck(r);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().kind, NecErrorKind::DeckRefused);
    EXPECT_NE(built.error().message.find(c.in_message), std::string::npos) << built.error().message;
  }
}

TEST(BaseDeck, PutsTheGammaOnTheDrivenWire) {
  const auto base = parse_base_deck(nec_fixture("yagi28.nec"), 2);
  ASSERT_TRUE(base.ok()) << base.error().message;
  ASSERT_EQ(base.value().wires.size(), 1u);
  EXPECT_EQ(base.value().wires[0].tag, 1);
  EXPECT_DOUBLE_EQ(base.value().driven.diameter, 0.5);
  EXPECT_EQ(base.value().driven.offset, (Point{1.0, 0.0, 0.0}));
  DeckRequest r = base_deck_request(base.value());
  r.gamma = {0.375, 4.0, 15.69, 60.84};
  r.frequencies = {28.0, 0.0, 1};
  const auto built = build_gamma_deck(r);
  ASSERT_TRUE(built.ok()) << built.error().message;
  const NecDeck& deck = built.value();
  ASSERT_EQ(deck.wires.size(), 7u);
  EXPECT_EQ(deck.wires[0].name, "from the base deck");
  EXPECT_EQ(deck.wires[1].tag, 2);  // the far half keeps the driven tag
  EXPECT_EQ(wire_named(deck, "gamma rod").tag, 5);
  EXPECT_EQ(deck.source_tag, 6);

  // The same array in metres reads as the same array in inches.
  std::string metres = "CM in metres\nCE\n";
  metres += "GW 1 159 -1.284732 -2.69113 0 -1.284732 2.69113 0 0.00635\n";
  metres += "GW 2 143 0 -2.42189 0 0 2.42189 0 0.00635\nGS 0 0 1\nGE 0\n";
  metres += "EX 0 2 72 0 1 0\nFR 0 1 0 0 28 0\nEN\n";
  const auto in_metres = parse_base_deck(metres, 2);
  ASSERT_TRUE(in_metres.ok()) << in_metres.error().message;
  EXPECT_NEAR(in_metres.value().wires[0].from[0], -50.58, 1e-9);
  EXPECT_NEAR(in_metres.value().driven.to[1], 95.35, 1e-9);
  EXPECT_NEAR(in_metres.value().driven.diameter, 0.5, 1e-12);
}

TEST(BaseDeck, RefusesADeckItCannotFollow) {
  const std::string yagi = nec_fixture("yagi28.nec");
  auto with = [&yagi](const std::string& from, const std::string& to) {
    std::string text = yagi;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string deck;
    int tag;
    const char* in_message;
  };
  const Case cases[] = {
      {"no wire of the tag", yagi, 3, "no wire of the base deck has the driven tag 3"},
      {"fed off centre", with("EX 0 2 72", "EX 0 2 70"), 2, "at its centre"},
      {"fed on another wire", yagi, 1, "at its centre"},
      {"even segments", with("GW 2 143 ", "GW 2 144 ").replace(0, 0, ""), 2, "at its centre"},
      {"a move card", with("GS 0 0", "GM 0 0 0 0 0 0 1\nGS 0 0"), 2, "line 5 (GM)"},
      {"a load on the driven wire", with("PT -1", "LD 5 2 0 0 3.7e7\nPT -1"), 2,
       "load on the driven wire"},
      {"a malformed number", with("0.25\nGW 2", "0.2x\nGW 2"), 2, "line 3 (GW)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto base = parse_base_deck(c.deck, c.tag);
    ASSERT_FALSE(base.ok());
    EXPECT_EQ(base.error().kind, NecErrorKind::DeckRefused);
    EXPECT_NE(base.error().message.find(c.in_message), std::string::npos) << base.error().message;
  }
}

// The ground is nec2c's: its last GN card, whatever GE says, and none after
// a GN of type -1. Each base deck, run as it is, gives the bare element the
// impedance that the deck built from it gives.
TEST(BaseDeck, TheGroundIsTheOneNec2cSolvesOver) {
  // The fixture's array raised 400 in, clear of any ground.
  std::string yagi = nec_fixture("yagi28.nec");
  yagi.replace(yagi.find("-105.95 0 -50.58 105.95 0"), 25, "-105.95 400 -50.58 105.95 400");
  yagi.replace(yagi.find("-95.35 0 0 95.35 0"), 18, "-95.35 400 0 95.35 400");
  const std::string gn2 = "GN 2 0 0 0 13 0.005\n";
  const std::string gn1 = "GN 1\n";
  struct Case {
    const char* name;
    std::string ground;  // the cards in place of the fixture's GE 0
    bool has_ground;
    std::string card;  // the ground card the request keeps
  };
  const Case cases[] = {
      {"GE 0 alone", "GE 0\n", false, ""},
      {"GE 1 alone", "GE 1\n", false, ""},
      {"GE 0 and GN 2", "GE 0\n" + gn2, true, "GN 2 0 0 0 13 0.005"},
      {"GE 1 and GN 2", "GE 1\n" + gn2, true, "GN 2 0 0 0 13 0.005"},
      {"GE 0 and GN 1", "GE 0\n" + gn1, true, "GN 1"},
      {"GN 2 taken away by GN -1", "GE 1\n" + gn2 + "GN -1\n", false, ""},
      {"the last GN card", "GE 0\nGN -1\n" + gn1 + gn2, true, "GN 2 0 0 0 13 0.005"},
  };
  const NecProgram program;
  std::vector<std::string> decks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = yagi;
    text.replace(text.find("GE 0\n"), 5, c.ground);
    const auto base = parse_base_deck(text, 2);
    ASSERT_TRUE(base.ok()) << base.error().message;
    EXPECT_EQ(base.value().has_ground, c.has_ground);
    const std::vector<std::string> expected =
        c.card.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.card};
    EXPECT_EQ(base.value().cards, expected);
    DeckRequest r = base_deck_request(base.value());
    r.gamma = {0.375, 4.0, 15.69, 60.84};
    r.frequencies = {28.0, 0.0, 1};
    // The driven wire's own segments, so that both decks are one model.
    const auto element = build_element_deck(r, 190.7 / 143);
    ASSERT_TRUE(element.ok()) << element.error().message;
    EXPECT_EQ(element.value().over_ground, c.has_ground);
    ASSERT_TRUE(element.value().extended_kernel);  // segments of 5.3 radii: and so the base
    text.replace(text.find("PT -1"), 0, "EK\n");
    decks.push_back(text);
    decks.push_back(deck_text(element.value()));
  }
  const auto results = run_decks(program, decks);
  for (std::size_t i = 0; i < results.size(); i += 2) {
    SCOPED_TRACE(cases[i / 2].name);
    ASSERT_TRUE(results[i].ok() && results[i + 1].ok());
    const std::complex<double> as_written = results[i].value().front().input;
    const std::complex<double> ours = results[i + 1].value().front().input;
    EXPECT_NEAR(ours.real(), as_written.real(), 1e-3 * std::abs(as_written));
    EXPECT_NEAR(ours.imag(), as_written.imag(), 1e-3 * std::abs(as_written));
  }
  // And the grounds differ where nec2c says they do.
  EXPECT_GT(std::abs(results[0].value().front().input - results[4].value().front().input), 0.5);
}

// A coaxial capacitor inside the rod: the rod in two wires parted where
// the capacitor's tube ends (the first of the rod's diameter, or the tube
// itself of its outside diameter), the series load on the first segment
// past it (the tube itself: on the third, 2.5 segments of S/3 past its
// mouth, clear of the radius step), the source on the feed wire; for the
// refinement, the deck also solves from the load's segment. What cannot be
// built is refused.
TEST(GammaDeck, TheCapacitorInsideTheRodWhereItsTubeEnds) {
  struct Case {
    const char* name;
    std::optional<double> outside;
    const char* first_wire;
    double first_radius;
    int load_segment;
  };
  const Case cases[] = {
      {"the load on the rod", std::nullopt, "gamma rod along the capacitor's tube", 0.1875, 1},
      {"the tube itself", 0.5, "the capacitor's tube, of its outside diameter", 0.25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRequest r = request_for(DESIGNS[0]);
    r.gamma.rod_length = 48.0;
    r.gamma.capacitance_pf = 80.0;
    r.gamma.capacitor_inside = 18.5;
    r.gamma.tube_diameter = c.outside;
    const auto deck = build_gamma_deck(r);
    ASSERT_TRUE(deck.ok()) << deck.error().message;
    const NecWire& along = wire_named(deck.value(), c.first_wire);
    const NecWire& rod = wire_named(deck.value(), "gamma rod from where the capacitor's tube ends");
    const Point feed_end{6.0, 0.0, 0.0};
    const Point tube_end{6.0, 18.5, 0.0};
    EXPECT_EQ(along.from, feed_end);
    EXPECT_EQ(along.to, tube_end);
    EXPECT_EQ(rod.from, tube_end);
    EXPECT_EQ(rod.to, (Point{6.0, 48.0, 0.0}));
    EXPECT_DOUBLE_EQ(along.radius, c.first_radius);
    EXPECT_DOUBLE_EQ(rod.radius, 0.1875);
    EXPECT_EQ(deck.value().load_tag, rod.tag);
    EXPECT_EQ(deck.value().load_segment, c.load_segment);
    const std::string load = std::to_string(c.load_segment);
    std::string text = deck_text(deck.value());
    EXPECT_NE(
        text.find("\nLD 0 " + std::to_string(rod.tag) + ' ' + load + ' ' + load + " 0 0 8e-11\n"),
        std::string::npos)
        << text;
    const std::string source = "EX 0 " + std::to_string(deck.value().source_tag) + " 2 0 1 0\n";
    const std::string port = "EX 0 " + std::to_string(rod.tag) + ' ' + load + " 0 1 0\n";
    EXPECT_NE(text.find("\n" + source), std::string::npos) << text;
    EXPECT_EQ(text.find("\n" + port), std::string::npos) << text;
    r.load_port = true;
    text = deck_text(build_gamma_deck(r).value());
    EXPECT_NE(text.find("RP 0 19 19 1002 0 0 10 20\nRP 0 10 19 1002 0 0 20 20\n" + port + "XQ\n" +
                        source + port + "XQ\n" + port + source + "XQ\nEN\n"),
              std::string::npos)
        << text;
  }
  struct Refused {
    const char* name;
    double tube;
    std::optional<double> outside;
    double spacing;
    const char* message;
  };
  const Refused refusals[] = {
      {"a tube as long as the rod", 48.0, std::nullopt, 6.0,
       "the capacitor's tube, 48 in, does not fit inside the rod of 48 in"},
      {"a tube no thicker than the rod", 18.5, 0.375, 6.0,
       "the capacitor's tube, 0.375 in outside, must be thicker than the rod, 0.375 in"},
      {"a tube against the element", 18.5, 1.0, 1.0,
       "a spacing of 1 in lets the capacitor's tube and the element touch: it must exceed half "
       "their diameters' sum, 1 in"},
      {"the tube itself too near the strap for its load", 44.0, 0.5, 6.0,
       "the rod, 48 in, reaches too little past the capacitor's tube, 44 in: its load sits 5 in "
       "past the tube's mouth, and the rod must reach a segment beyond it, to at least 51 in"},
  };
  for (const Refused& c : refusals) {
    SCOPED_TRACE(c.name);
    DeckRequest r = request_for(DESIGNS[0]);
    r.gamma.rod_length = 48.0;
    r.gamma.spacing = c.spacing;
    r.gamma.capacitor_inside = c.tube;
    r.gamma.tube_diameter = c.outside;
    const auto refused = build_gamma_deck(r);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, c.message);
  }
}

// The tube modelled as itself: every segmentation loads the rod at one
// point, 2.5 of the baseline's segments (S/3) past the tube's mouth, on the
// segment whose centre lies nearest it.
TEST(GammaDeck, EverySegmentationLoadsTheRodPastTheTubeAtOnePoint) {
  for (const double per_spacing : {2.0, 3.0, 4.0, 5.0, 6.0}) {
    SCOPED_TRACE(per_spacing);
    DeckRequest r = request_for(DESIGNS[0]);
    r.gamma.rod_length = 53.0;
    r.gamma.capacitance_pf = 58.0;
    r.gamma.capacitor_inside = 13.5;
    r.gamma.tube_diameter = 1.0;
    r.variant.segments_per_spacing = per_spacing;
    EXPECT_DOUBLE_EQ(capacitor_load_gap(r), 5.0);
    const auto deck = build_gamma_deck(r);
    ASSERT_TRUE(deck.ok()) << deck.error().message;
    const NecWire& rod = wire_named(deck.value(), "gamma rod from where the capacitor's tube ends");
    ASSERT_EQ(deck.value().load_tag, rod.tag);
    const double segment = rod.segment_length();
    const double centre = (deck.value().load_segment - 0.5) * segment;
    EXPECT_LE(std::abs(centre - 5.0), segment / 2.0 + 1e-9) << centre;
    EXPECT_EQ(deck.value().segments.load, deck.value().load_segment);
  }
  DeckRequest plain = request_for(DESIGNS[0]);
  plain.gamma.capacitor_inside = 13.5;
  EXPECT_EQ(capacitor_load_gap(plain), 0.0);
}

// NEC-2 itself is the judge of a deck: every design's deck, the bare
// element's and the array's, solve and give a finite impedance.
TEST(GammaDeck, Nec2cAcceptsEveryDeck) {
  const NecProgram program;
  ASSERT_TRUE(find_program(program).ok())
      << "these tests run nec2c: install it (Debian: apt install nec2c)";
  std::vector<std::string> decks;
  for (const Design& d : DESIGNS) {
    DeckRequest r = request_for(d);
    decks.push_back(deck_text(build_gamma_deck(r).value()));
    r.ground = ground_named("average");
    r.element = free_element(d.element_length, d.element_diameter, 400.0);
    decks.push_back(deck_text(build_gamma_deck(r).value()));
    decks.push_back(deck_text(build_element_deck(r, d.spacing / 3.0).value()));
  }
  DeckRequest yagi = base_deck_request(parse_base_deck(nec_fixture("yagi28.nec"), 2).value());
  yagi.gamma = {0.375, 4.0, 15.69, 60.84};
  yagi.frequencies = {27.5, 0.25, 5};
  decks.push_back(deck_text(build_gamma_deck(yagi).value()));
  const auto results = run_decks(program, decks);
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(decks[i]);
    ASSERT_TRUE(results[i].ok()) << results[i].error().message;
    for (const NecPoint& p : results[i].value()) {
      EXPECT_TRUE(std::isfinite(p.input.real()) && p.input.real() > 0.0) << p.input;
      EXPECT_TRUE(std::isfinite(p.input.imag())) << p.input;
      EXPECT_GT(p.average_gain, 0.5);
    }
  }
  EXPECT_EQ(results.back().value().size(), 5u);
}

}  // namespace
}  // namespace gamma_match::tune::nec
