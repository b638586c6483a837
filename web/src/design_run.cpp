#include "design_run.h"

#include <gamma_match/console/console_output.h>

#include "driver/reports.h"

namespace gamma_match::web {

namespace {

class StringSink final : public console::OutputSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  console::Transfer write_all(std::string_view bytes) override {
    text_.append(bytes);
    return {bytes.size(), 0};
  }

 private:
  std::string& text_;
};

}  // namespace

DesignRun run_design(const engine::DesignInputs& inputs) {
  DesignRun run;
  run.spacing_bound = engine::half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
  run.spacing_accepted =
      engine::spacing_accepted(inputs.element_diameter, inputs.rod_diameter, inputs.rod_spacing);
  if (!run.spacing_accepted) return run;
  try {
    const engine::Design design = engine::compute_design(inputs);
    run.outcome = design.outcome;
    run.report = design.report;
  } catch (const engine::MathFaultError& error) {
    run.math_fault = true;
    run.fault = error.fault;
    return run;
  }
  // Not interactive: no prompt is pending here, and a string never refuses
  // a write.
  StringSink sink(run.report_text);
  console::ConsoleOutput out(sink, false, nullptr);
  driver::write_report(out, run.outcome, run.report);
  return run;
}

const char* outcome_kind_name(engine::OutcomeKind kind) {
  switch (kind) {
    case engine::OutcomeKind::Matched:
      return "Matched";
    case engine::OutcomeKind::PeakBelowFeed:
      return "PeakBelowFeed";
    case engine::OutcomeKind::NoSolutionInQuarterWave:
      return "NoSolutionInQuarterWave";
  }
  return "";
}

}  // namespace gamma_match::web
