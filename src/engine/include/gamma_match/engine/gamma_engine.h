// The gamma match engine: all computation of one design.
//
// A design runs through these operations in this order:
//   compute_wave_quantities -> half_diameter_sum / spacing_accepted ->
//   compute_gamma_section -> run_length_scan (which refines a match or a
//   resistance peak) -> build_match_report (Matched designs only).
// compute_design makes every step after the spacing test in one call, for
// a caller that has all seven answers at once.
//
// Every named quantity is a single-precision float; every formula is
// evaluated in double precision in a fixed order and rounded once when it is
// stored. The engine writes nothing and never stops on its own arithmetic:
// divisions by zero and invalid operations give infinities and NaN, which
// flow on. Only the five checked elementary functions can end a run, through
// the math fault handler below.
#pragma once

#include <cstdint>

namespace gamma_match::engine {

// ---------------------------------------------------------------------------
// Records

// The seven answers of one design, in the order the dialog asks them. D, d
// and S share one length unit of the user's choice.
struct DesignInputs {
  float frequency_mhz = 0.0f;
  float feed_resistance = 0.0f;   // R, ohms
  float feed_reactance = 0.0f;    // X, ohms
  float line_impedance = 0.0f;    // Zf, ohms
  float element_diameter = 0.0f;  // D
  float rod_diameter = 0.0f;      // d
  float rod_spacing = 0.0f;       // S, centre to centre
};

// A complex value with single-precision parts, passed by value.
struct Complex {
  float re = 0.0f;
  float im = 0.0f;
};

inline constexpr Complex COMPLEX_ONE{1.0f, 0.0f};
inline constexpr Complex COMPLEX_J{0.0f, 1.0f};

// Constants hold the single-precision value nearest to their written value;
// that stored value is what enters the formulas.
inline constexpr float SPEED_OF_LIGHT = 2.9979e8f;            // 299790016 m/s
inline constexpr float PI_SINGLE = 3.14159265358979f;         // 3.14159274
inline constexpr float HALF_FREE_SPACE_IMPEDANCE = 188.365f;  // 188.365005 ohms
inline constexpr float CM_PER_INCH = 2.54f;                   // 2.53999996
inline constexpr float PICOFARADS_PER_FARAD = 1e12f;          // 999999995904
inline constexpr float NEWTON_TOLERANCE = 1.0e-4f;            // 9.99999975e-5
inline constexpr int SCAN_STEPS = 294;
inline constexpr int NEWTON_ITERATIONS = 6;

// Frequency and free-space wavelength of one design.
struct WaveQuantities {
  float f_hz = 0.0f;
  float speed_of_light = 0.0f;
  float pi = 0.0f;  // every formula that needs pi reads this field
  float wavelength_m = 0.0f;
  float wavelength_in = 0.0f;  // all rod lengths are in inches
};

// The gamma rod and the element as a two-wire line of unequal conductors:
// the quantities that do not depend on the rod length.
struct GammaSection {
  float half_diameter_sum = 0.0f;  // D/2 + d/2, the bound S must exceed
  float spacing_arg = 0.0f;        // (4S^2 - D^2 - d^2) / (2Dd)
  float spacing_acosh = 0.0f;
  Complex section_impedance;  // characteristic impedance Z0 (im is 0)
  float rod_arg = 0.0f;       // (4S^2 - D^2 + d^2) / (4Sd)
  float element_arg = 0.0f;   // (4S^2 + D^2 - d^2) / (4SD)
  float rod_acosh = 0.0f;
  float element_acosh = 0.0f;
  float step_up = 0.0f;          // (1 + rod_acosh / element_acosh)^2
  Complex stepped_up_impedance;  // (R * step_up, X * step_up)
};

// The electrical state of the rod at one length: what evaluate_at_length
// sets. The scan's current step and the refinement's current point are both
// one of these.
struct RodPoint {
  float theta = 0.0f;  // electrical length, radians
  float tan_theta = 0.0f;
  float shunt_reactance = 0.0f;   // reactance of the shorted section, ohms
  Complex input_impedance;        // at the feed end, ohms
  float input_resistance = 0.0f;  // exact copy of input_impedance.re
};

// The length scan's state for one design.
struct LengthScan {
  float step_length = 0.0f;  // 10 / f inches
  std::int32_t step_number = 0;
  float previous_resistance = -1.0f;
  float rod_length = 0.0f;  // keeps the stopping step's length
  RodPoint point;
};

enum class OutcomeKind { Matched, PeakBelowFeed, NoSolutionInQuarterWave };

struct ScanOutcome {
  OutcomeKind kind = OutcomeKind::NoSolutionInQuarterWave;
  bool converged = false;               // Matched only
  float largest_feed_impedance = 0.0f;  // the two no-solution kinds
  // After a refinement (Matched, PeakBelowFeed): the refined rod length and
  // the point there, which the report of a Matched design reads.
  float refined_length = 0.0f;
  RodPoint refined;
  LengthScan scan;  // the scan as it stopped; rod_length is the stopping step's
};

// The ten values of a matched design's report.
struct MatchReport {
  float length_deg = 0.0f;
  float length_feet = 0.0f;
  float length_inches = 0.0f;
  float length_cm = 0.0f;
  float capacitor_pf = 0.0f;
  float capacitor_reactance = 0.0f;
  float shunt_reactance = 0.0f;
  float shunt_inductance_uh = 0.0f;
  float step_up = 0.0f;
  Complex stepped_up_impedance;
};

// Everything the engine computes for one design.
struct Design {
  WaveQuantities wave;
  GammaSection section;
  ScanOutcome outcome;
  MatchReport report;  // Matched outcomes only; all zero otherwise
};

// ---------------------------------------------------------------------------
// Checked elementary functions
//
// The engine's square roots, logarithms, sines, cosines and tangents are
// checked before they are evaluated. A rejected argument is handed to the
// installed handler, which must not return: the program's handler ends the
// process; a library user may throw. Without an installed handler, or when
// the handler returns after all, a MathFaultError is thrown; no value of a
// rejected argument ever reaches the computation.

enum class MathFaultKind { Domain, Singularity };

struct MathFault {
  const char* function;  // "sqrt", "log", "sin", "cos" or "tan"
  MathFaultKind kind;
};

using MathFaultHandler = void (*)(const MathFault& fault);

// Installs the handler for rejected arguments (nullptr restores the default,
// which throws MathFaultError). Returns the previous handler.
MathFaultHandler set_math_fault_handler(MathFaultHandler handler);

struct MathFaultError {
  MathFault fault;
};

// ---------------------------------------------------------------------------
// Operations, in the order a design uses them. None of them writes anything
// or keeps state between calls, and none allocates (a MathFaultError thrown
// for a rejected argument aside).

// The wave quantities of frequency f (MHz). f = 0 gives f_hz = 0 and infinite
// wavelengths; nothing is checked here.
WaveQuantities compute_wave_quantities(float frequency_mhz);

// D/2 + d/2 stored in single precision: the bound shown in the spacing prompt.
float half_diameter_sum(float element_diameter, float rod_diameter);

// True when S exceeds D/2 + d/2 evaluated in double precision. Equality is
// refused; a NaN on either side accepts.
bool spacing_accepted(float element_diameter, float rod_diameter, float rod_spacing);

// The line model of an accepted design (half_diameter_sum included); reads
// pi from the wave quantities. Degenerate diameters can end the run through
// the math fault handler (sqrt or log of an argument below 1).
GammaSection compute_gamma_section(const DesignInputs& inputs, const WaveQuantities& wave);

// The scan of up to SCAN_STEPS steps of 10/f inches, stopped by the first
// resistance that is not above the previous one (a peak, refined and reported
// as PeakBelowFeed) or that reaches Zf (a match, refined and reported as
// Matched). Ends the run through the math fault handler when a tangent meets
// an infinite or NaN angle (f = 0; a refinement step divided by zero).
ScanOutcome run_length_scan(const DesignInputs& inputs, const WaveQuantities& wave,
                            const GammaSection& section);

// The ten report values of a Matched outcome, from its refined point. Values
// are computed as they come out; nothing is checked.
MatchReport build_match_report(const ScanOutcome& outcome, const WaveQuantities& wave,
                               const GammaSection& section);

// The whole design of answers whose spacing has been accepted: the wave
// quantities, the line model, the scan with its refinement and, for a match,
// the report, each by the operation above and bit for bit what those calls
// give one after another. Ends the run through the math fault handler where
// they do.
Design compute_design(const DesignInputs& inputs);

}  // namespace gamma_match::engine
