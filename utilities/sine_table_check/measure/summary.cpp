/*
 * Counts measured entries into a Summary and joins the summaries of successive runs. ErrorClasses
 * sorts the tolerance in among the histogram's bounds, so that one rank gives both an error's row
 * and whether it is beyond the tolerance. Counting and joining both go in entry order, since ties
 * and the first entry beyond belong to the earlier entry.
 */
#include "sine_table_check/measure/summary.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace sine_table_check {

ErrorClasses::ErrorClasses(double tolerance) : bit_for_bit_(tolerance == 0), rounded_only_(tolerance == 0.5)
{
    std::copy(bounds.begin(), bounds.end(), values_.begin());
    values_.back() = tolerance;
    std::sort(values_.begin(), values_.end());
    // The first slot that equals the tolerance, which may also be a bound: 0.5 sorts to 0.5, 0.5,
    // 1, ... with index 0, so rank 2, above both copies, gives row 2 - 1 = 1.
    tolerance_index_ =
        static_cast<std::size_t>(std::lower_bound(values_.begin(), values_.end(), tolerance) - values_.begin());
}

void Summary::add(const Summary& next)
{
    entries += next.entries;
    correctly_rounded += next.correctly_rounded;
    beyond += next.beyond;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] += next.rows[row];
    }
    // Strict, so that an equal error leaves the earlier entry named.
    if (next.worst.verdict.error > worst.verdict.error) {
        worst = next.worst;
    }
    if (next.worst_absolute.verdict.absolute_error > worst_absolute.verdict.absolute_error) {
        worst_absolute = next.worst_absolute;
    }
    if (!first_beyond) {
        first_beyond = next.first_beyond;
    }
}

void Summary::count_ranked(const ErrorClasses& classes, std::size_t start, std::span<const double> x,
                           unsigned long unit, std::span<const double> values, std::span<const std::uint64_t> bits,
                           const QuickVerdicts& quick, std::size_t count)
{
    correctly_rounded += quick.correctly_rounded_count;
    // The value count means that no entry of this chunk is beyond.
    std::size_t first_here = count;
    for (std::size_t c = 0; c < count; ++c) {
        // A rank alone can't tell an infinite error from a finite one above the last bound, so
        // infinity is tested first.
        ++rows[std::isinf(quick.error[c]) ? not_finite_row : classes.row_of_rank(quick.rank_of(c))];
        const bool is_beyond = classes.beyond_rank(quick.rank_of(c), values[c], quick.correctly_rounded[c]);
        beyond += is_beyond ? 1 : 0;
        first_here = is_beyond && first_here == count ? c : first_here;
    }
    auto named = [&](std::size_t c) {
        const Angle angle{x[c], unit};
        const Verdict verdict{quick.correctly_rounded[c], quick.error[c], quick.rank_of(c), quick.absolute_error[c]};
        const bool beyond = classes.beyond_rank(quick.rank_of(c), values[c], quick.correctly_rounded[c]);
        return Named{start + c, angle, values[c], verdict, beyond, bits[c], {}};
    };
    if (!first_beyond && first_here < count) {
        first_beyond = named(first_here);
    }
    count_largest(quick.error, quick.most_error, quick.absolute_error, quick.most_absolute_error, count, named);
}

} // namespace sine_table_check
