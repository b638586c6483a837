#include "gamma_match/tune/analysis/analysis.h"

#include <gamma_match/engine/gamma_engine.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "gamma_match/tune/analysis/feed_line_report.h"
#include "gamma_match/tune/analysis/matches/t_match.h"
#include "gamma_match/tune/model/design.h"
#include "gamma_match/tune/model/model_inverse.h"
#include "gamma_match/tune/nec/nec_refine_check.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/length_unit.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune {

namespace {

// The request refused, or NEC-2 failed: the failure ends the analysis.
struct Stop {
  AnalysisFailure failure;
};

Stop refused(std::string message) {
  return {{std::move(message), std::nullopt}};
}

Stop nec_failed(const nec::NecError& error) {
  return {{error.message, error.kind}};
}

std::string impedance_text(Impedance z) {
  return impedance_cell(z) + " ohms";
}

std::string math_fault_text(const engine::MathFaultError& e) {
  return std::string("the design fails in ") + e.fault.function +
         (e.fault.kind == engine::MathFaultKind::Domain ? " (domain error)" : " (singularity)");
}

// The gamma section's line model, which the geometry alone decides: what a
// reading is run back through before the design is known.
LineGeometry geometry_of_inputs(const engine::DesignInputs& inputs) {
  const engine::WaveQuantities wave = engine::compute_wave_quantities(inputs.frequency_mhz);
  const engine::GammaSection section = engine::compute_gamma_section(inputs, wave);
  return {section.section_impedance.re, section.step_up};
}

// "which covers 14 to 14.4 MHz", or "which has one frequency, 14.2 MHz".
std::string file_range_text(const AntennaFile& file) {
  const AntennaTable& table = file.table;
  if (table.points().size() == 1) {
    return format_text("%s, which has one frequency, %s MHz", visible_bytes(file.name).c_str(),
                       shortest(table.first_mhz()).c_str());
  }
  return format_text("%s, which covers %s to %s MHz", visible_bytes(file.name).c_str(),
                     shortest(table.first_mhz()).c_str(), shortest(table.last_mhz()).c_str());
}

// The element given to NEC-2: its own impedance at the design frequency
// (and across the sweep) takes the place of R + jX.
struct NecSide {
  nec::NecElement element;
  nec::BareElement bare;
  std::optional<AntennaTable> band;
  std::optional<nec::TaperStudy> taper;
};

}  // namespace

std::string request_refusal(const AnalysisRequest& q) {
  const int sources =
      static_cast<int>(q.antenna.has_value()) + static_cast<int>(q.reading.has_value()) +
      static_cast<int>(q.readings.has_value()) + static_cast<int>(q.nec.has_value());
  if (sources > 1) {
    return "an antenna file, a reading, a file of readings and the element to NEC-2 each give the "
           "antenna impedance: use one";
  }
  if (!q.impedance && sources == 0 && !q.runs_nec()) {
    return "the antenna impedance R + jX is needed without an antenna file, a reading or the "
           "element to NEC-2";
  }
  for (const std::optional<AntennaFile>* file : {&q.antenna, &q.readings}) {
    if (*file && (*file)->table.points().empty()) {
      return visible_bytes((*file)->name) + " holds no frequency";
    }
  }
  if ((q.reading || q.readings) && !(q.rod_length_in && q.capacitance_pf)) {
    return "a reading of the match as built needs its rod length and capacitor";
  }
  if (std::string refusal =
          std::visit([&q](const auto& kind) { return kind_refusal(kind, q); }, q.match);
      !refusal.empty()) {
    return refusal;
  }
  if (q.nec && !q.nec->element_length_in && q.nec->element_taper_in.empty() &&
      q.nec->base_deck_name.empty()) {
    return "the element to NEC-2 needs its length or a base deck";
  }
  return {};
}

