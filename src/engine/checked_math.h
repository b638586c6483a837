// The five elementary functions of the engine, in double precision, each
// examining its argument before evaluating it.
//
// A rejected argument is handed to the installed math fault handler
// (set_math_fault_handler), which does not return; no value comes back to the
// caller. Every other argument is evaluated by the platform's math library.
#pragma once

namespace gamma_match::engine {

// NaN, -inf or a negative value other than -0 is a domain failure; +inf
// gives +inf and -0 gives -0.
double checked_sqrt(double x);

// NaN, -inf or a negative value other than -0 is a domain failure; a zero of
// either sign is a singularity; +inf gives +inf.
double checked_log(double x);

// NaN or an infinity is a domain failure; every finite argument is reduced
// and evaluated, whatever its size.
double checked_sin(double x);
double checked_cos(double x);
double checked_tan(double x);

}  // namespace gamma_match::engine
