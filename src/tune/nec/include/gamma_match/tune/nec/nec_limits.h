// The bounds of what gamma_tune gives NEC-2 and takes back from it, each
// stated in the manual: however large or strange a base deck or a program's
// output, memory stays bounded and a message stays one readable line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamma_match/tune/nec/nec_deck.h"
#include "gamma_match/tune/nec/nec_error.h"
#include "gamma_match/tune/nec/nec_output.h"

namespace gamma_match::tune::nec {

// Segments in one deck, the gamma's wires and the base deck's together.
// NEC-2 solves a full matrix of complex doubles, 16 x N^2 bytes: 400 MB at
// this bound, so that the parallel runs of a refinement (one per core) fit
// in the memory of an ordinary machine.
inline constexpr int MAX_SEGMENTS = 5000;

// Tag numbers and other whole-number fields of a deck: the five columns of
// NEC-2's fixed-format integer fields.
inline constexpr int MAX_TAG = 99999;

// How far from the origin a base deck's wires may reach, in metres once
// scaled: far beyond any antenna, short of where NEC-2's figures lose
// their digits (a scale of 1e300 once kept nec2c busy to its time limit).
inline constexpr double MAX_DECK_EXTENT_M = 1e5;

// A base deck: its size and the length of one of its lines.
inline constexpr std::size_t MAX_BASE_DECK_BYTES = 4u << 20;  // 4 MiB
inline constexpr std::size_t MAX_DECK_LINE_BYTES = 4096;

// The NEC-2 program's output file: at most this much is read, and a larger
// output is refused; a line longer than MAX_OUTPUT_LINE_BYTES is no line of
// nec2c's. A sweep of 501 frequencies over a 302-segment Yagi gives 1 MB.
inline constexpr std::size_t MAX_OUTPUT_BYTES = 16u << 20;  // 16 MiB
inline constexpr std::size_t MAX_OUTPUT_LINE_BYTES = 4096;

// What a message quotes of the program's output or messages, or of a card.
inline constexpr std::size_t MAX_QUOTED_BYTES = 160;

// The segments of a deck as this tool writes it: the sum of its GW cards'
// segment counts.
long long deck_segments(std::string_view deck);

// DeckRefused, naming the bound, when one of the decks holds more than
// MAX_SEGMENTS: checked for a whole set of decks before any of them runs.
std::optional<NecError> segment_limit_fault(const std::vector<std::string>& decks);

// DeckRefused, naming the bound, when a deck of the element with its gamma
// could hold more than MAX_SEGMENTS with the longest rod that fits, in the
// request's modelling variant or (for a refinement, which runs them all) in
// any: checked once the element is known, so that no run goes ahead of a
// refusal.
std::optional<NecError> segment_limit_fault(const DeckRequest& element, double frequency_mhz,
                                            bool every_variant);

// The frequencies (MHz) the deck's FR cards ask for, each card's in turn: a
// linear or a multiplicative step, as NEC-2 reads the card.
std::vector<double> deck_frequencies(std::string_view deck);

// ProgramFailed, naming the first frequency that differs, when the output's
// frequencies are not the deck's: each point at a frequency the deck asks
// for, and each of the deck's frequencies solved. nec2c prints five
// figures, so a frequency within 1e-4 of the deck's, relatively, is it.
std::optional<NecError> frequency_fault(std::string_view deck, const std::vector<NecPoint>& points);

// The largest input impedance (ohms, R or X) taken from NEC-2: far beyond
// any antenna a gamma matches, where the model's figures no longer mean
// anything.
inline constexpr double MAX_NEC_IMPEDANCE = 1e12;

// ProgramFailed, naming the point, when an input impedance of the output is
// undefined or beyond MAX_NEC_IMPEDANCE.
std::optional<NecError> impedance_fault(const std::vector<NecPoint>& points);

// Of `jobs` runs at once, as many as fit: NEC-2 holds a matrix of
// 16 x N^2 bytes for N segments, and the runs side by side keep theirs
// within half the machine's memory. At least one.
unsigned jobs_within_memory(unsigned jobs, const std::vector<std::string>& decks);

}  // namespace gamma_match::tune::nec
