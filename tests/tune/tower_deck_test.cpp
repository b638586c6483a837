// The tower's NEC-2 deck: what it models and what it refuses.
#include "gamma_match/tune/nec/tower_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"

namespace gamma_match::tune::nec {
namespace {

std::vector<std::string> cards_of(const std::string& deck) {
  std::vector<std::string> cards;
  std::istringstream lines(deck);
  for (std::string line; std::getline(lines, line);) cards.push_back(line);
  return cards;
}

int count_of(const std::vector<std::string>& cards, const std::string& start) {
  int n = 0;
  for (const std::string& card : cards) n += card.starts_with(start) ? 1 : 0;
  return n;
}

// The tower is a cage of 8 thin wires. On the ground alone each of its
// wires stands on it, fed at its foot (the sources in parallel); with
// radials it stands on a stub from their hub above the ground, fed on the
// stub, spokes out to its wires, and nothing touches the ground. Either
// way over average ground, in metres, the tapers from the foot doubling up
// to the fortieth of a wavelength.
TEST(TowerDeck, GroundAloneAndRadials) {
  const TowerModel bare{1620.0, 18.0, 0, 0.0, 1.83};
  EXPECT_EQ(tower_base_share(bare), 8);
  const NecOutcome<std::string> alone = tower_base_deck(bare);
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  const std::vector<std::string> a = cards_of(alone.value());
  EXPECT_EQ(count_of(a, "GW "), 8 * 5);
  EXPECT_EQ(count_of(a, "GW 1 1 9.86426 0 0 9.86426 0 12 0.592105"), 1);
  EXPECT_EQ(count_of(a, "GW 5 9 9.86426 0 180 9.86426 0 1620 0.592105"), 1);
  EXPECT_EQ(count_of(a, "GW 6 1 6.97508 6.97508 0 6.97508 6.97508 12 0.592105"), 1);
  EXPECT_EQ(count_of(a, "EX 0 "), 8);
  EXPECT_EQ(count_of(a, "EX 0 36 1 0 1 0"), 1);
  EXPECT_EQ(count_of(a, "GN 2 0 0 0 13 0.005"), 1);
  EXPECT_EQ(count_of(a, "GS 0 0 0.0254"), 1);
  EXPECT_EQ(count_of(a, "FR 0 1 0 0 1.83 0"), 1);
  EXPECT_EQ(a.back(), "EN");

  TowerModel radials = bare;
  radials.radials = 60;
  radials.radial_length_in = 1560.0;
  EXPECT_EQ(tower_base_share(radials), 1);
  const NecOutcome<std::string> with = tower_base_deck(radials);
  ASSERT_TRUE(with.ok());
  const std::vector<std::string> w = cards_of(with.value());
  EXPECT_EQ(count_of(w, "GW "), 1 + 8 + 8 * 6 + 60 * 5);
  EXPECT_EQ(count_of(w, "GW 1 1 0 0 6 0 0 12 0.592105"), 1);         // the stub
  EXPECT_EQ(count_of(w, "GW 2 1 0 0 12 9.86426 0 12 0.592105"), 1);  // the first spoke
  EXPECT_EQ(count_of(w, "GW 10 1 9.86426 0 12 9.86426 0 21.8643 0.592105"), 1);
  EXPECT_EQ(count_of(w, "GW 58 1 0 0 6 12 0 6 0.0404"), 1);  // the first radial, along x
  EXPECT_EQ(count_of(w, "GW 62 9 180 0 6 1560 0 6 0.0404"), 1);
  EXPECT_EQ(count_of(w, "EX 0 "), 1);
  EXPECT_EQ(count_of(w, "EX 0 1 1 0 1 0"), 1);
  std::string comment = with.value();
  for (std::size_t at; (at = comment.find("\nCM ")) != std::string::npos;) {
    comment.replace(at, 4, 1, ' ');
  }
  EXPECT_NE(comment.find("as a cage of 8 wires of 1.18 in on 9.86 in, with 60 radials of "
                         "1560.00 in"),
            std::string::npos);
  for (const std::string& card : w) EXPECT_LE(card.size(), MAX_CARD_LENGTH) << card;
}

// Radials beyond the limit, a tower in free space, and a gamma wire within
// the cage are refused.
TEST(TowerDeck, RefusedModels) {
  TowerModel many{1620.0, 18.0, MAX_RADIALS + 1, 100.0, 1.83};
  TowerModel free{1620.0, 18.0, 0, 0.0, 1.83, ground_named("free")};
  for (const TowerModel& t : {many, free}) {
    const NecOutcome<std::string> deck = tower_base_deck(t);
    ASSERT_FALSE(deck.ok());
    EXPECT_EQ(deck.error().kind, NecErrorKind::DeckRefused);
  }
  const NecOutcome<std::string> inside =
      shunt_fed_deck({1620.0, 18.0, 0, 0.0, 1.83}, {0.5, 10.0, 800.0, 300.0});
  ASSERT_FALSE(inside.ok());
  EXPECT_NE(inside.error().message.find("meets the tower's cage, of 9.864 in radius"),
            std::string::npos)
      << inside.error().message;
}

// The audit's tower: 135 ft of 15.2 in equivalent diameter, a gamma wire
// of 1/2 in at 18 in from its axis, at 1.83 MHz.
TowerModel audit_tower(int radials, int cage_wires) {
  TowerModel t{1620.0, 15.2, radials, radials > 0 ? 1560.0 : 0.0, 1.83};
  t.cage_wires = cage_wires;
  return t;
}

struct Gw {
  int segments = 0;
  Point from{};
  Point to{};
  double radius = 0.0;
  double segment() const {
    return std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]) / segments;
  }
};

