/*
 * Holds the question-and-answer loop of a gamma match design. A round reads the inputs, computes
 * the wave quantities, the gamma section and the length scan, each building on the ones before,
 * then writes a report and asks whether to go again. Script ties output to input, so a prompt is
 * written before its answer is read and a read fault goes to the caller's handler. Answers land in
 * the caller's DialogState, so they outlast both the round and the call.
 */
#include "dialog.h"

#include <array>

#include "reports.h"

namespace gamma_match::driver {

namespace {

using console::fixed_point;
using console::FreeFormItem;
using console::line_break;
using console::literal;
using console::text_field;

constexpr std::array FREQUENCY_PROMPT{literal("Freq (MHz)? ")};
constexpr std::array IMPEDANCE_HEADING{
    line_break(), literal("Now input the unmatched antenna impedance R +jX "), line_break()};
constexpr std::array RESISTANCE_PROMPT{literal("Antenna feed point resistance R (ohms)? ")};
constexpr std::array REACTANCE_PROMPT{literal("Antenna feed point reactance X (ohms)?  ")};
constexpr std::array LINE_PROMPT{literal("Feed line impedance (ohms)?   ")};
constexpr std::array QUANTITIES_TEXT{
    "Gamma Match Quantities to be input:",
    "D = Driven element diameter",
    "d = Gamma rod diameter",
    "S = Gamma rod spacing (center-to-center)",
    "The units, such inches or cm, do not matter but all 3 must be the same",
    "Gamma rod spacing, S, must be greater than (D/2 + d/2)",
};
constexpr std::array ELEMENT_PROMPT{literal("Driven element diameter,       D?  ")};
constexpr std::array ROD_PROMPT{literal("Gamma element diameter,        d?  ")};
// The number field between the literals is filled from the values passed to ask(), so this prompt
// needs exactly one.
constexpr std::array SPACING_PROMPT{literal("Gamma rod spacing ( > "), fixed_point(5, 1),
                                    literal(")"), literal("   S?  ")};
constexpr std::string_view SPACING_REFUSED = " S must be greater than D/2 + d/2 ";
constexpr std::array REPEAT_PROMPT{literal("Do another (Y/N)? "), text_field(1)};

// Keeps references to the console objects, which must therefore outlive it.
class Script {
 public:
  Script(console::ConsoleOutput& out, console::FreeFormReader& in, InputFaultHandler on_fault)
      : out_(out), in_(in), on_fault_(on_fault) {}

  void text_line(std::string_view text) {
    out_.write_free_form_line({FreeFormItem::of_text(text)});
  }
  void empty_line() { out_.write_free_form_line({}); }

  // If the fault handler returns, the dialog simply carries on with whatever the answer then
  // holds.
  void ask(console::FixedFormat prompt, float& answer, std::span<const float> values = {}) {
    out_.write_prompt(prompt, values);
    if (auto fault = in_.read_number(answer)) on_fault_(*fault);
  }
  void ask(console::FixedFormat prompt, char& answer) {
    out_.write_prompt(prompt);
    if (auto fault = in_.read_character(answer)) on_fault_(*fault);
  }

  console::ConsoleOutput& out() { return out_; }

 private:
  console::ConsoleOutput& out_;
  console::FreeFormReader& in_;
  InputFaultHandler on_fault_;
};

// An answer other than Y or y ends the dialog.
bool another_design(char answer) {
  return answer == 'Y' || answer == 'y';
}

}  // namespace

void run_dialog(console::ConsoleOutput& out, console::FreeFormReader& in,
                InputFaultHandler on_input_fault, DialogState& state) {
  Script script(out, in, on_input_fault);
  engine::DesignInputs& inputs = state.inputs;

  script.text_line("Gamma Match Design");
  script.empty_line();
  // The repeat answer is tested after the body, so one design is run whatever state.repeat_answer
  // held on entry.
  do {
    script.empty_line();
    script.ask(FREQUENCY_PROMPT, inputs.frequency_mhz);
    // Needs the frequency alone, so it can be computed before the other questions are asked.
    const engine::WaveQuantities wave = engine::compute_wave_quantities(inputs.frequency_mhz);

    out.write_fixed_format(IMPEDANCE_HEADING);
    script.ask(RESISTANCE_PROMPT, inputs.feed_resistance);
    script.ask(REACTANCE_PROMPT, inputs.feed_reactance);
    script.ask(LINE_PROMPT, inputs.line_impedance);

    script.empty_line();
    for (std::string_view text : QUANTITIES_TEXT) script.text_line(text);
    script.empty_line();
    script.ask(ELEMENT_PROMPT, inputs.element_diameter);
    script.ask(ROD_PROMPT, inputs.rod_diameter);

    // The bound shown is rounded once; the test below recomputes it exactly.
    const float bound = engine::half_diameter_sum(inputs.element_diameter, inputs.rod_diameter);
    // Only the spacing is asked again. Both diameters stay fixed here, so the bound computed above
    // holds for each retry, and the loop ends only with a spacing that the engine has accepted for
    // these diameters.
    for (;;) {
      script.ask(SPACING_PROMPT, inputs.rod_spacing, std::span<const float>(&bound, 1));
      if (engine::spacing_accepted(inputs.element_diameter, inputs.rod_diameter,
                                   inputs.rod_spacing)) {
        break;
      }
      script.text_line(SPACING_REFUSED);
    }
    script.empty_line();

    const engine::GammaSection section = engine::compute_gamma_section(inputs, wave);
    const engine::ScanOutcome outcome = engine::run_length_scan(inputs, wave, section);
    engine::MatchReport report;
    // Figures are built for a match only. Otherwise the report keeps its initial state, and the
    // outcome passed beside it tells write_report which case it has.
    if (outcome.kind == engine::OutcomeKind::Matched) {
      report = engine::build_match_report(outcome, wave, section);
    }
    write_report(out, outcome, report);

    script.empty_line();
    script.ask(REPEAT_PROMPT, state.repeat_answer);
  } while (another_design(state.repeat_answer));
}

}  // namespace gamma_match::driver
