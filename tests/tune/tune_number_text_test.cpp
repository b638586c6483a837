// The figures formatted with std::to_chars give the bytes snprintf gives,
// on a large randomised table of doubles: every bit pattern (huge, tiny,
// subnormal, NaN and infinite among them), decimals typed to a few places
// and the halfway cases of rounding.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {
namespace {

std::string printed(const char* format, int a, int b, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a, b, value);
  return buffer;
}

std::string printed(const char* format, int a, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a, value);
  return buffer;
}

// Doubles of every kind, from one seed.
class Doubles {
 public:
  explicit Doubles(std::uint64_t seed) : random_(seed) {}

  double next() {
    switch (random_() % 6) {
      case 0:  // any bit pattern
        return std::bit_cast<double>(random_());
      case 1: {  // a decimal typed to a few places, and its neighbours
        const auto places = static_cast<int>(random_() % 10);
        const double v =
            static_cast<double>(static_cast<std::int64_t>(random_() % 20000001) - 10000000) /
            std::pow(10.0, places);
        return neighbour(v);
      }
      case 2: {  // a halfway case: an odd multiple of a power of two
        const auto odd = static_cast<double>(2 * (random_() % 100000) + 1);
        return neighbour(odd * std::ldexp(1.0, -static_cast<int>(random_() % 20)));
      }
      case 3:  // the figures of a sweep: ohms, MHz, SWR
        return neighbour(std::uniform_real_distribution<double>(-2000.0, 2000.0)(random_));
      case 4:  // large and small magnitudes
        return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random_),
                          static_cast<int>(random_() % 200) - 100);
      default: {
        static const std::vector<double> SPECIAL = {0.0,
                                                    -0.0,
                                                    0.5,
                                                    -0.5,
                                                    1.5,
                                                    2.5,
                                                    0.125,
                                                    0.005,
                                                    1e22,
                                                    1e23,
                                                    9.5,
                                                    99.995,
                                                    std::numeric_limits<double>::max(),
                                                    -std::numeric_limits<double>::max(),
                                                    std::numeric_limits<double>::min(),
                                                    std::numeric_limits<double>::denorm_min(),
                                                    std::numeric_limits<double>::infinity(),
                                                    -std::numeric_limits<double>::infinity(),
                                                    std::numeric_limits<double>::quiet_NaN(),
                                                    -std::numeric_limits<double>::quiet_NaN()};
        return SPECIAL[random_() % SPECIAL.size()];
      }
    }
  }

 private:
  double neighbour(double v) {
    switch (random_() % 3) {
      case 0:
        return std::nextafter(v, -INFINITY);
      case 1:
        return std::nextafter(v, INFINITY);
      default:
        return v;
    }
  }

  std::mt19937_64 random_;
};

TEST(NumberText, FixedIsPrintfsFixed) {
  Doubles doubles(20270103);
  int compared = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const double v = doubles.next();
    const int decimals = static_cast<int>(static_cast<unsigned>(i) % 19);
    const int width = static_cast<int>(static_cast<unsigned>(i / 19) % 14);
    const std::string ours = fixed_text(v, decimals, width);
    const std::string theirs = printed("%*.*f", width, decimals, v);
    if (ours != theirs) {
      ADD_FAILURE() << std::hexfloat << v << " decimals " << decimals << " width " << width << ": "
                    << ours << " against " << theirs;
      if (++compared > 20) return;
    }
  }
}

TEST(NumberText, AppendedFixedFollowsWhatIsThere) {
  std::string out = "R ";
  append_fixed(out, 52.096, 2, 8);
  append_fixed(out, -1.7, 3);
  EXPECT_EQ(out, "R    52.10-1.700");
  // Beyond the decimals to_chars is asked for, printf itself.
  EXPECT_EQ(fixed_text(1.0 / 3.0, 70), printed("%*.*f", 0, 70, 1.0 / 3.0));
}

TEST(NumberText, GeneralIsPrintfsGeneral) {
  Doubles doubles(1420);
  int compared = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const double v = doubles.next();
    const int digits = static_cast<int>(static_cast<unsigned>(i) % 21);
    const std::string ours = general_text(v, digits);
    const std::string theirs = printed("%.*g", digits, v);
    if (ours != theirs) {
      ADD_FAILURE() << std::hexfloat << v << " digits " << digits << ": " << ours << " against "
                    << theirs;
      if (++compared > 20) return;
    }
  }
}

}  // namespace
}  // namespace gamma_match::tune
