// The rule that decides whether a reading of a table (a slip, another
// layout) explains it, as slips.hpp's header states it: its figures, and
// the judgement of a sample's tally, in one place for the slips and the
// layouts.
#ifndef SINE_TABLE_CHECK_DIAGNOSE_EXPLAINS_HPP
#define SINE_TABLE_CHECK_DIAGNOSE_EXPLAINS_HPP

#include "sine_table_check/measure/closeness.hpp"

#include <cstddef>

namespace sine_table_check {

// Close is within 2^close_ulps_exponent ulps of binary32, or the honest
// error; a reading explains nearly_all of the finite entries of a sample of
// sample_size, of which at least enough_finite (and fewest_judged) are
// finite.
constexpr int close_ulps_exponent = 2;
constexpr double honest_error = 0x1p-18;
constexpr double nearly_all = 0.99;
constexpr double enough_finite = 0.5;
constexpr std::size_t fewest_judged = 64;
constexpr std::size_t sample_size = 4096;

// The entries of a sample of size that may miss before a reading is given
// up.
constexpr std::size_t most_misses(std::size_t size)
{
    return static_cast<std::size_t>((1 - nearly_all) * static_cast<double>(size));
}

// Whether the tally of part of a sample of size has missed too many for the
// reading to explain it.
constexpr bool given_up(const Tally& tally, std::size_t size)
{
    return tally.finite - tally.close > most_misses(size);
}

// Whether the tally of a whole sample of size explains it.
constexpr bool explained(const Tally& tally, std::size_t size)
{
    return tally.finite >= fewest_judged &&
           static_cast<double>(tally.finite) >= enough_finite * static_cast<double>(size) &&
           static_cast<double>(tally.close) >= nearly_all * static_cast<double>(tally.finite);
}

} // namespace sine_table_check

#endif
