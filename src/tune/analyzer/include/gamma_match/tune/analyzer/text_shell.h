// The text shell of the NanoVNA family over its serial port: a command is
// a line ended by CR, which the device echoes; its answer is lines ended by
// CR LF, and the prompt "ch> " ends it. An unknown command is answered
// "NAME?".
//
//   version                     the firmware's version, one line
//   scan START STOP POINTS 3    one line per point: Hz, S11 real, S11 imaginary
//   sweep START STOP POINTS     (firmware without scan) sets the sweep; then
//   frequencies                 one line per point: Hz
//   data 0                      one line per point: S11 real, S11 imaginary
//
// Every answer must end within the time limit.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "gamma_match/tune/analyzer/analyzer.h"
#include "gamma_match/tune/analyzer/port.h"

namespace gamma_match::tune {

// The points of one device sweep that the family's firmware takes at least.
inline constexpr std::size_t TEXT_SHELL_POINTS = 101;

// The protocol of the device the messages call `device`; time_limit is
// what they say the limit of a reply was.
std::unique_ptr<AnalyzerProtocol> text_shell_protocol(std::string device,
                                                      std::chrono::milliseconds time_limit);
// The protocol on the port.
std::unique_ptr<Analyzer> text_shell_analyzer(Port& port, std::chrono::milliseconds time_limit);

}  // namespace gamma_match::tune
