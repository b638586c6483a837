#include "design_json.h"

#include <gamma_match/console/number_fields.h>

#include "design_run.h"
#include "gamma_match/tune/text/json_value.h"

namespace gamma_match::web {

namespace {

using tune::JsonValue;

// The members a design without an outcome leaves null.
std::string without_outcome(JsonValue out, bool accepted_known, bool accepted) {
  out["accepted"] = accepted_known ? JsonValue(accepted) : JsonValue();
  for (const char* name : {"fault", "kind", "converged", "largest"}) out[name] = JsonValue();
  out["report"] = "";
  return out.dump_compact();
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
  JsonValue out = JsonValue::object();
  JsonValue statuses = JsonValue::array();
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) {
    statuses.push_back(answer_status_name(answers[i].status));
  }
  out["answers"] = std::move(statuses);

  const Answer& element = answers[4];
  const Answer& rod = answers[5];
  if (element.status == AnswerStatus::Value && rod.status == AnswerStatus::Value) {
    const float bound = engine::half_diameter_sum(element.value, rod.value);
    out["bound"] = console::format_fixed_point(bound, 5, 1);
  } else {
    out["bound"] = JsonValue();
  }

  engine::DesignInputs inputs;
  const bool complete = design_inputs(answers, inputs);
  out["complete"] = complete;
  if (!complete) return without_outcome(std::move(out), false, false);
  const DesignRun run = run_design(inputs);
  if (!run.spacing_accepted) return without_outcome(std::move(out), true, false);
  out["accepted"] = true;
  if (run.math_fault) {
    out["fault"] = {{"function", run.fault.function},
                    {"kind", run.fault.kind == engine::MathFaultKind::Domain ? "DOMAIN" : "SING"}};
    for (const char* name : {"kind", "converged", "largest"}) out[name] = JsonValue();
    out["report"] = "";
    return out.dump_compact();
  }
  out["fault"] = JsonValue();
  const engine::ScanOutcome& outcome = run.outcome;
  const bool matched = outcome.kind == engine::OutcomeKind::Matched;
  out["kind"] = outcome_kind_name(outcome.kind);
  out["converged"] = matched ? JsonValue(outcome.converged) : JsonValue();
  out["largest"] =
      matched ? JsonValue() : JsonValue(console::format_free_value(outcome.largest_feed_impedance));
  out["report"] = run.report_text;
  return out.dump_compact();
}

}  // namespace gamma_match::web
