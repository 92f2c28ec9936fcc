// How a maker's code uses a table: a phase accumulator of B bits walks the
// turn, and each phase reads the entry at floor(phase * W / 2^B), W the
// steps of a turn, either as it is (nearest) or interpolated linearly toward
// the next by the fraction that remains (linear). A half or a quarter wave
// is read through the sine's symmetries, as its makers read it: the second
// half of a turn negates the first, and a quarter wave's second quadrant
// reads the first backwards, from its closing entry at 90 degrees.
//
// So every step i of the turn, from angle i and to angle i + 1, is a
// segment between two of the table's entries, each with a sign: what the
// checker measures with --use, and what make_sintab --for makes the best
// entries for.
#ifndef SINE_TABLE_TABLE_USE_HPP
#define SINE_TABLE_TABLE_USE_HPP

#include "sine_table/angles.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sine_table {

enum class Use { nearest, linear };

// "nearest" and "linear", as --use and --for spell them, and in words.
std::string_view use_spelling(Use use);
std::optional<Use> use_named(std::string_view spelling);
std::string_view use_words(Use use);

// An entry of the table as a step of the turn reads it: entry k, negated
// or not.
struct End {
    std::size_t k;
    bool negated;
};

// Where the phase is at step i of the turn: the entry it starts from, and
// the one it goes to.
struct Segment {
    End from;
    End to;
};

// The steps of a turn that a set of angles is evenly spaced by, once it can
// be read through a phase, else why it cannot ("the sweep's angles are not
// evenly spaced: --angles=turn=N or step=D"), as refusal.
std::optional<std::uint64_t> turn_steps(const AngleSet& angles, std::string& refusal);

// Segment i of the turn's W steps, for a set whose turn_steps is W.
Segment segment_of(const AngleSet& angles, std::uint64_t steps, std::uint64_t i);

// The rule by which a set's last step is read, in words, where it is not
// plain: "the last step of the turn goes from the last entry back to the
// first", "the second half negates the first", ...
std::string reading_words(const AngleSet& angles);

// The value that best serves use at entry k, in units of the sine, before
// it is rounded to a format:
// - linear: the sine scaled by 2 / (1 + cos(h / 2)), h a step in radians,
//   which lifts each segment's chord by half its sag below the arc, so that
//   the error swings evenly either side of the sine, about half the sag;
// - nearest: the middle of the sine's range over the angles that read the
//   entry, in every segment that starts from it (an entry that none
//   starts from, a closing one, is the sine).
double best_value(const AngleSet& angles, std::uint64_t steps, Use use, std::size_t k);

// The same for every entry.
std::vector<double> best_values(const AngleSet& angles, std::uint64_t steps, Use use);

} // namespace sine_table

#endif
