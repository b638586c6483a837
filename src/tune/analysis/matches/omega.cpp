#include "gamma_match/tune/analysis/matches/omega.h"

#include <utility>

#include "gamma_match/tune/analysis/tune_report.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

OmegaReport omega_report(const OmegaRequest& request, const LineGeometry& geometry,
                         double rod_length_in, double frequency_mhz, double line_impedance,
                         Impedance design_antenna, Impedance antenna, double power_w) {
  OmegaReport o;
  o.limit_pf = request.limit_pf;
  o.rod_length_in = rod_length_in;
  o.design_antenna = design_antenna;
  o.designed =
      omega_capacitors(geometry, rod_length_in, frequency_mhz, design_antenna, line_impedance);
  if (o.designed.fits()) {
    o.designed_series_reactance = capacitor_reactance(frequency_mhz, o.designed.series_pf);
    o.designed_shunt_reactance = capacitor_reactance(frequency_mhz, o.designed.shunt_pf);
  }
  o.shortest =
      shortest_omega_rod(geometry, frequency_mhz, design_antenna, line_impedance, request.limit_pf);
  o.series_designed = !request.series_pf.has_value();
  o.shunt_designed = !request.shunt_pf.has_value();
  o.evaluated = o.designed.fits() || (request.series_pf && request.shunt_pf);
  o.antenna = antenna;
  o.power_w = power_w;
  if (!o.evaluated) return o;
  o.build = {rod_length_in, request.series_pf.value_or(o.designed.series_pf),
             request.shunt_pf.value_or(o.designed.shunt_pf)};
  o.point = evaluate_omega(geometry, o.build, frequency_mhz, antenna);
  o.mismatch = mismatch_against(o.point.input, line_impedance);
  o.duty = omega_duty(o.point, power_w);
  o.sensitivity = omega_sensitivity(geometry, o.build, frequency_mhz, antenna, line_impedance);
  return o;
}

OmegaCorrection omega_correction(const OmegaReport& omega, const LineGeometry& geometry,
                                 double frequency_mhz, double line_impedance, Impedance reading,
                                 Impedance antenna) {
  OmegaCorrection c;
  c.reading = reading;
  c.antenna = antenna;
  c.needed =
      omega_capacitors(geometry, omega.rod_length_in, frequency_mhz, antenna, line_impedance);
  c.shortest = shortest_omega_rod(geometry, frequency_mhz, antenna, line_impedance, omega.limit_pf);
  if (c.needed.fits()) {
    c.corrected =
        evaluate_omega(geometry, {omega.rod_length_in, c.needed.series_pf, c.needed.shunt_pf},
                       frequency_mhz, antenna);
  }
  return c;
}

std::string omega_misfit_text(const OmegaCorrection& correction, const OmegaReport& omega,
                              double frequency_mhz, double line_impedance, LengthUnit unit) {
  OmegaReport asked = omega;
  asked.designed = correction.needed;
  asked.gamma_rod_in = correction.gamma_rod_in;
  asked.gamma_capacitance_pf = correction.gamma_capacitance_pf;
  asked.shortest = correction.shortest;
  return omega_misfit_text(asked, frequency_mhz, line_impedance, unit);
}

std::string omega_misfit_text(const OmegaReport& omega, double frequency_mhz, double line_impedance,
                              LengthUnit unit) {
  const OmegaCapacitors& c = omega.designed;
  const std::string rod = "the rod of " + length_text(omega.rod_length_in, unit);
  const std::string at = " at " + shortest(frequency_mhz) + " MHz";
  const std::string section = impedance_cell(c.rod_section) + " ohms";
  std::string text;
  switch (c.fit) {
    case OmegaFit::Fits:
      return {};
    case OmegaFit::RodTooLong:
      if (omega.rod_length_in >= wavelength_in(frequency_mhz) / 4.0) {
        text = rod + " is too long for an omega" + at + ": a quarter wave (" +
               length_text(wavelength_in(frequency_mhz) / 4.0, unit) + ") or more is no inductor";
      } else {
        text = rod + " is too long for an omega" + at + ": its section alone gives " + section +
               ", a resistance not below the " + shortest(line_impedance) +
               "-ohm line, and the shunt capacitor can only step the resistance up";
      }
      if (omega.gamma_rod_in) {
        text += format_text("; the gamma alone would be %s with %.2f pF",
                            length_text(*omega.gamma_rod_in, unit).c_str(),
                            omega.gamma_capacitance_pf.value_or(0.0));
      } else {
        text += "; no gamma alone matches either";
      }
      break;
    case OmegaFit::RodTooShort:
      text = rod + " is too short for an omega" + at + ": its section, " + section +
             ", is not inductive enough for a series capacitor";
      break;
    case OmegaFit::Degenerate:
      text = rod + " gives its section no finite resistance" + at + " (" + section + ")";
      break;
  }
  if (omega.shortest.found) {
    text += format_text("; the shortest omega rod for capacitors of at most %s pF is %s",
                        shortest(omega.limit_pf).c_str(),
                        length_text(omega.shortest.rod_length_in, unit).c_str());
  } else {
    text += format_text(
        "; no rod below a quarter wave takes an omega with capacitors of at most "
        "%s pF",
        shortest(omega.limit_pf).c_str());
  }
  return text;
}

