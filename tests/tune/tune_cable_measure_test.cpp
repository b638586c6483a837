// The feed line measured from its open and shorted input impedances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamma_match/tune/model/cable_measure.h"
#include "gamma_match/tune/model/feed_line.h"

namespace gamma_match::tune {
namespace {

// The line's input impedance with the far end open (a load of 1e15 ohms)
// or shorted, every 14.2 kHz from 13.49 to 14.91 MHz.
AntennaTable far_end(const FeedLine& line, double load) {
  std::vector<AntennaPoint> points;
  for (int i = 0; i <= 100; ++i) {
    const double f = 13.49 + 0.0142 * i;
    points.push_back({f, line_input(line, f, load)});
  }
  return AntennaTable(std::move(points));
}

TEST(CableMeasure, FindsTheLine) {
  const std::vector<FeedLine> lines = {
      {50.0, 0.66, 20.0, 8.1, 30.0},  // RG-58, 20 m: beta l past pi several times
      {50.0, 0.66, 1.5, 3.5, 30.0},   // a short jumper: beta l below pi
      {75.0, 0.85, 33.0, 2.0, 30.0},  // a foam 75-ohm run
      {52.0, 0.78, 12.0, 0.0, 30.0},  // lossless
  };
  for (const FeedLine& line : lines) {
    SCOPED_TRACE(testing::Message() << line.impedance << " ohms, " << line.length_m << " m");
    const CableMeasurement m =
        measure_cable(far_end(line, 1e15), far_end(line, 0.0), line.length_m, 14.2);
    ASSERT_TRUE(m.ok()) << m.error;
    EXPECT_NEAR(m.impedance, line.impedance, 1e-3 * line.impedance);
    EXPECT_NEAR(m.velocity_factor, line.velocity_factor, 1e-4);
    // The model's loss at 14.2 MHz, by the square root of frequency.
    EXPECT_NEAR(m.loss_db_per_100m, line.loss_db_per_100m * std::sqrt(14.2 / 30.0), 1e-3);
    EXPECT_EQ(m.points, 101U);
  }
}

TEST(CableMeasure, WrongLengthOrNoCommonBandIsRefused) {
  const FeedLine rg58{50.0, 0.66, 20.0, 8.1, 30.0};
  const CableMeasurement wrong = measure_cable(far_end(rg58, 1e15), far_end(rg58, 0.0), 2.0, 14.2);
  EXPECT_EQ(wrong.error,
            "no velocity factor from 0.3 to 1.0 explains the open and the shorted sweep with "
            "--cable-length 2 m: is the length right, and the far end open and then shorted?");
  const AntennaTable elsewhere({{28.0, {1.0, 2.0}}, {29.0, {1.0, 2.0}}});
  EXPECT_EQ(measure_cable(far_end(rg58, 1e15), elsewhere, 20.0, 14.2).error,
            "the open and the shorted sweep share fewer than two frequencies");
}

}  // namespace
}  // namespace gamma_match::tune