namespace {

// The sweep's frequencies, none without a sweep.
std::vector<double> grid_of(const AnalysisRequest& q) {
  return q.sweep ? sweep_frequencies(*q.sweep) : std::vector<double>{};
}

// A file across the band must cover the sweep: none when it does, else
// the refusal.
std::optional<AnalysisFailure> sweep_outside(const AnalysisRequest& q, const AntennaFile& file) {
  const std::vector<double> frequencies = grid_of(q);
  if (frequencies.empty() || file.table.covers(frequencies.front(), frequencies.back())) {
    return std::nullopt;
  }
  return refusal_of(
      format_text("--sweep %s to %s MHz reaches outside %s", shortest(frequencies.front()).c_str(),
                  shortest(frequencies.back()).c_str(), file_range_text(file).c_str()));
}

// A file that gives the antenna at the design frequency must reach it:
// none when it does, else the refusal.
std::optional<AnalysisFailure> design_frequency_outside(const AnalysisRequest& q,
                                                        const AntennaFile& file) {
  const double f = q.frequency_mhz;
  if (file.table.covers(f, f)) return std::nullopt;
  return refusal_of(format_text("--frequency %s MHz lies outside %s", shortest(f).c_str(),
                                file_range_text(file).c_str()));
}

// The antenna across the band that --band and the tuning chart are for:
// the readings run back when a file of them gave the antenna, else `band`
// (the antenna file's or NEC-2's), or nullptr.
const AntennaTable* band_table(const MeasuredAntenna* measured, const AntennaTable* band) {
  return measured != nullptr && !measured->readings_path.empty() ? &measured->inferred : band;
}

// The rod and capacitor with the lowest worst-case SWR across --band, on
// the antenna across it (band_table), from the design's match.
Stage<BandMatch> band_stage(const AnalysisRequest& q, const TuneReport& report,
                            const AntennaTable* table) {
  const BandRequest& b = *q.band;
  if (table == nullptr) {
    return refusal_of(
        "--band needs the antenna across the band: --antenna, --measured-file, or the "
        "element to NEC-2 with --sweep");
  }
  if (!table->covers(b.from_mhz, b.to_mhz)) {
    const std::string where = q.antenna    ? visible_bytes(q.antenna->name)
                              : q.readings ? visible_bytes(q.readings->name)
                                           : std::string("NEC-2's sweep");
    return refusal_of(
        format_text("--band %s to %s MHz reaches outside %s, which covers %s to %s MHz",
                    shortest(b.from_mhz).c_str(), shortest(b.to_mhz).c_str(), where.c_str(),
                    shortest(table->first_mhz()).c_str(), shortest(table->last_mhz()).c_str()));
  }
  if (!report.design.matched()) {
    return refusal_of(
        "--band starts from the match at the design frequency, and these parameters have "
        "none");
  }
  return match_for_band(report.geometry, q.line_impedance, AntennaSource(table),
                        designed_match(report.design), b.from_mhz, b.to_mhz, table->first_mhz(),
                        table->last_mhz());
}

// The SWR over strap and capacitor around the build: at the design
// frequency on the antenna found there, or the worst case across the
// report's band match on `table` (band_table); the best point is the
// band's answer, the correction or the design.
TuningChart tuning_chart_stage(const AnalysisRequest& q, const TuneReport& report,
                               const AntennaTable* table) {
  const double f0 = q.frequency_mhz;
  const BuiltMatch build = report.as_built.built;
  BuiltMatch best = build;
  if (report.band_match) {
    best = report.band_match->band.build;
  } else if (report.correction && report.correction->at_design.matched()) {
    best = report.correction->at_design.change.needed;
  } else if (report.design.matched()) {
    best = designed_match(report.design);
  }
  const LineGeometry geometry = report.geometry;
  const double line = q.line_impedance;
  std::function<double(const BuiltMatch&)> swr_of;
  if (report.band_match) {
    const std::vector<double> frequencies =
        band_frequencies(report.band_match->from_mhz, report.band_match->to_mhz);
    const BandWorstCase worst(geometry, line, AntennaSource(table), frequencies);
    swr_of = [worst](const BuiltMatch& b) { return worst.worst(b); };
  } else {
    const Impedance antenna = report.as_built.antenna;
    swr_of = [geometry, line, antenna, f0](const BuiltMatch& b) {
      return TunedSystem{geometry, b, line, AntennaSource(antenna)}.swr_at(f0);
    };
  }
  TuningChart chart = tuning_chart(swr_of, build, best);
  chart.frequency_mhz = f0;
  if (report.band_match) {
    chart.band = true;
    chart.from_mhz = report.band_match->from_mhz;
    chart.to_mhz = report.band_match->to_mhz;
  }
  return chart;
}

// An element's lengths, shorter and longer, at which a gamma matches.
struct ElementLengths {
  std::optional<double> shorter;
  std::optional<double> longer;
};

// The refusal of a design without a match that gives the element's
// lengths at which NEC-2's bare element is matched.
std::string element_lengths_text(const AnalysisRequest& q, const EngineDesign& design,
                                 const ElementLengths& lengths) {
  const double given = *q.nec->element_length_in;
  std::vector<std::string> moves;
  if (lengths.shorter) {
    moves.push_back("cut to " + length_text(*lengths.shorter, q.unit) + " (" +
                    length_text(given - *lengths.shorter, q.unit) + " shorter)");
  }
  if (lengths.longer) {
    moves.push_back("lengthened to " + length_text(*lengths.longer, q.unit) + " (" +
                    length_text(*lengths.longer - given, q.unit) + " longer)");
  }
  return format_text(
      "no gamma match is possible with these parameters (largest feed line impedance possible "
      "is %.4f ohms): NEC-2's bare element is matched at %s MHz %s: change the element so, or "
      "give --rod-length and --capacitance",
      static_cast<double>(design.outcome.largest_feed_impedance), shortest(q.frequency_mhz).c_str(),
      (moves.size() == 2 ? moves[0] + " or " + moves[1] : moves[0]).c_str());
}

// The lengths nearest the given one, shorter and longer, to cut a
// straight element to, known to NEC-2 by its length, at which the gamma
// matches NEC-2's bare element (`side`, of which the design takes
// `share`), to the report's precision; none for any other element, or
// where none within a quarter of its length does.
ElementLengths matched_element_lengths(const AnalysisRequest& q, const DesignAntenna& antenna,
                                       const NecSide* side, const nec::NecRunner& runner,
                                       double share) {
  if (side == nullptr || antenna.source != ImpedanceSource::Nec || !q.nec->element_length_in ||
      !q.nec->base_deck_name.empty() || !side->element.request.element.taper.empty()) {
    return {};
  }
  const double f = q.frequency_mhz;
  const double given = *q.nec->element_length_in;
  nec::NecElement e = side->element;
  const auto matched = [&](double length) {
    e.request.element =
        nec::free_element(length, e.request.element.diameter, side->element.height_in);
    const nec::NecOutcome<nec::BareElement> bare = nec::bare_element(runner, e, f, {});
    return bare.ok() && matched_rod_within(q, bare.value().design.input * share, 1e30);
  };
  // The last decimal the report gives a length in, in inches.
  const double step = to_inches(std::pow(10.0, -unit_decimals(q.unit)), q.unit);
  const auto nearest = [&](double sign) -> std::optional<double> {
    double unmatched = given;
    double found = NAN;
    for (double part = 0.01; part <= 0.25; part *= 2.0) {
      const double length = given * (1.0 + sign * part);
      if (matched(length)) {
        found = length;
        break;
      }
      unmatched = length;
    }
    if (std::isnan(found)) return std::nullopt;
    while (std::fabs(found - unmatched) > 0.5 * step) {
      const double mid = 0.5 * (found + unmatched);
      (matched(mid) ? found : unmatched) = mid;
    }
    // To the report's precision, away from the unmatched side.
    return sign * std::ceil(sign * found / step) * step;
  };
  return {nearest(-1.0), nearest(1.0)};
}

// The engine's design for the antenna, or its refusal: a math fault, or
// the kind's refusal of a design without a match (for a straight element
// in NEC-2, the lengths at which the gamma matches it, from `side` of
// which the design takes `share`, run through `runner`).
Stage<EngineDesign> design_stage(const AnalysisRequest& q, const DesignAntenna& antenna,
                                 const NecSide* side, const nec::NecRunner& runner, double share) {
  EngineDesign design;
  try {
    design = run_engine_design(gamma_design_inputs(q, antenna.impedance));
  } catch (const engine::MathFaultError& e) {
    return refusal_of(math_fault_text(e));
  }
  if (std::optional<std::string> refusal = std::visit(
          [&](const auto& kind) { return kind_design_refusal(kind, q, antenna.impedance, design); },
          q.match)) {
    // A straight element NEC-2 knows by its length: the lengths at which
    // it is matched, in place of the reactance to reach.
    if (q.kind<GammaRequest>()) {
      if (const ElementLengths lengths = matched_element_lengths(q, antenna, side, runner, share);
          lengths.shorter || lengths.longer) {
        refusal = element_lengths_text(q, design, lengths);
      }
    }
    return refusal_of(*refusal);
  }
  return design;
}

// The model's report of the design: the match as built on the antenna
// across the band (`band`: the antenna file's or NEC-2's, or nullptr) or
// behind the readings (`measured`, or nullptr), with the band match, the
// tuning chart and the coaxial capacitor as asked; or its refusal. A
// warning of the capacitor's margin goes to `warnings`.
Stage<TuneReport> model_stage(const AnalysisRequest& q, const DesignAntenna& antenna,
                              const EngineDesign& design, const AntennaTable* band,
                              const MeasuredAntenna* measured, std::vector<std::string>& warnings) {
  TuneReport report;
  try {
    report = build_tune_report(q, antenna, design, band, measured);
  } catch (const engine::MathFaultError& e) {
    return refusal_of(math_fault_text(e));  // the design for one reading of a file
  }
  if (std::optional<std::string> misfit =
          std::visit([&q](const auto& kind) { return kind_misfit(kind, q); }, report.match)) {
    return refusal_of(*misfit);
  }
  const AntennaTable* across = band_table(measured, band);
  if (q.band) {
    Stage<BandMatch> match = band_stage(q, report, across);
    if (!match.ok()) return match.failure();
    report.band_match = std::move(match.value());
  }
  if (q.tuning_chart) report.tuning_chart = tuning_chart_stage(q, report, across);
  if (report.coax && !report.coax->capacitor.ok()) {
    return refusal_of("--capacitor-tube " + given_length_text(q.coax->tube_bore_in, q.unit) + ": " +
                      report.coax->capacitor.error);
  }
  if (report.coax && report.coax->capacitor.margin_warning) {
    warnings.push_back(
        format_text("the coaxial capacitor's breakdown margin is %.2f, below %g: use a wider "
                    "tube or a stronger dielectric",
                    *report.coax->capacitor.margin, MIN_BREAKDOWN_MARGIN));
  }
  return report;
}

// The antenna the design is for, and the antenna behind the readings
// when they gave it.
struct FoundAntenna {
  DesignAntenna antenna;
  std::optional<MeasuredAntenna> measured;
};

// The antenna at the design frequency, as the file or the reading gives
// it, and the impedance the design is for: `prior`, NEC-2's (from_nec),
// stays the design's. Warnings go to `warnings`.
Stage<FoundAntenna> antenna_stage(const AnalysisRequest& q, const DesignAntenna& prior,
                                  bool from_nec, std::vector<std::string>& warnings) {
  const double f = q.frequency_mhz;
  FoundAntenna out{prior, std::nullopt};
  std::optional<Impedance> found;
  std::string found_where;
  if (q.antenna) {
    if (!q.impedance) {
      if (std::optional<AnalysisFailure> outside = design_frequency_outside(q, *q.antenna)) {
        return *outside;
      }
    }
    if (q.antenna->table.covers(f, f)) {
      found = q.antenna->table.at(f);
      found_where = visible_bytes(q.antenna->name);
    } else {
      // R + jX given: they stand for the antenna where the file stops.
      warnings.push_back(format_text(
          "--frequency %s MHz lies outside %s: the design and the match as built use "
          "--resistance %s --reactance %s there",
          shortest(f).c_str(), file_range_text(*q.antenna).c_str(),
          shortest(q.impedance->real()).c_str(), shortest(q.impedance->imag()).c_str()));
    }
  }
  if (q.reading || q.readings) {
    LineGeometry geometry;
    try {
      geometry = geometry_of_inputs(gamma_design_inputs(q, out.antenna.impedance));
    } catch (const engine::MathFaultError& e) {
      return refusal_of(math_fault_text(e));
    }
    const BuiltMatch built{*q.rod_length_in, *q.capacitance_pf};
    MeasuredAntenna m;
    // The reading as the gamma section alone sees it.
    const auto at_gamma = [&q, f](Impedance reading) {
      return std::visit([&](const auto& kind) { return kind_section_reading(kind, reading, f); },
                        q.match);
    };
    if (q.reading) {
      const AntennaInference inference = infer_antenna(geometry, built, f, at_gamma(*q.reading));
      if (!inference.ok()) return refusal_of("--measured: " + inference.error);
      m.reading = *q.reading;
      m.antenna = inference.antenna;
    } else {
      const AntennaTable at_section = std::visit(
          [&q](const auto& kind) { return kind_section_readings(kind, q.readings->table); },
          q.match);
      InferredAntenna inferred = infer_antenna_table(geometry, built, at_section);
      if (!inferred.ok())
        return refusal_of(visible_bytes(q.readings->name) + ": " + inferred.error);
      m.reading = q.readings->table.at(f);
      m.antenna = inferred.antenna.at(f);
      m.readings_path = q.readings->name;
      m.inferred = std::move(inferred.antenna);
    }
    found = m.antenna;
    found_where = "the reading, run back to the antenna,";
    out.measured = std::move(m);
  }
  // An impedance the engine is to design for must survive single
  // precision with a resistance: 1e-300 ohms is 0 there, and 0 fails.
  if ((!q.impedance && !from_nec) || out.measured) {
    const Impedance z = *found;
    const float r = static_cast<float>(z.real());
    const float x = static_cast<float>(z.imag());
    if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(x)) {
      return refusal_of(format_text(
          "%s gives %s at %s MHz: the design needs a resistance above 0 ohms and both parts "
          "finite in single precision",
          found_where.c_str(), impedance_text(z).c_str(), shortest(f).c_str()));
    }
  }
  if (from_nec) return out;
  if (q.impedance) {
    out.antenna = {*q.impedance, ImpedanceSource::Given};
    if (q.antenna && found && std::abs(*found - *q.impedance) > 1.0) {
      warnings.push_back(
          format_text("the design uses --resistance %s --reactance %s, but %s gives %s at %s MHz",
                      shortest(q.impedance->real()).c_str(), shortest(q.impedance->imag()).c_str(),
                      found_where.c_str(), impedance_text(*found).c_str(), shortest(f).c_str()));
    }
    return out;
  }
  out.antenna.impedance = *found;
  out.antenna.source = q.antenna    ? ImpedanceSource::AntennaFile
                       : q.readings ? ImpedanceSource::Readings
                                    : ImpedanceSource::Reading;
  return out;
}

