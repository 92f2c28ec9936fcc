// The classic slips of a table's maker, named from the marks they leave. A
// table that is far off is almost never far off at random: its entries were
// made for the nominal angles, written big-endian, shifted by an entry or
// two, computed as cosines or in radians, negated, scaled, written as
// fixed-point integers or as binary64. Each slip, undone, brings nearly all
// of the entries within a few ulps of the sine.
//
// A slip explains the table when, undone, at least 99% of the finite
// entries of a sample of 4096 spread over the table come within 4 ulps of
// the sine of their angle (of the scaled sine, for a scaled table; within 1
// of it for integers and for floats that hold whole numbers), at least half
// of the sample being finite, while the table as read does not. The sine is
// the double of sine_table::sine, within 2^-48 of itself: far finer than 4
// ulps. A slip found on the sample is then counted on the whole table.
//
// Why these cannot name a slip that is not there:
// - A table that is merely inaccurate or has a few spoiled entries is, as
//   read, nearly all within 4 ulps (correctly rounded with spoils), or its
//   errors are spread over every entry (computed in single precision, or
//   rounded to 6 decimals: up to about 70 ulps for small sines). No slip
//   undoes such errors: a shift or the other angle set moves the sine by
//   0.001 degree or more, thousands of ulps but for the 1% or so of angles
//   near its peaks; the cosine and the negated sine agree with the sine only
//   near 45 and 225, or 0 and 180, degrees; a scale near 1 is the table as
//   read and is not tried; the other readings give bits with no relation
//   to a sine.
// - A table of zeros gives a scale of 0, which is not tried, and no reading
//   of zeros is near a sine but at the sine's zeros. Random bytes are near
//   no sine under any reading.
#ifndef SINE_TABLE_CHECK_SLIPS_HPP
#define SINE_TABLE_CHECK_SLIPS_HPP

#include "sine_table_check/json.hpp"
#include "sine_table_check/reference.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sine_table_check {

// The bytes of the file that a slip may need: 8 for each angle, binary64's.
std::size_t slip_bytes(AngleSet angles);

// A table's bytes as they stand in its file, from its first.
using TableBytes = std::span<const unsigned char>;

// A note on the table: what it says, by a key that stays the same from
// release to release (big-endian, shift, ...), what was found of it (the
// shift, the scale, ...), its line as the report prints it, and the entries
// it holds for, close of of, where it holds for entries.
struct Note {
    struct Count {
        std::size_t close;
        std::size_t of;
    };
    std::string key;
    std::vector<std::pair<std::string, JsonScalar>> parameters;
    std::string text;
    std::optional<Count> count;
};

// The notes that name the slips that explain a table checked against the
// angles, from the table's bytes, up to slip_bytes(angles) of them. None
// where the table as read is nearly all within a few ulps, or where no slip
// explains it.
std::vector<Note> slip_notes(const TableBytes& bytes, AngleSet angles);

} // namespace sine_table_check

#endif
