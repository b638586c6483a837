#include "gamma_match/tune/text/cells.h"

#include <algorithm>
#include <cmath>

#include "gamma_match/tune/text/text_fields.h"

namespace gamma_match::tune {

namespace {

// Text right-aligned in width, or as it is when that is wider.
std::string aligned(const std::string& text, int width) {
  return format_text("%*s", width, text.c_str());
}

}  // namespace

std::string fixed_cell(double value, int decimals, int width) {
  if (std::isnan(value)) return aligned("nan", width);
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
  if (width <= 0) return fixed_text(value, decimals);
  if (std::isfinite(value)) {
    // A figure too wide for the cell gives up its decimals before its
    // digits: 12345678.9 is "12345679" in eight, never a bound it is not
    // beyond.
    for (int d = decimals; d >= 0; --d) {
      std::string text = fixed_text(value, d, width);
      if (text.size() <= static_cast<std::size_t>(width)) return text;
    }
  }
  // Beyond what the cell holds in whole digits (infinity too): the bound it
  // passes, the largest whole number of nines that fits, so that no cell
  // runs into the next.
  const bool negative = value < 0.0;
  const int nines = std::max(1, width - (negative ? 2 : 1));
  return aligned((negative ? "<-" : ">") + std::string(static_cast<std::size_t>(nines), '9'),
                 width);
}

std::string quantity_cell(double value, int decimals, int width) {
  if (value > 0.0 && value < 0.5 * std::pow(10.0, -decimals)) {
    // "<0.01" at two decimals, "<1" at none.
    std::string bound = decimals > 0
                            ? "<0." + std::string(static_cast<std::size_t>(decimals - 1), '0') + "1"
                            : std::string("<1");
    return aligned(bound, width);
  }
  return fixed_cell(value, decimals, width);
}

std::string quantity_text(double value, int decimals) {
  std::string text = quantity_cell(value, decimals, QUANTITY_TEXT_WIDTH);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string impedance_cell(std::complex<double> z, int r_width) {
  const std::string x = fixed_cell(z.imag(), 2);
  return fixed_cell(z.real(), 2, r_width) + " " + (x.starts_with('-') || x == "nan" ? "" : "+") +
         x + "j";
}

std::string band_cell(bool found, double low_mhz, double high_mhz, bool at_sweep_end,
                      std::string_view ratio, int width) {
  if (!found) {
    return aligned("none", width) + " (the SWR is above " + std::string(ratio) +
           " across the sweep)";
  }
  std::string text =
      fixed_cell(high_mhz - low_mhz, 4, width) + format_text(" (%.4f to %.4f)", low_mhz, high_mhz);
  if (at_sweep_end) text += ", at least: the sweep ends inside the band";
  return text;
}

std::string minimum_cell(bool found, double swr, double frequency_mhz, int width) {
  if (!found) return aligned("none", width) + " (no frequency has a defined SWR)";
  return fixed_cell(swr, 2, width) + format_text(" at %.4f MHz", frequency_mhz);
}

}  // namespace gamma_match::tune
