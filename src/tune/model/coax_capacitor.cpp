#include "gamma_match/tune/model/coax_capacitor.h"

#include <cmath>

#include "gamma_match/tune/text/length_unit.h"

namespace gamma_match::tune {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PICOFARADS_PER_FARAD = 1e12;
constexpr double KV_PER_MM_PER_V_PER_M = 1e-6;

bool finite_positive(double value) {
  return std::isfinite(value) && value > 0.0;
}

std::string build_fault(const CoaxCapacitorBuild& b) {
  if (!finite_positive(b.capacitance_pf)) return "the capacitance must be above 0 pF";
  if (!finite_positive(b.rod_diameter_in)) return "the capacitor's rod diameter must be above 0";
  if (!finite_positive(b.tube_bore_in))
    return "the capacitor tube's inside diameter must be above 0";
  if (!(b.tube_bore_in > b.rod_diameter_in)) {
    return "the capacitor tube's inside diameter must be larger than the rod inside it";
  }
  if (!std::isfinite(b.dielectric.permittivity) || !(b.dielectric.permittivity >= 1.0)) {
    return "the dielectric's permittivity must be at least 1";
  }
  if (!std::isfinite(b.peak_voltage_v) || !(b.peak_voltage_v >= 0.0)) {
    return "the capacitor's peak voltage is not a finite voltage of 0 or more";
  }
  return {};
}

}  // namespace

CoaxCapacitor design_coax_capacitor(const CoaxCapacitorBuild& build) {
  CoaxCapacitor c;
  c.error = build_fault(build);
  if (!c.ok()) return c;

  const double log_ratio = std::log(build.tube_bore_in / build.rod_diameter_in);
  const double farads_per_metre =
      2.0 * PI * VACUUM_PERMITTIVITY * build.dielectric.permittivity / log_ratio;
  c.pf_per_in = farads_per_metre * PICOFARADS_PER_FARAD * metres_per_inch();
  c.length_in = build.capacitance_pf / c.pf_per_in;

  const double inner_radius_m = build.rod_diameter_in / 2.0 * metres_per_inch();
  const double field_v_per_m = build.peak_voltage_v / (inner_radius_m * log_ratio);
  c.peak_field_kv_per_mm = field_v_per_m * KV_PER_MM_PER_V_PER_M;

  c.breakdown_kv_per_mm = build.dielectric.breakdown_kv_per_mm;
  if (c.breakdown_kv_per_mm) {
    // A capacitor without voltage has an infinite margin, and no warning.
    c.margin = *c.breakdown_kv_per_mm / c.peak_field_kv_per_mm;
    c.margin_warning = *c.margin < MIN_BREAKDOWN_MARGIN;
  }
  return c;
}

}  // namespace gamma_match::tune
