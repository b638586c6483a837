// The option line of a Touchstone file, "# <unit> <parameter> <format> R
// <ref>", and the data values it describes: shared by the one-port reader
// of antenna files and the two-port reader of feed lines.
#pragma once

#include <complex>
#include <string>
#include <string_view>

namespace gamma_match::tune {

enum class TouchstoneParameter { S, Y, Z, G, H };
enum class TouchstoneFormat { MagnitudeAngle, DecibelAngle, RealImaginary };

struct TouchstoneOptions {
  double mhz_per_unit = 1e3;  // GHz
  TouchstoneParameter parameter = TouchstoneParameter::S;
  TouchstoneFormat format = TouchstoneFormat::MagnitudeAngle;
  double reference = 50.0;
};

// Reads the option line's fields after "#" into options; returns an error
// text or "". For a one-port, the two-port parameters G and H are refused.
std::string read_touchstone_options(std::string_view fields_text, TouchstoneOptions& options,
                                    bool one_port);

// The complex value of a data pair in the format (angles in degrees).
std::complex<double> touchstone_value(double a, double b, TouchstoneFormat format);

// The text in upper case (ASCII letters only).
std::string upper_case(std::string_view text);

// The text in double quotes, bytes that would not show as \xNN.
std::string quoted_text(std::string_view text);

}  // namespace gamma_match::tune
