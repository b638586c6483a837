// The gamma section as a two-wire line of unequal round conductors, shorted
// at the strap: the parts of its model that the engine uses internally.
#pragma once

namespace gamma_match::engine {

// Inverse hyperbolic cosine as log(sqrt(x*x - 1) + x), evaluated in double
// and stored once. An argument of exactly 1 gives 0. Between -1 and 1 the
// square root is a domain failure, at -1 or below the logarithm is; either
// ends the run through the math fault handler.
float acosh_by_log(float x);

}  // namespace gamma_match::engine