// How far from its resonance the uniform equivalent stands for a taper.
constexpr double TAPER_RESONANCE_REACH = 0.15;

// What waits on nothing of the bare element's answer runs beside it: a
// taper's uniform equivalent, and an omega's rod section (its rod is
// given) for the refinement.
void ahead_of_bare_element(const AnalysisRequest& q, const nec::NecRunner& runner,
                           const nec::NecElement& element, const std::vector<double>& frequencies) {
  const double f = q.frequency_mhz;
  if (!element.request.element.taper.empty()) {
    if (const nec::NecOutcome<nec::NecElement> uniform = nec::equivalent_of(element);
        uniform.ok()) {
      nec::run_ahead(runner, nec::bare_element_decks(uniform.value(), f, frequencies));
    }
  }
  if (q.kind<OmegaMatchRequest>() && q.nec->refine && q.rod_length_in) {
    nec::RefineOptions options;
    nec::run_ahead(runner,
                   nec::omega_section_decks(
                       nec::built_request(element, {*q.rod_length_in, 0.0}, {f, 0.0, 1}), options));
  }
}

// A tapered element: NEC-2 of the stepped element beside NEC-2 of the
// uniform element that stands for it, whose impedance (and band) the
// design takes in place of the stepped one's.
Stage<nec::TaperStudy> taper_study(const AnalysisRequest& q, const nec::NecRunner& runner,
                                   const nec::NecElement& element, nec::BareElement& bare,
                                   const std::vector<double>& frequencies,
                                   std::vector<std::string>& warnings) {
  const double f = q.frequency_mhz;
  const nec::NecOutcome<nec::NecElement> uniform = nec::equivalent_of(element);
  if (!uniform.ok()) return failure_of(uniform.error());
  nec::NecOutcome<nec::BareElement> equivalent =
      nec::bare_element(runner, uniform.value(), f, frequencies);
  if (!equivalent.ok()) return failure_of(equivalent.error());
  const nec::ElementLine& line = uniform.value().request.element;
  nec::TaperStudy t{element.request.element.taper,
                    {2.0 * nec::rod_room(uniform.value().request), line.diameter},
                    bare.design,
                    equivalent.value().design};
  bare = std::move(equivalent.value());
  // The line model's half-wave resonance of the uniform equivalent.
  const double resonance_mhz = f * wavelength_in(f) / (2.0 * t.equivalent.length);
  const double off = f / resonance_mhz - 1.0;
  if (std::fabs(off) > TAPER_RESONANCE_REACH) {
    warnings.push_back(
        format_text("at %s MHz the tapered element is %.0f %% %s its half-wave resonance (about "
                    "%.3g MHz): the uniform equivalent stands for a taper near resonance, "
                    "within some %.0f %%",
                    shortest(f).c_str(), 100.0 * std::fabs(off), off < 0.0 ? "below" : "above",
                    resonance_mhz, 100.0 * TAPER_RESONANCE_REACH));
  }
  return t;
}