std::vector<Gw> wires_of(const std::string& deck) {
  std::vector<Gw> wires;
  for (const std::string& card : cards_of(deck)) {
    Gw w;
    int tag = 0;
    if (std::sscanf(card.c_str(), "GW %d %d %lf %lf %lf %lf %lf %lf %lf", &tag, &w.segments,
                    &w.from[0], &w.from[1], &w.from[2], &w.to[0], &w.to[1], &w.to[2],
                    &w.radius) == 9) {
      wires.push_back(w);
    }
  }
  return wires;
}

// The cage has the tower's equivalent radius, for 8 wires and 16 alike.
TEST(TowerDeck, TheCageHasTheTowersEquivalentRadius) {
  for (const int n : {8, 16}) {
    SCOPED_TRACE(n);
    const TowerCage cage = tower_cage(audit_tower(60, n));
    EXPECT_EQ(cage.wires, n);
    EXPECT_NEAR(std::pow(n * cage.wire_radius * std::pow(cage.radius, n - 1), 1.0 / n), 7.6, 1e-9);
  }
  EXPECT_EQ(tower_model_text(audit_tower(60, 8)), "a cage of 8 wires of 1 in on 8.33 in");
}

// Every deck of the tower keeps the gamma decks' segment rules: no segment
// under two radii of its wire, and segments that meet within a factor of
// five of each other, a strap near the feed too, and the page's close wire
// (1 in at 12 in from the axis of an 18 in tower) beside the cage.
TEST(TowerDeck, TheSegmentRulesHold) {
  const ShuntFeed feed{0.5, 18.0, 784.0, 315.0};
  const ShuntFeed low{0.5, 18.0, 120.0, 315.0};
  const ShuntFeed close{1.0, 12.0, 1300.0, 180.0};
  for (const int radials : {60, 0}) {
    for (const int n : {8, 16}) {
      SCOPED_TRACE(radials * 100 + n);
      TowerModel thick = audit_tower(radials, n);
      thick.diameter_in = 18.0;
      for (const NecOutcome<std::string>& deck :
           {tower_base_deck(audit_tower(radials, n)), shunt_fed_deck(audit_tower(radials, n), feed),
            shunt_fed_deck(audit_tower(radials, n), low), shunt_fed_deck(thick, close)}) {
        ASSERT_TRUE(deck.ok()) << deck.error().message;
        const std::vector<Gw> wires = wires_of(deck.value());
        for (const Gw& w : wires) EXPECT_GE(w.segment() / w.radius, REFUSED_SEGMENT_RATIO);
        for (const Gw& a : wires) {
          for (const Gw& b : wires) {
            bool meet = false;
            for (const Point& p : {a.from, a.to}) {
              for (const Point& q : {b.from, b.to}) {
                meet = meet || std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) < 1e-3;
              }
            }
            if (meet) {
              EXPECT_LE(a.segment(), MAX_JUNCTION_RATIO * b.segment());
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune::nec
