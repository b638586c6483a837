// The tower's NEC-2 deck: what it models and what it refuses.
#include "gamma_match/tune/nec/tower_deck.h"

#include <gtest/gtest.h>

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

// On the ground alone the tower stands on it, fed at its foot; with radials
// it stands on their hub above the ground, fed on its lowest segment, and
// nothing touches the ground. Either way over average ground, in metres.
TEST(TowerDeck, GroundAloneAndRadials) {
  const TowerModel bare{1620.0, 18.0, 0, 0.0, 1.83};
  const NecOutcome<std::string> alone = tower_base_deck(bare);
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  const std::vector<std::string> a = cards_of(alone.value());
  EXPECT_EQ(count_of(a, "GW "), 1);
  EXPECT_EQ(count_of(a, "GW 1 11 0 0 0 0 0 1620 9"), 1);
  EXPECT_EQ(count_of(a, "GN 2 0 0 0 13 0.005"), 1);
  EXPECT_EQ(count_of(a, "GS 0 0 0.0254"), 1);
  EXPECT_EQ(count_of(a, "EX 0 1 1 0 1 0"), 1);
  EXPECT_EQ(count_of(a, "FR 0 1 0 0 1.83 0"), 1);
  EXPECT_EQ(a.back(), "EN");

  TowerModel radials = bare;
  radials.radials = 60;
  radials.radial_length_in = 1560.0;
  const NecOutcome<std::string> with = tower_base_deck(radials);
  ASSERT_TRUE(with.ok());
  const std::vector<std::string> w = cards_of(with.value());
  EXPECT_EQ(count_of(w, "GW "), 61);
  EXPECT_EQ(count_of(w, "GW 1 11 0 0 6 0 0 1620 9"), 1);
  EXPECT_EQ(count_of(w, "GW 2 10 0 0 6 1560 0 6 0.0404"), 1);    // the first radial, along x
  EXPECT_EQ(count_of(w, "GW 7 10 0 0 6 1351 780 6 0.0404"), 1);  // the sixth, at 30 degrees
  EXPECT_NE(with.value().find("with 60 radials of 1560.00 in"), std::string::npos);
  for (const std::string& card : w) EXPECT_LE(card.size(), MAX_CARD_LENGTH) << card;
}

// A tower so fat that its segments are shorter than two radii, and radials
// beyond the limit, are refused.
TEST(TowerDeck, RefusedModels) {
  const NecOutcome<std::string> fat = tower_base_deck({100.0, 20.0, 0, 0.0, 1.83});
  ASSERT_FALSE(fat.ok());
  EXPECT_EQ(fat.error().kind, NecErrorKind::DeckRefused);
  const NecOutcome<std::string> many =
      tower_base_deck({1620.0, 18.0, MAX_RADIALS + 1, 100.0, 1.83});
  EXPECT_FALSE(many.ok());
}

}  // namespace
}  // namespace gamma_match::tune::nec
