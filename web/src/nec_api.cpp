// The page's NEC-2 function, called in the page's worker, where the worker
// gives the module nec2c (Module.necRun) and hears of each refinement run
// (Module.necProgress). The buffer it returns stays valid until its next
// call.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_json.h"
#include "design_json.h"
#include "nec_analysis.h"

namespace {

// The bodies of EM_JS are JavaScript, which clang-format would break.
// clang-format off

// One run of the worker's nec2c on the deck: 'O' and its output, or 'E'
// and why there is none. The text is the caller's to free.
EM_JS(char*, gm_nec_run_js, (const char* deck), {
  let answer;
  if (typeof Module.necRun !== "function") {
    answer = "Enec2c runs only in the NEC-2 worker of the page";
  } else {
    try {
      const run = Module.necRun(UTF8ToString(deck));
      answer = run.output !== ""
          ? "O" + run.output
          : "Enec2c stopped with status " + run.status + (run.stderr ? ": " + run.stderr : "");
    } catch (error) {
      answer = "Enec2c failed in the browser: " + error;
    }
  }
  const size = lengthBytesUTF8(answer) + 1;
  const text = _malloc(size);
  stringToUTF8(answer, text, size);
  return text;
});

// A round's runs at once: the decks needed (count of them at `needed`)
// and those asked ahead (at `ahead`). Where the worker has every needed
// deck's output, each as gm_nec_run_js gives it, its length in bytes and
// a colon before it; else 'P': the decks not yet run, the needed and those
// ahead, wait in Module.necPending for the worker to run (it then calls the
// analysis again). The text is the caller's to free.
EM_JS(char*, gm_nec_run_set_js, (const char* const* needed, int needed_count,
                                 const char* const* ahead, int ahead_count), {
  const decks = (at, count) => {
    const texts = [];
    for (let i = 0; i < count; ++i) texts.push(UTF8ToString(HEAPU32[(at >> 2) + i]));
    return texts;
  };
  let answer;
  if (typeof Module.necRunSet !== "function") {
    answer = "Enec2c runs only in the NEC-2 worker of the page";
  } else {
    try {
      const outputs = Module.necRunSet(decks(needed, needed_count), decks(ahead, ahead_count));
      answer = outputs === null ? "P" : outputs.map((o) => lengthBytesUTF8(o) + ":" + o).join("");
    } catch (error) {
      answer = "Enec2c failed in the browser: " + error;
    }
  }
  const size = lengthBytesUTF8(answer) + 1;
  const text = _malloc(size);
  stringToUTF8(answer, text, size);
  return text;
});

EM_JS(void, gm_nec_progress_js, (int done, int most), {
  if (typeof Module.necProgress === "function") Module.necProgress(done, most);
});

// clang-format on

namespace nec = gamma_match::tune::nec;

nec::NecOutcome<std::string> run_in_worker(const std::string& deck) {
  char* const answer = gm_nec_run_js(deck.c_str());
  std::string text(answer);
  std::free(answer);
  if (text.starts_with('O')) return text.substr(1);
  return nec::nec_error(nec::NecErrorKind::ProgramFailed, text.substr(1));
}

// Thrown when a round's runs are still to be made: the analysis stops and
// the worker runs them, then calls it again from the start.
struct PendingRuns {};

nec::NecOutcome<std::string> outcome_of(std::string_view answer) {
  if (answer.starts_with('O')) return std::string(answer.substr(1));
  return nec::nec_error(nec::NecErrorKind::ProgramFailed, std::string(answer.substr(1)));
}

std::vector<nec::NecOutcome<std::string>> run_set_in_worker(const std::vector<std::string>& needed,
                                                            const std::vector<std::string>& ahead) {
  const auto pointers = [](const std::vector<std::string>& texts) {
    std::vector<const char*> at;
    for (const std::string& t : texts) at.push_back(t.c_str());
    return at;
  };
  const std::vector<const char*> n = pointers(needed);
  const std::vector<const char*> a = pointers(ahead);
  char* const answer =
      gm_nec_run_set_js(n.data(), static_cast<int>(n.size()), a.data(), static_cast<int>(a.size()));
  const std::string text(answer);
  std::free(answer);
  if (text == "P") throw PendingRuns{};
  std::vector<nec::NecOutcome<std::string>> outcomes;
  if (text.starts_with('E')) {
    outcomes.assign(needed.size(), outcome_of(text));
    return outcomes;
  }
  std::string_view rest(text);
  while (outcomes.size() < needed.size()) {
    const std::size_t colon = rest.find(':');
    std::size_t length = 0;
    for (const char c : rest.substr(0, colon))
      length = length * 10 + static_cast<std::size_t>(c - '0');
    if (colon == std::string_view::npos || length > rest.size() - colon - 1) {
      outcomes.resize(needed.size(), outcome_of("Ethe NEC-2 worker's answer is cut short"));
      break;
    }
    outcomes.push_back(outcome_of(rest.substr(colon + 1, length)));
    rest.remove_prefix(colon + 1 + length);
  }
  return outcomes;
}

// The page's runner: each round's runs as one set, in the worker's own
// workers side by side.
nec::NecRunner worker_runner() {
  nec::NecRunner runner;
  runner.run = run_in_worker;
  runner.run_set = run_set_in_worker;
  return runner;
}

std::string g_nec_analysis;

}  // namespace

extern "C" {

// The NEC-2 analysis (nec_analysis_json) of the answers and settings, with
// the base deck read by the page (name and text both empty for none).
EMSCRIPTEN_KEEPALIVE const char* gm_nec_analysis(const char* answers, const char* settings,
                                                 const char* deck_name, const char* deck_text) {
  try {
    g_nec_analysis = gamma_match::web::nec_analysis_json(
        gamma_match::web::split_answers(answers), settings, {deck_name, deck_text}, worker_runner(),
        [](int done, int most) { gm_nec_progress_js(done, most); });
  } catch (const PendingRuns&) {
    g_nec_analysis.clear();  // the worker runs Module.necPending, then calls again
  }
  return g_nec_analysis.c_str();
}

// The page's analysis (what: "analysis", as gm_analysis gives it) or its
// report ("report", as gm_report_json) with NEC-2 as its runner: a
// shunt-fed tower's base impedance, the check of its shunt feed and its
// refinement, each run told as gm_nec_analysis tells it.
EMSCRIPTEN_KEEPALIVE const char* gm_nec_page(const char* what, const char* answers,
                                             const char* settings) {
  const nec::NecRunner runner = worker_runner();
  const gamma_match::web::AnswerTexts texts = gamma_match::web::split_answers(answers);
  const auto progress = [](int done, int most) { gm_nec_progress_js(done, most); };
  try {
    g_nec_analysis = std::string_view(what) == "report"
                         ? gamma_match::web::report_json_text(texts, settings, {}, runner, progress)
                         : gamma_match::web::analysis_json(texts, settings, {}, runner, progress);
  } catch (const PendingRuns&) {
    g_nec_analysis.clear();
  }
  return g_nec_analysis.c_str();
}

}  // extern "C"
