// Other layouts, recognised: a file checked as sintab.bin that does not fit
// it may be a table of another layout, one that makers of DSP, audio and
// embedded code keep (1024 Q15 entries a turn, an 8-bit DAC table in offset
// binary, 512 + 1 binary32 entries, a quarter wave), and then a note names
// that layout and gives the options that check it; or a table of such a
// layout with a slip of its maker on top (the cosines, negated, shifted,
// truncated instead of rounded, wrapped at +1), and then the note names the
// slip and the options that read the bytes.
//
// Every candidate is measured, and the one that fits best is named. The
// entries' count comes from the file's size, for each format and byte
// order (and where none fits, after a header of a few likely sizes); the
// angles from the count (N equal steps of a turn, or of degrees where those
// are a short decimal, for a full turn, a half or a quarter wave, with or
// without its end; the sweep and the nominal angles); the values' amplitude,
// phase and offset from a least-squares fit to the sines and cosines: the
// phase says the function (a whole quarter turn) or a shift (a few steps),
// and an integer format's scale and offset are the round numbers a maker
// chose near the fit's (2^15, 2^15 - 1, 127.5). Each is judged on a sample
// of runs of consecutive entries, so that a narrow reading sees whole
// entries of a wider format, by the slips' rule (slips.hpp): nearly all of
// it close to what the candidate says, within 4 ulps of a floating-point
// format or the honest error, or within 1 of an integer (its honest error
// where that is more, as for a 31-bit table made in float). Of those that
// explain the sample, the one whose entries lie nearest their targets (the
// root mean square, relative to the scale) is named, the plainer of two that
// fit alike. A table of zeros fits no layout (its scale would be 0), nor do
// random bytes, nor an honest sintab.bin, which is not looked at.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_LAYOUTS_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_LAYOUTS_HPP

#include "sine_table/layout.hpp"
#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/diagnose/slip.hpp"
#include "sine_table_check/diagnose/slips.hpp"

#include <optional>

namespace sine_table_check {

// The layout of the whole file and what its entries hold, where one other
// than sintab.bin's explains it.
std::optional<slip::Slip> recognised(const TableBytes& bytes);

// The layout after a header of 1 to 4096 bytes, where the bytes after it
// are its table.
std::optional<sine_table::Layout> after_a_header(const sine_table::Layout& layout, const TableBytes& bytes);

// How many of the whole table's entries are close to what the recognised
// slip says they hold.
Note::Count count_recognised(const slip::Slip& slip, const TableBytes& bytes);

// Its note: the layout in words and the options that check it.
Note layout_note(const sine_table::Layout& layout);

} // namespace sine_table_check

#endif
