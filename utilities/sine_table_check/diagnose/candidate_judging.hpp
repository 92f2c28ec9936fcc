// How a candidate of recognition (layouts.cpp) fares on a table's entries:
// what it says each entry holds, and how close it is; the tally that the
// rule of slips.hpp judges, the distances' squares and the entries it does
// not round to; and the score that ranks the candidates that explain the
// sample. A candidate is a slip: a reading of the bytes (any layout) and
// what its entries hold (the function of the angle, its sign, a shift, the
// order; an integer's rounding and wrap).
#ifndef SINE_TABLE_CHECK_DIAGNOSE_CANDIDATE_JUDGING_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_CANDIDATE_JUDGING_HPP

#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/diagnose/slip.hpp"
#include "sine_table_check/measure/closeness.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

namespace sine_table_check::recognition {

using sine_table::Format;
using sine_table::Layout;
using slip::Function;
using slip::Rounding;
using slip::Slip;

// What an entry holds at y, the slip's function of its angle with its sign:
// for a floating-point format y times the slip's scale (its magnitude)
// plus its offset, (sin + 1) / 2 say; for an integer, scale * y + offset
// as the slip rounds it (for a rounding other than to nearest, the middle
// of the values that round to the same integer), saturated, or wrapped to
// the other end of the format's range.
double entry_target(const Slip& slip, double y);

// Close is within 4 ulps of a floating-point format or the honest error
// times the slip's scale (within 1 of values scaled by 16 or more, which
// are whole numbers: Q15 held as floats); within 1 of an integer, or its
// honest error in absolute terms where the scale makes that more: a table
// of 2^31 sinf(a) made in float is some 1e-7 off, hundreds of LSB.
constexpr double whole_scale = 16;
Closeness candidate_closeness(const Slip& slip);

// How a slip fares on entries: the tally; the sum of the squares of the
// entries' distances from their targets, of the finite ones; and how many
// are further than half a unit from their targets (half an ulp, or 0.5 of
// an integer), so not the values that the slip rounds to.
struct Judgement {
    Tally tally;
    double squares = 0;
    std::size_t judged = 0;
    std::size_t misrounded = 0;
};

// Half an ulp of the format at target, or of an integer 0.5, and a hair
// more for the double sines' own error.
double half_unit(const Format& format, double target);

// The judgement of value against y under the slip, added to judgement.
void judge_one(const Slip& slip, const Closeness& closeness, double value, double y, Judgement& judgement);

// The judgement of n entries under the slip, value_of(j) against y_of(j),
// but those whose y is NaN (no angle); where asked, given up as soon as it
// misses more than a reading that explains them may, of the size judged.
template <typename ValueOf, typename YOf>
Judgement judge_each(const Slip& slip, std::size_t n, ValueOf value_of, YOf y_of, bool give_up)
{
    const Closeness closeness = candidate_closeness(slip);
    std::size_t size = 0;
    for (std::size_t j = 0; give_up && j < n; ++j) {
        size += std::isnan(y_of(j)) ? 0 : 1;
    }
    Judgement judgement;
    for (std::size_t j = 0; j < n; ++j) {
        const double y = y_of(j);
        if (std::isnan(y)) {
            continue;
        }
        judge_one(slip, closeness, value_of(j), y, judgement);
        if (give_up && given_up(judgement.tally, size)) {
            judgement.tally.close = 0;
            break;
        }
    }
    return judgement;
}

// Whether x is 2^n, 2^n - 1 or 2^n - 1/2, the scales and offsets that
// fill a range.
bool is_round(double x);

// 1, and 5% more for each thing a maker seldom does: a function other than
// the sine, a negation, a shift, a rounding other than to nearest, a wrap,
// the descending order, offset binary read as signed, a scale or offset
// that is no round number (a half offset with a whole scale twice: it is a
// floor in disguise).
double plainness_factor(const Slip& slip);

// How well a slip that explains entries fits them, the less the better: the
// root mean square of their distances from their targets, relative to the
// scale, made worse by the share of entries it does not round to (of two
// angle sets a step apart, under a coarse format, the wrong one misrounds a
// few where the distances alone barely differ) and by its plainness factor:
// of slips that fit as well, the plainer is named.
double score_of(const Slip& slip, const Judgement& judgement);

// The slip's function with its sign, unscaled: what an entry's target is
// made of, the scales and offsets (the layout's, the slip's) being the
// target's.
Slip unscaled(Slip slip);

// The judgement of the slip on entries k[j] of values[j], of the entries
// below end that it has an angle for; where asked, given up as soon as it
// misses more than a reading that explains them may.
Judgement judge_values(const Slip& slip, const std::vector<std::size_t>& k, const std::vector<double>& values,
                       std::size_t end, bool give_up);

// The same of the entries at positions k of those it has an angle for,
// read from the table.
Judgement judge_entries(const Slip& slip, const TableBytes& bytes, const std::vector<std::size_t>& k,
                        bool give_up = false);

} // namespace sine_table_check::recognition

#endif
