// gamma_tune's NEC-2 study of a design: the element its options describe,
// the element's own impedance, the match as built checked in NEC and the
// rod and capacitor refined until NEC says the match holds.
//
// Lengths are in inches, the unit of the model's rod length.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/analysis/tune_options.h"
#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_run.h"
#include "gamma_match/tune/nec/nec_verify.h"

namespace gamma_match::tune::nec {

// A band sweep in NEC is one run over one frequency card; this many
// frequencies keep that run within a minute or so for an array of a few
// elements.
inline constexpr std::size_t MAX_NEC_SWEEP_POINTS = 501;

struct NecElement {
  DeckRequest request;  // element, ground and base deck; the rod's diameter and spacing
  NecProgram program;
  bool free_space = true;
  std::string base_path;  // empty: a straight element of --element-length
  double height_in = 0.0;
  LengthUnit unit = LengthUnit::Inch;  // of the report's lengths
};

// The element the options give to NEC, in inches whatever the --unit: a
// straight element of --element-length (at --height over average ground, else in free space),
// or the driven wire of the --nec-base deck. DeckRefused naming the file
// when the base deck cannot be read or used.
NecOutcome<NecElement> element_of(const TuneOptions& options);

struct BareElement {
  NecPoint design;  // at the design frequency
  // At each frequency of the grid, when one was given, and at the design
  // frequency among them.
  std::vector<AntennaPoint> band;
};

// The bare element's own centre-fed impedance at the design frequency and,
// for a sweep, at each frequency of the grid: two runs side by side.
NecOutcome<BareElement> bare_element(const NecElement& element, double frequency_mhz,
                                     const std::vector<double>& grid);

// What the study asks of NEC beyond the bare element.
struct StudyRequest {
  BuiltMatch built;                 // the match as built
  std::optional<double> model_rod;  // the model's rod, where the search starts
  std::vector<double> grid;         // sweep frequencies; empty: no sweep
  bool verify = false;
  bool refine = false;
  std::function<void(int done, int most)> progress;  // of the refinement
};

struct NecStudy {
  NecPoint bare;  // at the design frequency
  BuiltMatch built;
  std::optional<MatchCheck> verified;  // the match as built
  std::vector<MatchCheck> band;        // the match as built at each sweep frequency
  std::optional<Refinement> refined;
};

// The deck request of the match as built at the given frequencies.
DeckRequest built_request(const NecElement& element, const BuiltMatch& built,
                          const FrequencyPlan& frequencies);

// One frequency card over the grid (whose points are evenly spaced).
FrequencyPlan plan_of(const std::vector<double>& grid);

// The verification and the sweep of the match as built, side by side, then
// the refinement; the first failure as it comes.
NecOutcome<NecStudy> study_match(const NecElement& element, const NecPoint& bare,
                                 double frequency_mhz, double line_impedance,
                                 const StudyRequest& request);

}  // namespace gamma_match::tune::nec