// The element given to NEC-2 and the antenna it gives the design (its
// share of NEC-2's element), or the failure.
struct NecFound {
  DesignAntenna antenna;
  NecSide side;
};

// The NEC-2 element and its bare impedance, at the design frequency and
// across the sweep.
Stage<NecFound> nec_element_stage(const AnalysisRequest& q, const nec::NecRunner& runner,
                                  double share, std::vector<std::string>& warnings) {
  const double f = q.frequency_mhz;
  const std::vector<double> frequencies = grid_of(q);
  if (frequencies.size() > nec::MAX_NEC_SWEEP_POINTS) {
    return refusal_of(
        format_text("--sweep of %zu frequencies is more than NEC-2 solves in one run "
                    "here (%zu): take a larger STEP",
                    frequencies.size(), nec::MAX_NEC_SWEEP_POINTS));
  }
  nec::NecOutcome<nec::NecElement> element = nec::element_of(q);
  if (!element.ok()) return failure_of(element.error());
  // The model takes D from the request, NEC-2 the base deck's wire.
  const double deck_diameter = element.value().request.element.diameter;
  const double given_diameter = q.element_diameter_in();
  if (!q.nec->base_deck_name.empty() &&
      !(std::fabs(deck_diameter - given_diameter) <= 1e-3 * deck_diameter)) {
    warnings.push_back(
        format_text("the model uses --element-diameter %s, but NEC-2 takes the base deck's %s",
                    given_length_text(given_diameter, q.unit).c_str(),
                    given_length_text(deck_diameter, q.unit).c_str()));
  }
  ahead_of_bare_element(q, runner, element.value(), frequencies);
  nec::NecOutcome<nec::BareElement> bare =
      nec::bare_element(runner, element.value(), f, frequencies);
  if (!bare.ok()) return failure_of(bare.error());
  std::optional<nec::TaperStudy> taper;
  if (!element.value().request.element.taper.empty()) {
    Stage<nec::TaperStudy> study =
        taper_study(q, runner, element.value(), bare.value(), frequencies, warnings);
    if (!study.ok()) return study.failure();
    taper = std::move(study.value());
  }
  const Impedance z = bare.value().design.input;
  if (!(z.real() > 0.0 && std::isfinite(z.real()) && std::isfinite(z.imag()))) {
    return failure_of(nec::nec_error(
        nec::NecErrorKind::NoImpedance,
        format_text("NEC-2 gives the bare element %s at %s MHz, which no gamma match takes",
                    impedance_text(z).c_str(), shortest(f).c_str())));
  }
  if (q.impedance && std::abs(z * share - *q.impedance) > share) {
    warnings.push_back(
        format_text("the design uses NEC-2's %s for the element at %s MHz, not --resistance "
                    "%s --reactance %s",
                    impedance_text(z).c_str(), shortest(f).c_str(),
                    shortest(q.impedance->real() / share).c_str(),
                    shortest(q.impedance->imag() / share).c_str()));
  }
  NecFound found{
      {z * share, ImpedanceSource::Nec},
      NecSide{std::move(element.value()), std::move(bare.value()), {}, std::move(taper)}};
  if (!frequencies.empty()) {
    found.side.band = scaled_table(AntennaTable(found.side.bare.band), share);
  }
  return found;
}

