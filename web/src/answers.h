// The seven answers of a design, each read from its text as the console
// reads a typed answer.
#pragma once

#include <gamma_match/engine/gamma_engine.h>

#include <array>
#include <string_view>

namespace gamma_match::web {

inline constexpr std::size_t ANSWER_COUNT = 7;

enum class AnswerStatus {
  Value,      // a value was read
  NoValue,    // nothing typed, or a null value (a comma, a slash)
  Malformed,  // the console would end its run with fault 59
  TooLarge,   // fault 64: a value that does not convert to single precision
};

struct Answer {
  AnswerStatus status = AnswerStatus::NoValue;
  float value = 0.0f;  // 0 unless status is Value
};

// Reads one answer through the console's free-form reader, so the page
// accepts exactly what the console accepts and stores the same single.
Answer read_answer(std::string_view text);

// "value", "none", "malformed" or "too-large".
const char* answer_status_name(AnswerStatus status);

// The answers in the order the dialog asks them.
using AnswerTexts = std::array<std::string_view, ANSWER_COUNT>;
using Answers = std::array<Answer, ANSWER_COUNT>;

Answers read_answers(const AnswerTexts& texts);

// True when every answer holds a value; then inputs holds them.
bool design_inputs(const Answers& answers, engine::DesignInputs& inputs);

}  // namespace gamma_match::web
