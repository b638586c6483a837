// The binary register protocol of the V2 family of USB vector analyzers
// over its serial port. The host writes opcodes; every number is little
// endian:
//
//   00                NOP (eight of them end whatever half command came
//                     before)
//   0D                INDICATE: the device answers "2"
//   10 AA             READ the byte at register AA
//   18 AA NN          READFIFO: NN values of the FIFO at AA
//   20 AA XX          WRITE the byte XX to register AA
//   21 AA X0 X1       WRITE2, and 23 AA X0..X7 WRITE8
//
// and the registers used here: 00 the sweep's start (Hz, 8 bytes), 10 its
// step (Hz, 8 bytes), 20 its points (2 bytes), 22 the values given per
// frequency (2 bytes), 26 the data mode (0: the sweep's values over USB),
// 30 the FIFO of values (a WRITE empties it), F0 the device's variant (2),
// F1 the protocol's version (1), F2 the hardware's revision, F3 and F4
// the firmware's major and minor version (F3 FF: the boot loader). Each
// value of the FIFO is 32 bytes: the reference (forward) and the
// reflected wave at port 1, each real and imaginary as a signed 32-bit
// integer, the transmitted wave at port 2 likewise, then the point's index
// in the sweep (2 bytes) and 6 bytes more. S11 is the reflected wave over
// the reference.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "gamma_match/tune/analyzer/analyzer.h"

namespace gamma_match::tune {

// The points of one device sweep: as many as one FIFO read gives.
inline constexpr std::size_t V2_REGISTER_POINTS = 255;

// The protocol of the device the messages call `device`; time_limit is
// what they say the limit of a reply was.
std::unique_ptr<AnalyzerProtocol> v2_register_protocol(std::string device,
                                                       std::chrono::milliseconds time_limit);

}  // namespace gamma_match::tune