class Analyser {
 public:
  Analyser(const AnalysisRequest& request, const AnalysisTools& tools)
      : q_(request), tools_(tools), nec_(nec::with_store(tools.nec)), f_(request.frequency_mhz) {}

  TuneReport run() {
    if (std::string refusal = request_refusal(q_); !refusal.empty()) throw refused(refusal);
    if (q_.nec) {
      Stage<NecFound> found = nec_element_stage(q_, nec_, nec_share(), warnings_);
      if (!found.ok()) throw Stop{found.failure()};
      antenna_ = found.value().antenna;
      nec_side_ = std::move(found.value().side);
    }
    Stage<std::optional<OwnElement>> element = std::visit(
        [this](const auto& kind) { return kind_element(kind, q_, kind_tools_); }, q_.match);
    if (!element.ok()) throw Stop{element.failure()};
    if (element.value()) {
      antenna_ = {element.value()->base, ImpedanceSource::Nec};
      own_element_ = element.value();
      if (!own_element_->unsettled.empty()) warn(own_element_->unsettled);
    }
    if (q_.antenna) {
      take_warnings(*q_.antenna);
      if (std::optional<AnalysisFailure> outside = sweep_outside(q_, *q_.antenna)) {
        throw Stop{*outside};
      }
    }
    if (q_.readings) {
      take_warnings(*q_.readings);
      for (const std::optional<AnalysisFailure>& outside :
           {sweep_outside(q_, *q_.readings), design_frequency_outside(q_, *q_.readings)}) {
        if (outside) throw Stop{*outside};
      }
    }
    Stage<FoundAntenna> found =
        antenna_stage(q_, antenna_, nec_side_.has_value() || own_element_.has_value(), warnings_);
    if (!found.ok()) throw Stop{found.failure()};
    antenna_ = found.value().antenna;
    measured_ = std::move(found.value().measured);
    Stage<EngineDesign> design =
        design_stage(q_, antenna_, nec_side_ ? &*nec_side_ : nullptr, tools_.nec, nec_feed_.share);
    if (!design.ok()) throw Stop{design.failure()};
    design_ = design.value();
    if (std::optional<AnalysisFailure> misfit = std::visit(
            [this](const auto& kind) {
              return kind_design_misfit(kind, q_, antenna_.impedance, design_, own_element_,
                                        tools_);
            },
            q_.match)) {
      throw Stop{*misfit};
    }
    const AntennaTable* band = q_.antenna ? &q_.antenna->table : nullptr;
    if (nec_side_ && nec_side_->band) band = &*nec_side_->band;
    Stage<TuneReport> model =
        model_stage(q_, antenna_, design_, band, measured_ ? &*measured_ : nullptr, warnings_);
    if (!model.ok()) throw Stop{model.failure()};
    TuneReport report = std::move(model.value());
    if (std::optional<AnalysisFailure> failure = std::visit(
            [&](const auto& kind) {
              return kind_finish(kind, q_, design_, own_element_, report, kind_tools_);
            },
            q_.match)) {
      throw Stop{*failure};
    }
    if (nec_side_) nec_report(report);
    report.warnings = std::move(warnings_);
    return report;
  }

