// glibc's <math.h> declares the legacy function gamma() at global scope
// (g++ always defines _GNU_SOURCE), and that name collides with the
// project's namespace gamma in every file that includes <cmath>. Read before
// anything else in each translation unit of gamma_tune and its tests, this
// header has <math.h> declare the function under another name; its include
// guard keeps every later inclusion from declaring it again.
#pragma once

#define gamma gamma_legacy_libm_function
#include <math.h>
#undef gamma
