#include "digits_record.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "design_run.h"

namespace gamma_match::web {

namespace {

void append_bits(std::string& out, float value) {
  // Every NaN reads " NaN" in the report; WebAssembly leaves the sign and
  // payload of a computed NaN open, so the record names NaN alone.
  if (value != value) {
    out += "nan";
    return;
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08x",
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
  out.append(text, 8);
}

void append_answer(std::string& out, const Answer& answer) {
  if (answer.status == AnswerStatus::Value) {
    append_bits(out, answer.value);
  } else {
    out += answer_status_name(answer.status);
  }
}

}  // namespace

std::string digits_record(const AnswerTexts& texts) {
  const Answers answers = read_answers(texts);
  std::string out = "answers";
  for (const Answer& answer : answers) {
    out += ' ';
    append_answer(out, answer);
  }
  engine::DesignInputs inputs;
  if (!design_inputs(answers, inputs)) return out;

  const DesignRun run = run_design(inputs);
  out += " bound ";
  append_bits(out, run.spacing_bound);
  if (!run.spacing_accepted) return out + " refused";
  if (run.math_fault) {
    out += " math ";
    out += run.fault.function;
    out += run.fault.kind == engine::MathFaultKind::Domain ? " domain" : " singularity";
    return out;
  }
  out += ' ';
  out += outcome_kind_name(run.outcome.kind);
  out += run.outcome.converged ? " converged " : " unconverged ";
  append_bits(out, run.outcome.largest_feed_impedance);
  out += ' ';
  append_bits(out, run.outcome.refined_length);
  const engine::MatchReport& r = run.report;
  for (float value : {r.length_deg, r.length_feet, r.length_inches, r.length_cm, r.capacitor_pf,
                      r.capacitor_reactance, r.shunt_reactance, r.shunt_inductance_uh, r.step_up,
                      r.stepped_up_impedance.re, r.stepped_up_impedance.im}) {
    out += ' ';
    append_bits(out, value);
  }
  out += " text ";
  const std::string_view text = run.report_text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\r\n") {
      out += '|';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace gamma_match::web