  std::vector<std::string> take_warnings() { return std::move(warnings_); }

 private:
  void warn(std::string message) { warnings_.push_back(std::move(message)); }

  void take_warnings(const AntennaFile& file) {
    for (const std::string& warning : file.warnings) {
      warn(visible_bytes(file.name) + ": " + warning);
    }
  }

  std::vector<double> grid() const { return grid_of(q_); }

  // The share of NEC-2's element that the design is for: one side's half
  // of a T's, else the whole.
  double nec_share() const { return nec_feed_.share; }

  // The coaxial capacitor's tube inside the rod: as long as the rod inside
  // it that the capacitor needs, or as given. A given tube too short for
  // the capacitor as built is said, and NEC-2 checks the match with the
  // tube as given; the refinement's capacitor is its own, and a tube too
  // short for it is said after it (see tube_warning).
  void inside_tube(const CoaxReport& coax, bool swept, nec::StudyRequest& request) {
    const double needed = coax.capacitor.length_in;
    const std::optional<double>& given = q_.nec->tube_length_in;
    const bool as_built = q_.nec->verify || q_.nec->deck || swept || !q_.nec->refine;
    if (given && coax.capacitor.ok() && !(*given >= needed) && as_built) {
      warn("--capacitor-tube-length " + given_length_text(*given, q_.unit) +
           " is shorter than the rod inside the tube that the capacitor as built needs, " +
           given_length_text(needed, q_.unit) + ": NEC-2 models the match with the tube as given");
    }
    nec_side_->element.request.gamma.capacitor_inside = given.value_or(needed);
    if (coax.capacitor.ok() && coax.capacitor.pf_per_in > 0.0) {
      request.tube_in_per_pf = 1.0 / coax.capacitor.pf_per_in;
      request.tube_given = given.has_value();
    }
  }

  // A refined capacitor inside the rod that needs more rod inside the
  // tube than the given tube holds; empty where it holds.
  std::string tube_warning(const nec::RefinedTube& tube) const {
    if (tube.holds()) return {};
    return "the refined capacitor needs " + given_length_text(tube.answer_inside_in(), q_.unit) +
           " of rod inside its tube, more than --capacitor-tube-length " +
           given_length_text(tube.length_in, q_.unit) +
           " holds: lengthen the tube, or refine without --capacitor-tube-length to size it";
  }

