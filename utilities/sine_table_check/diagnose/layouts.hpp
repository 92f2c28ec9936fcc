// Other layouts, recognised: a file checked as sintab.bin that does not fit
// it may be a table of another layout, one that makers of DSP, audio and
// embedded code keep (1024 Q15 entries a turn, an 8-bit DAC table in offset
// binary, 512 + 1 binary32 entries, a quarter wave), and then a note names
// that layout and gives the options that check it.
//
// The entries' count comes from the file's size, for each format and byte
// order; the angles from the count (N equal steps of a turn, or of degrees
// where those are a short decimal, for a full turn, a half or a quarter
// wave, with or without its end); an integer format's scale and offset from
// the file, fitted to the sines and then taken as the round number a maker
// chose (2^15, 2^15 - 1, 127 and 128). The rule that decides is the slips'
// (slips.hpp): nearly all of a sample of the entries close to what the
// layout says they hold, within 4 ulps of a floating-point format or the
// honest error, or within 1 of an integer. A table of zeros fits no layout
// (its scale would be 0), nor do random bytes, nor an honest sintab.bin,
// which is not looked at.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_LAYOUTS_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_LAYOUTS_HPP

#include "sine_table/layout.hpp"
#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/diagnose/slips.hpp"

#include <optional>

namespace sine_table_check {

// The layout of the whole file, where one other than sintab.bin's explains
// it.
std::optional<sine_table::Layout> recognised_layout(const TableBytes& bytes);

// Its note: the layout in words and the options that check it.
Note layout_note(const sine_table::Layout& layout);

} // namespace sine_table_check

#endif
