// The spectrum of a tone that a table makes: K cycles in a coherent record
// of L samples, sample n at phase n K 2^B / L, read from the table as its
// function reads it (table_function.hpp).
//
// The spectrum is that of the tone's error from the exact sine of each
// sample's phase, whose own spectrum is its one bin, exactly: -iL/2 at bin
// K. Added back there, the fundamental is exact, and the spurs are as
// precise as the error's single-precision FFT (kissfft), some 10^-6 of
// themselves, however far below the tone they are. With P_k the power of
// bin k (one-sided, DC left out):
//
//   SFDR = 10 log10(P_K / max P_k), k not 0 or K
//   THD = 10 log10(sum of P at the 2nd to the 10th harmonics / P_K)
//   SINAD = 10 log10(P_K / sum P_k), k not 0 or K
#ifndef SINE_TABLE_CHECK_MEASURE_TONE_FIGURES_HPP
#define SINE_TABLE_CHECK_MEASURE_TONE_FIGURES_HPP

#include "sine_table_check/measure/table_function.hpp"
#include "sine_table_check/measure/use_error.hpp"
#include "sine_table_check/read/options.hpp"

namespace sine_table_check {

ToneFigures tone_figures(const Options& options, const TableFunction& function);

} // namespace sine_table_check

#endif
