// The report lines of the worked design (14.2 MHz, 25 - j10 ohms, 50 ohm
// feed line, D = 0.5, d = 0.25, S = 3), as the dialog prints them.
#pragma once

#include <string>
#include <vector>

namespace gamma_match::testing {

inline const std::vector<std::string> WORKED_REPORT_LINES = {
    "Gamma length (deg)         13.72",
    "Gamma length (feet)         2.64",
    "Gamma length (inches)       31.67",
    "Gamma length (cm)           80.45",
    "Gamma capacitor (pF)        158.22",
    " ",
    "Gamma capacitor reactance (ohms)      -70.84j",
    "Equivalent gamma rod shunt reactance (ohms)       82.76j",
    "Equivalent gamma rod shunt inductance (microH)       0.9276",
    "Step Up Value, SU           5.18",
    "Stepped Up Antenna Impedance (ohms)      129.62     -51.85j",
};

}  // namespace gamma_match::testing