  // The match as built in NEC-2: checked, swept and refined as asked, and
  // its deck.
  void nec_report(TuneReport& report) {
    NecReport n;
    nec::StudyRequest request;
    if (q_.nec->capacitor_inside && report.coax)
      inside_tube(*report.coax, report.sweep.has_value(), request);
    const nec::NecMatch match = std::visit(
        [&](const auto& kind) { return kind_nec_match(kind, report, nec_side_->element); },
        report.match);
    if (match.shunt_pf) nec_side_->element.request.gamma.shunt_pf = match.shunt_pf;
    n.element = nec_side_->element;  // a copy: the deck below is built from it too
    if (nec_side_->taper) rod_on_centre_tube(match.built);
    request.built = match.built;
    if (design_.matched() && match.from_model_rod) {
      request.model_rod = designed_match(design_).rod_length_in;
    }
    if (report.sweep) request.grid = sweep_frequencies(report.sweep->range);
    request.verify = q_.nec->verify;
    request.refine = q_.nec->refine;
    request.progress = tools_.refine_progress;
    // NEC-2 sees the whole element: a T's balanced input against the
    // balanced line it is to match, twice one side's.
    const double line = q_.line_impedance / nec_share();
    nec::NecOutcome<nec::NecStudy> study =
        nec::study_match(nec_, n.element, nec_side_->bare.design, f_, line, request);
    if (!study.ok()) throw nec_failed(study.error());
    n.study = std::move(study.value());
    n.study.taper = nec_side_->taper;
    n.study.bare_kernel = nec_side_->bare.kernel;
    if (n.study.refined_tube) {
      if (std::string tube = tube_warning(*n.study.refined_tube); !tube.empty()) warn(tube);
    }
    if (n.study.verified) {
      if (std::string agt = nec::agt_warning(*n.study.verified); !agt.empty()) warn(agt);
    }
    if (report.sweep) {
      for (const nec::MatchCheck& c : n.study.band) {
        report.sweep->nec.push_back(
            {c.nec.frequency_mhz, c.nec.input, c.mismatch.swr, c.nec.average_gain});
      }
      report.sweep->nec_findings = find_solved_findings(report.sweep->nec, line, f_);
    }
    if (q_.nec->deck) n.deck = deck_text(report, match);
    n.model.frequency_mhz = f_;
    n.model.line_impedance = line;
    n.model.input = report.as_built.point.input / nec_share();
    n.model.balun_ratio = nec_feed_.balun_ratio;
    n.model.states_error = n.model.balun_ratio.has_value();
    n.model.swr = report.as_built.mismatch.swr;
    if (design_.matched()) n.model.designed = designed_match(design_);
    if (match.model_input) {
      n.model.input = *match.model_input;
      n.model.swr = match.model_swr;
      n.model.shunt_pf = match.shunt_pf;
      n.model.omega_designed = match.model_capacitors;
    }
    if (n.study.refined) n.model.error = nec::model_error(*n.study.refined, n.model);
    if (n.study.refined) n.model.doubt = nec::nec_doubt(*n.study.refined, n.model);
    if (n.study.omega_refined) {
      n.model.omega_error = nec::omega_model_error(*n.study.omega_refined, n.model);
    }
    report.nec = std::move(n);
  }

  // A tapered element's rod sits beside its centre tube, of diameter D,
  // whether or not NEC-2 is run on the match: a rod past it is refused as
  // the deck refuses it.
  void rod_on_centre_tube(const BuiltMatch& built) const {
    nec::DeckRequest r = nec::built_request(nec_side_->element, built, {f_, 0.0, 1});
    r.rod_name = q_.rod_length_in ? "the rod as built" : "the designed rod";
    const nec::NecOutcome<nec::NecDeck> deck = nec::build_gamma_deck(r);
    if (!deck.ok()) throw nec_failed(deck.error());
  }

  std::string deck_text(const TuneReport& report, const nec::NecMatch& match) const {
    const nec::NecElement& element = nec_side_->element;
    nec::DeckRequest written =
        nec::built_request(element, match.built,
                           report.sweep ? nec::plan_of(sweep_frequencies(report.sweep->range))
                                        : nec::FrequencyPlan{f_, 0.0, 1});
    // The builder's own figures as given, the design's to their hundredth.
    const AsBuilt& a = report.as_built;
    const std::string rod = a.rod_length_designed
                                ? length_text(a.built.rod_length_in, q_.unit)
                                : given_length_text(a.built.rod_length_in, q_.unit);
    const std::string capacitor = a.capacitance_designed
                                      ? format_text("%.2f", a.built.capacitance_pf)
                                      : shortest(a.built.capacitance_pf);
    written.comments = {nec::match_name(written) + " for " + shortest(f_) +
                            " MHz by gamma_tune: " + nec::element_description(element),
                        std::visit(
                            [&](const auto& kind) {
                              return kind_deck_build_text(
                                  kind, rod, given_length_text(q_.rod_diameter_in(), q_.unit),
                                  given_length_text(q_.spacing_in(), q_.unit), capacitor);
                            },
                            q_.match)};
    if (!match.deck_comments.empty()) written.comments = match.deck_comments;
    const nec::NecOutcome<nec::NecDeck> built = nec::build_match_deck(written);
    if (!built.ok()) throw nec_failed(built.error());
    return nec::deck_text(built.value());
  }

