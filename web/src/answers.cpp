#include "answers.h"

#include <gamma_match/console/byte_source.h>
#include <gamma_match/console/free_form_reader.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace gamma_match::web {

namespace {

// One read of the line into target, which a null value leaves unchanged.
std::optional<console::InputFault> read_into(const std::string& line, float& target) {
  console::MemorySource source(line);
  console::FreeFormReader reader(source);
  return reader.read_number(target);
}

}  // namespace

Answer read_answer(std::string_view text) {
  // A field of the page is one line of typed input.
  std::string line(text);
  line.push_back('\n');
  float value = 1.0f;
  if (const auto fault = read_into(line, value)) {
    switch (fault->number) {
      case console::FAULT_SYNTAX:
        return {AnswerStatus::Malformed, 0.0f};
      case console::FAULT_CONVERSION:
        return {AnswerStatus::TooLarge, 0.0f};
      default:  // an empty or blank line reads as the end of input
        return {AnswerStatus::NoValue, 0.0f};
    }
  }
  // A null value leaves the variable as it was, so a result equal to the
  // start is read again from another start to tell a typed 1 from nothing.
  if (std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(1.0f)) {
    float again = 2.0f;
    (void)read_into(line, again);
    if (std::bit_cast<std::uint32_t>(again) == std::bit_cast<std::uint32_t>(2.0f)) {
      return {AnswerStatus::NoValue, 0.0f};
    }
  }
  return {AnswerStatus::Value, value};
}

const char* answer_status_name(AnswerStatus status) {
  switch (status) {
    case AnswerStatus::Value:
      return "value";
    case AnswerStatus::NoValue:
      return "none";
    case AnswerStatus::Malformed:
      return "malformed";
    case AnswerStatus::TooLarge:
      return "too-large";
  }
  return "none";
}

Answers read_answers(const AnswerTexts& texts) {
  Answers answers;
  for (std::size_t i = 0; i < ANSWER_COUNT; ++i) answers[i] = read_answer(texts[i]);
  return answers;
}

bool design_inputs(const Answers& answers, engine::DesignInputs& inputs) {
  for (const Answer& answer : answers) {
    if (answer.status != AnswerStatus::Value) return false;
  }
  inputs.frequency_mhz = answers[0].value;
  inputs.feed_resistance = answers[1].value;
  inputs.feed_reactance = answers[2].value;
  inputs.line_impedance = answers[3].value;
  inputs.element_diameter = answers[4].value;
  inputs.rod_diameter = answers[5].value;
  inputs.rod_spacing = answers[6].value;
  return true;
}

}  // namespace gamma_match::web
