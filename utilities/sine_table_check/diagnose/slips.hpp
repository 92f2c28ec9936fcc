// The classic slips of a table's maker, named from the marks they leave. A
// table that is far off is almost never far off at random: its entries were
// made for the nominal angles, written big-endian or after a header, shifted
// by an entry or two, computed as cosines or with the angle in radians,
// gradians or turns, negated, scaled, written as fixed-point integers, as
// binary64 or binary16, or as text. Two slips may come together: a reading
// of the bytes (byte order, width, header) with a slip of the values.
//
// A slip explains the table when, undone, at least 99% of the finite
// entries of a sample of 4096 spread over the table come close to what the
// slip says they hold, at least half of the sample (and 64 entries) being
// finite, while the table as read does not. Close is within 4 ulps of
// binary32 (1 ulp of binary16 for binary16 entries, 1 for whole numbers) or
// within the honest error, 2^-18 = 3.8e-6 times the scale, whichever is
// larger. The values come from sine_table::sine, within 2^-48 of the sine.
// A slip found on the sample is then counted on the whole table.
//
// Why honest error passes as read, and so names no slip: sinf of an angle
// computed in float is off by up to about 1e-6 (the angle's rounding near
// 360 degrees, where its ulp in radians is 4.8e-7), a float polynomial by
// some 4e-7, six decimals by 5e-7: all under 2^-18. Why a table that is
// merely wrong gets no note: no slip undoes errors spread over every entry,
// since a shift or the other angle set moves the sine by 1.7e-5 times its
// cosine or more, thousands of ulps and far over 2^-18 but for the 1% or so
// of angles near its peaks; the cosine and the negated sine agree with the
// sine only near 45 and 225, or 0 and 180, degrees; a scale is tried only
// where the table as read and negated do not explain it; the other readings
// give bits with no relation to a sine. A table of zeros gives a scale of
// 0, which is not tried, and random bytes are near no sine under any
// reading. Text is named from its bytes alone: a binary table's first entry,
// the sine of 0, is four zero bytes.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_SLIPS_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_SLIPS_HPP

#include "sine_table/entries.hpp"
#include "sine_table_check/diagnose/note.hpp"
#include "sine_table_check/measure/reference.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace sine_table_check {

// The bytes of the file that a slip may need: 8 for each angle, binary64's.
std::size_t slip_bytes(AngleSet angles);

// A table's bytes as they stand in its file, from its first.
using sine_table::TableBytes;

// The notes that name the slips that explain a table checked against the
// angles, from the table's bytes, up to slip_bytes(angles) of them. None
// where the table as read is nearly all within a few ulps, or where no slip
// explains it.
std::vector<Note> slip_notes(const TableBytes& bytes, AngleSet angles);

namespace slip {
struct Slip;
}

// The note of a slip found of a table read as base says, that holds for
// count of its entries.
Note slip_note(const slip::Slip& slip, const sine_table::Layout& base, Note::Count count);

} // namespace sine_table_check

#endif
