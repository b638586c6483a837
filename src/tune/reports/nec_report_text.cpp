#include "gamma_match/tune/reports/nec_report_text.h"

#include <cmath>

#include "gamma_match/tune/text/cells.h"
#include "gamma_match/tune/text/text_fields.h"
#include "gamma_match/tune/text/utf8_text.h"

namespace gamma_match::tune::nec {

namespace {

constexpr int LABEL = 34;

std::string column(double value, int decimals, int width) {
  return fixed_cell(value, decimals, width);
}

// "R +jX" right-aligned in a column of `width`.
std::string ohms(Impedance z, int width) {
  return format_text("%*s", width, impedance_cell(z).c_str());
}

std::string line(const std::string& label, const std::string& values) {
  return format_text("  %-*s%s\n", LABEL, label.c_str(), values.c_str());
}

// A T's balanced input, and through its balun the impedance the feed
// line sees, model and NEC-2 side by side; the SWR row's line.
double t_input_rows(const MatchCheck& c, const ModelSide& m, std::string& out) {
  const double n = *m.balun_ratio;
  out += line("Balanced input impedance (ohms)", ohms(m.input, 16) + " " + ohms(c.nec.input, 16));
  if (n != 1.0) {
    out += line(format_text("Through the %s:1 balun (ohms)", shortest(n).c_str()),
                ohms(m.input / n, 16) + " " + ohms(c.nec.input / n, 16));
  }
  return m.line_impedance / n;
}

void verify_section(const NecStudy& s, const ModelSide& m, LengthUnit unit, std::string& out) {
  const MatchCheck& c = *s.verified;
  if (m.balun_ratio) {
    out += format_text(
        "NEC-2 check of the T match as built at %s MHz: rods %s each side, capacitors %.2f pF "
        "each\n",
        shortest(m.frequency_mhz).c_str(), length_text(s.built.rod_length_in, unit).c_str(),
        s.built.capacitance_pf);
  } else if (m.shunt_pf) {
    out += format_text(
        "NEC-2 check of the omega as built at %s MHz: rod %s, series capacitor %.2f pF, shunt "
        "capacitor %.2f pF\n",
        shortest(m.frequency_mhz).c_str(), length_text(s.built.rod_length_in, unit).c_str(),
        s.built.capacitance_pf, *m.shunt_pf);
  } else {
    out += format_text("NEC-2 check of the match as built at %s MHz: rod %s, capacitor %.2f pF\n",
                       shortest(m.frequency_mhz).c_str(),
                       length_text(s.built.rod_length_in, unit).c_str(), s.built.capacitance_pf);
  }
  if (kernel_worth_telling(s.check_kernel)) out += "  " + kernel_text(s.check_kernel) + "\n";
  out += line("", format_text("%16s %16s", "model", "NEC-2"));
  double feed_line = m.line_impedance;
  if (m.balun_ratio) {
    feed_line = t_input_rows(c, m, out);
  } else {
    out += line("Input impedance (ohms)", ohms(m.input, 16) + " " + ohms(c.nec.input, 16));
  }
  out += line(format_text("SWR (against %s ohms)", shortest(feed_line).c_str()),
              column(m.swr, 2, 16) + " " + column(c.mismatch.swr, 2, 16));
  if (!c.agt_applies) {
    const bool formed = std::isfinite(c.nec.average_gain) && c.nec.average_gain > 0.0;
    out += line("Average gain test (AGT)",
                format_text("%33s", formed ? "no test over ground" : "not formed"));
    return;
  }
  out +=
      line("Average gain test (AGT)", format_text("%16s ", "") + column(c.nec.average_gain, 4, 16));
  out += line("R x AGT (ohms)", format_text("%16s ", "") + column(c.corrected_resistance, 2, 16));
  out +=
      line("SWR with R x AGT", format_text("%16s ", "") + column(c.corrected_mismatch.swr, 2, 16));
}

// A rod length held in inches, in the report's unit.
std::string rod(double length_in, LengthUnit unit, int width) {
  return column(from_inches(length_in, unit), unit_decimals(unit), width);
}

std::string match_row(const std::string& label, double rod_in, double pf, LengthUnit unit) {
  return line(label, rod(rod_in, unit, 10) + column(pf, 2, 16));
}

// The model's departure from NEC-2's answer; empty without one.
std::string model_error_row(const ModelSide& m) {
  const std::optional<ModelError>& e = m.error;
  if (!e) return {};
  const auto percent = [](double value) { return format_text("%+.1f %%", value); };
  return line(
      e->against_corrected ? "Model's error (against corrected)" : "Model's error (against raw)",
      format_text("%10s%16s", percent(e->rod_length_percent).c_str(),
                  percent(e->capacitance_percent).c_str()));
}

// NEC-2 near its limits: the two builds side by side, the convergence
// check, and which build to cut.
void doubt_section(const NecDoubt& d, LengthUnit unit, std::string& out) {
  const auto percent = [](double a, double b) { return format_text("%+8.1f %%%+14.1f %%", a, b); };
  out += "  NEC-2 near its limits, " + kernel_text(d.kernel) + "\n";
  if (d.model) {
    out += match_row("  model's build", d.model->rod_length_in, d.model->capacitance_pf, unit);
  }
  out += match_row(d.against_corrected ? "  NEC-2's build (corrected)" : "  NEC-2's build (raw)",
                   d.nec.rod_length_in, d.nec.capacitance_pf, unit);
  if (d.model) out += line("  model less NEC-2", percent(d.rod_percent, d.capacitance_percent));
  out += line("  check, " + convergence_variant().name,
              percent(d.convergence_rod_percent, d.convergence_capacitance_percent));
  const std::string low = length_text(d.low.rod_length_in, unit);
  const std::string high = length_text(d.high.rod_length_in, unit);
  const char* why = d.holds          ? "The check holds NEC-2's build to 2 % and 3 %: cut NEC-2's"
                    : d.kernel_holds ? "the check does not hold it to 2 % and 3 %"
                                     : "NEC-2's plain kernel needs segments of 8 radii to hold";
  out += format_text(d.holds ? "  %s (the rod %s to %s, the capacitor %.2f to %.2f pF)\n"
                             : "  NEC-2's build is not the one to cut here (%s): in doubt, the rod "
                               "%s to %s, the capacitor %.2f to %.2f pF\n",
                     why, low.c_str(), high.c_str(), d.low.capacitance_pf, d.high.capacitance_pf);
}

// The capacitor's tube inside the rod in the refinement's decks, and the
// rod inside it that each refined capacitor needs.
void tube_rows(const RefinedTube& t, bool corrected, LengthUnit unit, std::string& out) {
  const std::string symbol(unit_symbol(unit));
  const std::string how =
      t.given ? (t.holds() ? "as given" : "as given: too short for the refined capacitor")
              : format_text("sized for the %s capacitor, %d refinement%s",
                            corrected ? "corrected" : "raw", t.rounds, t.rounds == 1 ? "" : "s");
  out += line("Capacitor's tube (" + symbol + ")", rod(t.length_in, unit, 10) + "  " + how);
  out += line("  rod inside it, raw", rod(t.raw_inside_in, unit, 10));
  if (t.corrected_inside_in) {
    out += line("  rod inside it, corrected", rod(*t.corrected_inside_in, unit, 10));
  }
}

void refine_section(const Refinement& r, const std::optional<RefinedTube>& tube, const ModelSide& m,
                    LengthUnit unit, std::string& out) {
  out += format_text("NEC-2 refinement at %s MHz: %d nec2c runs%s\n",
                     shortest(m.frequency_mhz).c_str(), r.runs,
                     r.miss.empty() ? "" : ", no answer: its own check misses");
  // The figures the search reached stay, for the builder to judge; they are
  // not the answer.
  if (!r.miss.empty()) out += "  " + r.miss + "\n";
  if (kernel_worth_telling(r.kernel) && !m.doubt) out += "  " + kernel_text(r.kernel) + "\n";
  if (m.balun_ratio) {
    out +=
        "  Each side's rod and each capacitor, both sides alike; NEC-2's input is the "
        "balanced input\n";
  }
  const std::string rod_heading = "rod (" + std::string(unit_symbol(unit)) + ")";
  out += line("", format_text("%10s%16s %18s %8s", rod_heading.c_str(), "capacitor (pF)",
                              "NEC-2 input (ohms)", "its SWR"));
  if (m.designed) {
    out += match_row("Model", m.designed->rod_length_in, m.designed->capacitance_pf, unit);
  }
  // Each SWR is that of the impedance beside it: NEC-2's input, and on a
  // row of its own the input with R x AGT.
  const auto with_check = [&](const std::string& label, const RefinedMatch& match) {
    out += line(label, rod(match.rod_length, unit, 10) + column(match.capacitance_pf, 2, 16) + " " +
                           ohms(match.check.nec.input, 18) + " " +
                           column(match.check.mismatch.swr, 2, 8));
  };
  const std::string line_z = shortest(m.line_impedance);
  with_check("NEC-2 raw (R = " + line_z + ")", r.raw);
  if (r.corrected) {
    const MatchCheck& c = r.corrected->check;
    with_check("NEC-2 corrected (R x AGT = " + line_z + ")", *r.corrected);
    out += line("  its input with R x AGT",
                format_text("%26s ", "") + ohms({c.corrected_resistance, c.nec.input.imag()}, 18) +
                    " " + column(c.corrected_mismatch.swr, 2, 8));
    out += line("  its average gain test (AGT)", column(c.nec.average_gain, 4, 10));
  }
  if (tube) tube_rows(*tube, r.corrected.has_value(), unit, out);
  if (m.states_error) out += model_error_row(m);
  if (m.doubt) doubt_section(*m.doubt, unit, out);
  if (r.variants.empty() && r.not_cut.empty()) return;
  out += "  Spread over the modelling variants\n";
  const auto spread = [&](const std::string& label, const Spread& s) {
    out += line(label, format_text("%10s%16s", ("+/-" + rod(s.rod_length, unit, 0)).c_str(),
                                   ("+/-" + column(s.capacitance_pf, 2, 0)).c_str()));
  };
  if (!r.variants.empty()) {
    spread("  raw", r.raw_spread);
    if (r.corrected) spread("  corrected", r.corrected_spread);
  }
  for (const VariantAnswer& v : r.variants) {
    out += "  " + v.name + "\n";
    out += match_row("  raw", v.rod_length, v.capacitance_pf, unit);
    if (r.corrected) {
      out += match_row("  corrected", v.corrected_rod_length, v.corrected_capacitance_pf, unit);
    }
  }
  for (const UncutVariant& v : r.not_cut) {
    out += "  " + v.name + ": not in the spread, " + v.reason + "\n";
  }
}

// The tapered element two ways, and which the design takes.
void taper_section(const TaperStudy& t, LengthUnit unit, std::string& out) {
  out += line("  stepped, as NEC-2 gives it", ohms(t.stepped.input, 16));
  out += line("  uniform equivalent, the design's", ohms(t.uniform.input, 16));
  out += format_text(
      "  NEC-2 misjudges stepped diameters: the design takes the uniform element that stands\n"
      "  for the taper, %s long and %s in diameter. The check and the refinement\n"
      "  run on the stepped deck, with NEC-2's error on it.\n",
      given_length_text(t.equivalent.length, unit).c_str(),
      given_length_text(t.equivalent.diameter, unit).c_str());
}

void omega_refine_section(const OmegaRefinement& r, const ModelSide& m, LengthUnit unit,
                          std::string& out) {
  out += format_text(
      "NEC-2 refinement of the omega at %s MHz, the strap fixed at %s: %d nec2c "
      "runs%s\n",
      shortest(m.frequency_mhz).c_str(), length_text(r.rod_length, unit).c_str(), r.runs,
      r.miss.empty() ? "" : ", no answer: its own check misses");
  if (!r.miss.empty()) out += "  " + r.miss + "\n";
  out += line("", format_text("%16s %16s", "model", "NEC-2"));
  const Impedance model_section =
      m.omega_designed ? m.omega_designed->rod_section : Impedance(NAN, NAN);
  out += line("Rod section alone (ohms)",
              ohms(model_section, 16) + " " + ohms(r.rod_section.input, 16));
  out += line("", format_text("%12s%12s %18s %8s", "series (pF)", "shunt (pF)",
                              "NEC-2 input (ohms)", "its SWR"));
  const bool model_fits = m.omega_designed && m.omega_designed->fits();
  if (model_fits) {
    out += line("Model", column(m.omega_designed->series_pf, 2, 12) +
                             column(m.omega_designed->shunt_pf, 2, 12));
  }
  // Each SWR is that of the impedance beside it, as for the gamma.
  const auto answer = [&](const std::string& label, const OmegaCapacitors& c,
                          const MatchCheck& check) {
    out += line(label, column(c.series_pf, 2, 12) + column(c.shunt_pf, 2, 12) + " " +
                           ohms(check.nec.input, 18) + " " + column(check.mismatch.swr, 2, 8));
  };
  const auto agt = [&](const MatchCheck& check) {
    if (check.agt_applies) {
      out += line("  its average gain test (AGT)", column(check.nec.average_gain, 4, 12));
    }
  };
  const std::string line_z = shortest(m.line_impedance);
  answer("NEC-2 raw (R = " + line_z + ")", r.capacitors, r.check);
  agt(r.check);
  if (r.corrected) {
    answer("NEC-2 corrected (R x AGT = " + line_z + ")", r.corrected->capacitors,
           r.corrected->check);
    out += line("  its input with R x AGT", format_text("%24s ", "") +
                                                ohms(r.corrected->corrected_input, 18) + " " +
                                                column(r.corrected->corrected_swr, 2, 8));
    agt(r.corrected->check);
  }
  if (const std::optional<OmegaModelError>& e = m.omega_error) {
    // The model less NEC-2's raw answer, in pF and as a share of it.
    out += line("Model's error (pF)", format_text("%+12.2f%+12.2f", e->series_pf, e->shunt_pf));
    out += line("Model's error (%)",
                format_text("%+12.1f%+12.1f", e->series_percent, e->shunt_percent));
  }
  if (r.variants.empty() && r.not_cut.empty()) return;
  out += "  Spread over the modelling variants\n";
  if (!r.variants.empty()) {
    out += line("  both capacitors",
                format_text("%12s%12s", ("+/-" + column(r.series_spread_pf, 2, 0)).c_str(),
                            ("+/-" + column(r.shunt_spread_pf, 2, 0)).c_str()));
  }
  for (const OmegaVariantAnswer& v : r.variants) {
    out += line("  " + v.name,
                column(v.capacitors.series_pf, 2, 12) + column(v.capacitors.shunt_pf, 2, 12));
  }
  for (const UncutVariant& v : r.not_cut) {
    out += "  " + v.name + ": not in the spread, " + v.reason + "\n";
  }
}

}  // namespace

std::string render_nec_text(const NecElement& element, const NecStudy& study,
                            const ModelSide& model) {
  std::string out = "\nNEC-2 model: " + element_description(element) + "\n";
  out += line(format_text("Bare element at %s MHz (ohms)", shortest(model.frequency_mhz).c_str()),
              ohms(study.bare.input, 16));
  if (study.bare_kernel.changed) out += "  " + kernel_text(study.bare_kernel) + "\n";
  if (study.taper) taper_section(*study.taper, element.unit, out);
  if (study.verified) {
    out += "\n";
    verify_section(study, model, element.unit, out);
  }
  if (study.refined) {
    out += "\n";
    refine_section(*study.refined, study.refined_tube, model, element.unit, out);
  }
  if (study.omega_refined) {
    out += "\n";
    omega_refine_section(*study.omega_refined, model, element.unit, out);
  }
  return out;
}

}  // namespace gamma_match::tune::nec
