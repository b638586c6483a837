// gamma_tune's NEC-2 study of a design: the element its options describe,
// the element's own impedance, the match as built checked in NEC and the
// rod and capacitor refined until NEC says the match holds.
//
// Lengths are in inches, the unit of the model's rod length.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamma_match/tune/model/antenna_table.h"
#include "gamma_match/tune/model/tapered_element.h"
#include "gamma_match/tune/model/tune_model.h"
#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_refine.h"
#include "gamma_match/tune/nec/nec_runner.h"
#include "gamma_match/tune/nec/nec_sound_run.h"
#include "gamma_match/tune/nec/nec_verify.h"
#include "gamma_match/tune/nec/omega_refine.h"

namespace gamma_match::tune {
struct AnalysisRequest;
}  // namespace gamma_match::tune

namespace gamma_match::tune::nec {

// A band sweep in NEC is one run over one frequency card; this many
// frequencies keep that run within a minute or so for an array of a few
// elements.
inline constexpr std::size_t MAX_NEC_SWEEP_POINTS = 501;

struct NecElement {
  DeckRequest request;  // element, ground and base deck; the rod's diameter and spacing
  bool free_space = true;
  std::string base_path;  // empty: a straight element of --element-length
  double height_in = 0.0;
  LengthUnit unit = LengthUnit::Inch;  // of the report's lengths
  bool replaces_deck_ground = false;   // the request's ground in place of the base deck's GN
};

// "straight element 384.43 in long, 1 in in diameter, centre-fed, in free
// space" and the like.
std::string element_description(const NecElement& element);

// The base deck file's text. DeckRefused naming the file when it cannot be
// read.
NecOutcome<std::string> read_deck_file(const std::string& path);

// The element the request gives to NEC, in inches whatever the unit: a
// straight element (over average ground at its height, else in free space),
// or the driven wire of the base deck. DeckRefused naming the deck when it
// cannot be used.
NecOutcome<NecElement> element_of(const AnalysisRequest& request);

struct BareElement {
  NecPoint design;  // at the design frequency
  // At each frequency of the grid, when one was given, and at the design
  // frequency among them.
  std::vector<AntennaPoint> band;
  KernelNote kernel;  // which of NEC-2's kernels solved it
};

// The bare element's own centre-fed impedance at the design frequency and,
// for a sweep, at each frequency of the grid: two runs side by side.
// The decks bare_element runs first, for a caller to run ahead.
std::vector<std::string> bare_element_decks(const NecElement& element, double frequency_mhz,
                                            const std::vector<double>& grid);

NecOutcome<BareElement> bare_element(const NecRunner& runner, const NecElement& element,
                                     double frequency_mhz, const std::vector<double>& grid);

// What the study asks of NEC beyond the bare element.
struct StudyRequest {
  BuiltMatch built;                 // the match as built
  std::optional<double> model_rod;  // the model's rod, where the search starts
  std::vector<double> grid;         // sweep frequencies; empty: no sweep
  bool verify = false;
  bool refine = false;
  std::function<void(int done, int most)> progress;  // of the refinement
  // With the capacitor inside the rod: the rod inside the tube that each
  // pF of the coaxial capacitor needs, and whether the tube's length is
  // the builder's (held) or follows the refined capacitor (see
  // RefinedTube).
  std::optional<double> tube_in_per_pf;
  bool tube_given = false;
};

// A refinement's tube moves its answer a little (on the 20 m dipole 0.2 pF
// an inch), its answer the tube a lot: the refinement is run again at the
// tube its capacitor needs until that lies within this fraction of the
// tube it was run at, at most MAX_TUBE_ROUNDS times in all.
inline constexpr double TUBE_SETTLED = 0.02;
inline constexpr int MAX_TUBE_ROUNDS = 3;

// The capacitor's tube inside the rod in the refinement's decks, and the
// rod inside it that each refined capacitor needs.
struct RefinedTube {
  double length_in = 0.0;      // from the rod's feed end, as the refinement's decks have it
  bool given = false;          // --capacitor-tube-length; else sized for the refined capacitor
  int rounds = 1;              // refinements run, each at the tube the last one's capacitor needs
  double raw_inside_in = 0.0;  // of rod inside, for the raw capacitor
  std::optional<double> corrected_inside_in;  // and the corrected one's
  // The answer's (the corrected one where there is one).
  double answer_inside_in() const { return corrected_inside_in.value_or(raw_inside_in); }
  // A given tube holds the rod inside it that the answer's capacitor
  // needs; a sized one is cut to it.
  bool holds() const { return !given || answer_inside_in() <= length_in * (1.0 + 1e-9); }
};

// A tapered element's own impedance at the design frequency two ways: NEC-2
// of the stepped element, which NEC-2 is known to misjudge, and NEC-2 of
// the uniform element that stands for it, which the design takes.
struct TaperStudy {
  TubeList tubes;  // from the centre out
  UniformElement equivalent;
  NecPoint stepped;
  NecPoint uniform;
};

// The straight element of the uniform one that stands for a tapered
// element, where it lies; DeckRefused when the taper has none.
NecOutcome<NecElement> equivalent_of(const NecElement& tapered);

struct NecStudy {
  NecPoint bare;  // at the design frequency (a tapered element's uniform equivalent)
  std::optional<TaperStudy> taper;
  BuiltMatch built;
  KernelNote bare_kernel;              // which of NEC-2's kernels solved the bare element
  std::optional<MatchCheck> verified;  // the match as built
  KernelNote check_kernel;             // and which solved it and its sweep
  std::vector<MatchCheck> band;        // the match as built at each sweep frequency
  std::optional<Refinement> refined;
  std::optional<RefinedTube> refined_tube;  // with the capacitor inside the rod
  // An omega's (the element's request has its shunt capacitor): the two
  // capacitors for the rod as built, in place of `refined`.
  std::optional<OmegaRefinement> omega_refined;
};

// The deck request of the match as built at the given frequencies.
DeckRequest built_request(const NecElement& element, const BuiltMatch& built,
                          const FrequencyPlan& frequencies);

// One frequency card over the grid (whose points are evenly spaced).
FrequencyPlan plan_of(const std::vector<double>& grid);

// The verification and the sweep of the match as built, side by side, then
// the refinement; the first failure as it comes.
NecOutcome<NecStudy> study_match(const NecRunner& runner, const NecElement& element,
                                 const NecPoint& bare, double frequency_mhz, double line_impedance,
                                 const StudyRequest& request);

// What the study's refinement (the gamma's or the omega's) misses, or an
// empty text when it holds or there is none.
std::string study_miss(const NecStudy& study);

// The model's design against NEC-2's refined answer (the corrected one
// where there is one), in percent of NEC-2's.
struct ModelError {
  bool against_corrected = false;
  double rod_length_percent = 0.0;
  double capacitance_percent = 0.0;
};

// An omega's two designed capacitors less NEC-2's raw answer, in pF and in
// percent of NEC-2's.
struct OmegaModelError {
  double series_pf = 0.0;
  double shunt_pf = 0.0;
  double series_percent = 0.0;
  double shunt_percent = 0.0;
};

// Where NEC-2's thin-wire model is near its limits (the match's segments
// under NEAR_LIMIT_SEGMENT_RATIO radii, or its extended kernel failed),
// how far its refined answer can be trusted: the model's and NEC-2's
// builds side by side, and the convergence check, a second segmentation
// with the kernel the answer took where that kernel holds for its
// segments. NEC-2's build is the one to cut only when the check holds it
// to MAX_CONVERGENCE_ROD_PERCENT and MAX_CONVERGENCE_CAPACITANCE_PERCENT;
// else either build may be off by their difference, and the doubt spans
// both builds, each widened by it.
inline constexpr double MAX_CONVERGENCE_ROD_PERCENT = 2.0;
inline constexpr double MAX_CONVERGENCE_CAPACITANCE_PERCENT = 3.0;

struct NecDoubt {
  KernelNote kernel;
  std::optional<BuiltMatch> model;  // the model's design, when it has one
  BuiltMatch nec;                   // NEC-2's answer: the corrected one where there is one
  bool against_corrected = false;
  // The model less NEC-2, in percent of NEC-2's; NaN without a model design.
  double rod_percent = NAN;
  double capacitance_percent = NAN;
  // The convergence check's answer (convergence_variant) less NEC-2's,
  // in percent of NEC-2's; NaN where it could not be cut.
  double convergence_rod_percent = NAN;
  double convergence_capacitance_percent = NAN;
  // Whether the answer's kernel holds for its segments: the plain one
  // needs EXTENDED_KERNEL_RATIO radii.
  bool kernel_holds = true;
  bool holds = false;  // NEC-2's build is the one to cut
  // The builds in doubt: the rod and capacitor from, to.
  BuiltMatch low;
  BuiltMatch high;
};

// What the NEC-2 report sets beside NEC-2's figures: the model's.
struct ModelSide {
  double frequency_mhz = 0.0;
  double line_impedance = 0.0;
  Impedance input;  // the model's input impedance as built
  double swr = 0.0;
  std::optional<BuiltMatch> designed;  // the model's design, when it has one
  // A T's balun ratio (1: a balanced line): the input, the line and the
  // refinement are then the balanced input's, the rod and capacitor each
  // side's. None: the match feeds the line itself.
  std::optional<double> balun_ratio;
  bool states_error = false;  // the text gives the model's error beside the refined answer
  // An omega's: the model's two capacitors for the rod as built (or why
  // they do not fit) and the shunt capacitor as built.
  std::optional<OmegaCapacitors> omega_designed;
  std::optional<double> shunt_pf;
  // The model's error against the refinement's answer: the gamma's (none
  // without a design or a verified answer), the omega's (when its designed
  // capacitors fit).
  std::optional<ModelError> error;
  std::optional<OmegaModelError> omega_error;
  // NEC-2's doubt near its limits (none elsewhere, or without a verified
  // answer).
  std::optional<NecDoubt> doubt;
};

// NEC-2's doubt of the refined answer where its model is near its limits;
// none elsewhere, or where the refinement has no verified answer.
std::optional<NecDoubt> nec_doubt(const Refinement& refinement, const ModelSide& model);

// None without a model design or a verified answer.
std::optional<ModelError> model_error(const Refinement& refinement, const ModelSide& model);

// None unless the model's designed capacitors fit.
std::optional<OmegaModelError> omega_model_error(const OmegaRefinement& refinement,
                                                 const ModelSide& model);

// How NEC-2's element carries a kind of match: the share of the element
// and of the line that the design is for (a T's one side: half of each),
// the balun the model's figures are stated through beside NEC-2's, and
// the match's shape in the deck.
struct NecFeed {
  double share = 1.0;
  std::optional<double> balun_ratio;
  const MatchShape* deck_shape = &GAMMA_MATCH_SHAPE;
};

// What a kind of match gives NEC-2 of its build, and sets beside NEC-2's
// figures: the gamma's rod and capacitor by default.
struct NecMatch {
  BuiltMatch built;                        // the rod and the series capacitor
  std::optional<double> shunt_pf;          // a shunt capacitor across the feed
  bool from_model_rod = true;              // the refinement starts from the model's rod
  std::vector<std::string> deck_comments;  // empty: the gamma's own
  // The model's figures set beside NEC-2's in place of the gamma
  // section's: the input and its SWR, and the designed capacitors.
  std::optional<Impedance> model_input;
  double model_swr = 0.0;
  std::optional<OmegaCapacitors> model_capacitors;
};

}  // namespace gamma_match::tune::nec
