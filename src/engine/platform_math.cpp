#include "engine/platform_math.h"

#include <cmath>

namespace platform_math {

double sqrt(double x) {
  return std::sqrt(x);
}
double log(double x) {
  return std::log(x);
}
double sin(double x) {
  return std::sin(x);
}
double cos(double x) {
  return std::cos(x);
}
double tan(double x) {
  return std::tan(x);
}

}  // namespace platform_math
