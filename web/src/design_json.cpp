#include "design_json.h"

#include <gamma_match/console/number_fields.h>

#include "design_run.h"
#include "json_text.h"

namespace gamma_match::web {

namespace {

// The members a design without an outcome leaves null.
void append_no_outcome(std::string& out, bool accepted_known, bool accepted) {
  append_json_member(out, "accepted");
  out += accepted_known ? (accepted ? "true" : "false") : "null";
  for (const char* name : {"fault", "kind", "converged", "largest"}) {
    append_json_member(out, name);
    out += "null";
  }
  append_json_member(out, "report");
  out += "\"\"";
}

}  // namespace

AnswerTexts split_answers(std::string_view text) {
  AnswerTexts texts{};
  for (std::size_t i = 0; i < ANSWER_COUNT && !text.empty(); ++i) {
    const std::size_t end = text.find('\n');
    texts[i] = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return texts;
}

std::string design_json(const AnswerTexts& texts) {
  const Answers answers = read_answers(texts);
  std::string out = "{";
  append_json_member(out, "answers");
  out += '[';
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    if (i != 0) out += ',';
    append_json_string(out, answer_status_name(answers[i].status));
  }
  out += ']';

  const Answer& element = answers[4];
  const Answer& rod = answers[5];
  append_json_member(out, "bound");
  if (element.status == AnswerStatus::Value && rod.status == AnswerStatus::Value) {
    const float bound = engine::half_diameter_sum(element.value, rod.value);
    append_json_string(out, console::format_fixed_point(bound, 5, 1));
  } else {
    out += "null";
  }

  engine::DesignInputs inputs;
  const bool complete = design_inputs(answers, inputs);
  append_json_member(out, "complete");
  out += complete ? "true" : "false";
  if (!complete) {
    append_no_outcome(out, false, false);
    return out + '}';
  }
  const DesignRun run = run_design(inputs);
  if (!run.spacing_accepted) {
    append_no_outcome(out, true, false);
    return out + '}';
  }
  append_json_member(out, "accepted");
  out += "true";
  append_json_member(out, "fault");
  if (run.math_fault) {
    out += '{';
    append_json_member(out, "function");
    append_json_string(out, run.fault.function);
    append_json_member(out, "kind");
    append_json_string(out, run.fault.kind == engine::MathFaultKind::Domain ? "DOMAIN" : "SING");
    out += '}';
    for (const char* name : {"kind", "converged", "largest"}) {
      append_json_member(out, name);
      out += "null";
    }
    append_json_member(out, "report");
    out += "\"\"";
    return out + '}';
  }
  out += "null";
  const engine::ScanOutcome& outcome = run.outcome;
  const bool matched = outcome.kind == engine::OutcomeKind::Matched;
  append_json_member(out, "kind");
  append_json_string(out, outcome_kind_name(outcome.kind));
  append_json_member(out, "converged");
  out += matched ? (outcome.converged ? "true" : "false") : "null";
  append_json_member(out, "largest");
  if (matched) {
    out += "null";
  } else {
    append_json_string(out, console::format_free_value(outcome.largest_feed_impedance));
  }
  append_json_member(out, "report");
  append_json_string(out, run.report_text);
  return out + '}';
}

}  // namespace gamma_match::web