void kind_part(const OmegaMatchRequest& w, TuneReport& r, const MeasuredAntenna* measured) {
  const AnalysisRequest& o = r.request;
  const OmegaRequest request{w.capacitor_limit_pf, o.capacitance_pf, w.shunt_capacitance_pf};
  OmegaReport omega =
      omega_report(request, r.geometry, *o.rod_length_in, o.frequency_mhz, o.line_impedance,
                   r.design_antenna.impedance, r.as_built.antenna, o.power_w);
  if (r.design.matched()) {
    omega.gamma_rod_in = r.design.report.length_inches;
    omega.gamma_capacitance_pf = r.design.report.capacitor_pf;
  }
  if (measured != nullptr) {
    omega.correction = omega_correction(omega, r.geometry, o.frequency_mhz, o.line_impedance,
                                        measured->reading, measured->antenna);
    omega.correction->readings_path = measured->readings_path;
    if (r.correction && r.correction->at_design.matched()) {
      omega.correction->gamma_rod_in = r.correction->at_design.change.needed.rod_length_in;
      omega.correction->gamma_capacitance_pf = r.correction->at_design.change.needed.capacitance_pf;
    }
  }
  r.match = std::move(omega);
}

Impedance kind_section_reading(const OmegaMatchRequest& omega, Impedance reading,
                               double frequency_mhz) {
  return reading_without_shunt(reading, frequency_mhz, *omega.shunt_capacitance_pf);
}

AntennaTable kind_section_readings(const OmegaMatchRequest& omega, const AntennaTable& readings) {
  return readings_without_shunt(readings, *omega.shunt_capacitance_pf);
}

SweptMatch swept_match(const OmegaMatchRequest&) {
  return SweptMatch::Omega;
}

std::optional<std::string> kind_design_refusal(const OmegaMatchRequest&, const AnalysisRequest& q,
                                               Impedance antenna, const EngineDesign& design) {
  if (design.matched() || q.rod_length_in) return std::nullopt;
  return kind_design_refusal(GammaRequest{}, q, antenna, design);
}

std::string kind_refusal(const OmegaMatchRequest& omega, const AnalysisRequest& q) {
  if (!q.rod_length_in) return "an omega match needs its rod length as built";
  if ((q.reading || q.readings) && !omega.shunt_capacitance_pf) {
    return "a reading of an omega match needs its shunt capacitor as built";
  }
  return {};
}

std::optional<std::string> kind_misfit(const OmegaReport& omega, const AnalysisRequest& q) {
  if (omega.evaluated) return std::nullopt;
  return "--omega: " + omega_misfit_text(omega, q.frequency_mhz, q.line_impedance, q.unit) +
         "; or give --capacitance and --shunt-capacitance to check a build";
}

nec::NecMatch kind_nec_match(const OmegaReport& o, const TuneReport& report,
                             const nec::NecElement& element) {
  const AnalysisRequest& q = report.request;
  const auto pf = [](bool designed, double value) {
    return designed ? format_text("%.2f", value) : shortest(value);
  };
  nec::NecMatch m;
  m.built = {o.build.rod_length_in, o.build.series_pf};
  m.shunt_pf = o.build.shunt_pf;
  m.from_model_rod = false;
  // The omega's deck says what it is: the rod as given, the capacitors as
  // given or designed to their hundredth.
  m.deck_comments = {
      "omega match for " + shortest(q.frequency_mhz) +
          " MHz by gamma_tune: " + nec::element_description(element),
      "rod " + given_length_text(o.rod_length_in, q.unit) + " of " +
          given_length_text(q.rod_diameter_in(), q.unit) + " diameter at " +
          given_length_text(q.spacing_in(), q.unit) + ", series capacitor " +
          pf(o.series_designed, o.build.series_pf) + " pF, shunt capacitor " +
          pf(o.shunt_designed, o.build.shunt_pf) +
          " pF across the feed (a network on the source segment); the deck's lengths in "
          "inches"};
  m.model_input = o.point.input;
  m.model_swr = o.mismatch.swr;
  m.model_capacitors = o.designed;
  return m;
}

bool kind_coax(const OmegaReport& w, double power_w, CoaxReport& c) {
  c.corrected = w.correction && w.correction->needed.fits();
  c.build.capacitance_pf = c.corrected ? w.correction->needed.series_pf : w.build.series_pf;
  c.build.peak_voltage_v = c.corrected
                               ? omega_duty(w.correction->corrected, power_w).series.voltage_peak_v
                               : w.duty.series.voltage_peak_v;
  c.gamma_rod_in = w.rod_length_in;
  return true;
}

void kind_swept_build(const OmegaReport& w, SweepReport& s) {
  const OmegaBuild& b = w.build;
  s.built = {b.rod_length_in, b.series_pf};
  s.shunt_pf = b.shunt_pf;
  s.corrected = false;
  if (w.correction && w.correction->needed.fits()) {
    s.built.capacitance_pf = w.correction->needed.series_pf;
    s.shunt_pf = w.correction->needed.shunt_pf;
    s.corrected = true;
  }
}

}  // namespace gamma_match::tune