  const AnalysisRequest& q_;
  const AnalysisTools& tools_;
  // NEC-2 for this analysis: runs asked ahead stay with it.
  const nec::NecRunner nec_;
  // The tools as a kind's own stages take them: NEC-2 through nec_.
  const AnalysisTools kind_tools_{nec_, tools_.refine_progress};
  const double f_;
  // How NEC-2's element carries the request's kind of match.
  const nec::NecFeed nec_feed_ =
      std::visit([](const auto& kind) { return kind_nec_feed(kind); }, q_.match);
  std::vector<std::string> warnings_;
  DesignAntenna antenna_;
  std::optional<NecSide> nec_side_;
  std::optional<OwnElement> own_element_;  // NEC-2's, for a kind that is its own element
  std::optional<MeasuredAntenna> measured_;
  EngineDesign design_;
};

}  // namespace

Analysis analyse_section(const AnalysisRequest& request, const AnalysisTools& tools) {
  Analysis analysis;
  Analyser analyser(request, tools);
  try {
    analysis.report = analyser.run();
  } catch (const Stop& stop) {
    analysis.failure = stop.failure;
    analysis.report.warnings = analyser.take_warnings();
  }
  analysis.report.request = request;
  return analysis;
}

namespace {

// The analysis of readings with readings of other builds of the antenna
// (q: carried back through the feed line, the other builds not yet): the
// builds fit the model's spacing, and when the typed one disagrees beyond
// their scatter the analysis is of the fitted one.
Analysis analyse_builds(const AnalysisRequest& request, const AnalysisRequest& q,
                        const AnalysisTools& tools) {
  Analysis analysis;
  if (!q.readings || !q.rod_length_in || !q.capacitance_pf || !q.kind<GammaRequest>()) {
    analysis.failure = AnalysisFailure{
        "readings of other builds teach the model of a gamma match: they go with the readings "
        "of this build (--measured-file or --measured-analyzer, with --rod-length and "
        "--capacitance)",
        std::nullopt};
    return analysis;
  }
  std::vector<BuildReadings> builds;
  for (const BuildReadings& other : q.other_builds) {
    std::vector<AntennaPoint> points;
    for (const AntennaPoint& p : other.readings.points()) {
      points.push_back({p.frequency_mhz, request.feed_line
                                             ? request.feed_line->back(p.frequency_mhz, p.impedance)
                                             : p.impedance});
    }
    builds.push_back({other.build, AntennaTable(std::move(points))});
  }
  builds.push_back({{*q.rod_length_in, *q.capacitance_pf}, q.readings->table});
  const SpacingFit fit = fit_spacing(q.geometry_inputs(), builds);
  AnalysisRequest fitted = q;
  fitted.other_builds.clear();
  if (fit.builds >= 2 && fit.used) fitted.spacing = fit.fitted_spacing;
  analysis = std::visit([&](const auto& kind) { return kind_analysis(kind, fitted, tools); },
                        fitted.match);
  if (fit.builds >= 2 && analysis.report.correction) analysis.report.correction->fit = fit;
  return analysis;
}

}  // namespace

Analysis analyse(const AnalysisRequest& request, const AnalysisTools& tools) {
  Analysis analysis;
  // Readings taken through a feed line are carried back through it first;
  // the report keeps the request as given.
  std::optional<FeedLineReport> feed_line;
  AnalysisRequest carried;
  // The file's own fault comes first, whatever the analysis makes of it.
  const std::string gain_warning =
      request.feed_line ? two_port_gain_warning(*request.feed_line) : std::string();
  if (request.feed_line) {
    std::string error;
    feed_line = carry_back(request, carried, error);
    if (!feed_line) {
      analysis.failure = AnalysisFailure{error, std::nullopt};
      analysis.report.request = request;
      if (!gain_warning.empty()) analysis.report.warnings.push_back(gain_warning);
      return analysis;
    }
  }
  const AnalysisRequest& q = feed_line ? carried : request;
  if (q.other_builds.empty()) {
    analysis = std::visit([&](const auto& kind) { return kind_analysis(kind, q, tools); }, q.match);
  } else {
    analysis = analyse_builds(request, q, tools);
  }
  analysis.report.request = request;
  if (feed_line && feed_line->path.line) {
    const double loss_db = feed_line->path.line->loss_db(request.frequency_mhz);
    if (loss_db > FEED_LINE_LOSS_WARNING_DB) {
      analysis.report.warnings.insert(
          analysis.report.warnings.begin(),
          format_text("the feed line loses %s dB at %s MHz: a reading at its far end tells "
                      "little of the gamma; read closer to it",
                      quantity_text(loss_db, 1).c_str(), shortest(request.frequency_mhz).c_str()));
    }
  }
  if (analysis.report.correction && !analysis.report.correction->reading_check.empty()) {
    analysis.report.warnings.insert(
        analysis.report.warnings.begin(),
        "check the strap, the capacitor and the connector before following the correction: " +
            analysis.report.correction->reading_check);
  }
  if (feed_line) {
    if (std::string warning = two_port_step_warning(*feed_line); !warning.empty()) {
      analysis.report.warnings.insert(analysis.report.warnings.begin(), std::move(warning));
    }
  }
  if (!gain_warning.empty()) {
    analysis.report.warnings.insert(analysis.report.warnings.begin(), gain_warning);
  }
  analysis.report.feed_line = std::move(feed_line);
  if (analysis.ok()) analysis.report.to_cut = build_to_cut(analysis.report);
  return analysis;
}

}  // namespace gamma_match::tune
