// The cells every rendering writes its figures in (the text report, the
// NEC-2 text, the page): a number to fixed decimals, an impedance as
// R + jX, a band's width and edges, and the lowest SWR.
#pragma once

#include <complex>
#include <string>
#include <string_view>

namespace gamma_match::tune {

// The value to `decimals` decimals, right-aligned in `width` (0: as wide
// as it is). An undefined value is "nan", never "-nan"; a value that
// prints as zero prints without a sign, as a residue of -1e-9 ohms after
// the capacitor is no negative reactance. With a width, a value that would
// take more drops decimals until it fits; one that does not fit even in
// whole digits (or an infinite one) is written as the bound it passes, the
// largest run of nines the cell holds: ">999999999" or "<-99999999" in ten.
std::string fixed_cell(double value, int decimals, int width = 0);

// A quantity that is there or not, as a capacitance, a length, a current:
// as fixed_cell, but a value above 0 too small to show at its decimals is
// the bound it lies below, "<0.01" at two, so that it never reads as none.
std::string quantity_cell(double value, int decimals, int width = 0);

// The widest figure of running text ("capacitor 158.22 pF"): a report's
// cell.
inline constexpr int QUANTITY_TEXT_WIDTH = 10;

// A quantity in running text: quantity_cell at most QUANTITY_TEXT_WIDTH
// wide, without the alignment.
std::string quantity_text(double value, int decimals);

// "R +jX" as the dialog writes an impedance ("50.00 -0.01j"): both parts
// to the hundredth as fixed_cell writes them, the sign of X before the j,
// the resistance right-aligned in r_width.
std::string impedance_cell(std::complex<double> z, int r_width = 0);

// A band of SWR `ratio` ("2:1") found between low_mhz and high_mhz: its
// width right-aligned in `width` and its edges, "0.3000 (14.0000 to
// 14.3000)", with ", at least: the sweep ends inside the band" when an
// edge is a sweep's end; "none (the SWR is above 2:1 across the sweep)",
// its first word right-aligned in `width`, when none was found.
std::string band_cell(bool found, double low_mhz, double high_mhz, bool at_sweep_end,
                      std::string_view ratio, int width = 0);

// The lowest SWR, "1.04 at 14.1500 MHz", the SWR right-aligned in
// `width`; "none (no frequency has a defined SWR)" when there is none.
std::string minimum_cell(bool found, double swr, double frequency_mhz, int width = 0);

}  // namespace gamma_match::tune
