// The platform's double-precision elementary functions, unchecked; the
// engine calls them only through checked_math.h.
//
// They sit behind a header of their own because the C math header declares a
// global function named `gamma`, which collides with the project's top-level
// namespace. Only platform_math.cpp includes <cmath>, and it opens no
// namespace of that name.
#pragma once

namespace platform_math {

double sqrt(double x);
double log(double x);
double sin(double x);
double cos(double x);
double tan(double x);

}  // namespace platform_math
