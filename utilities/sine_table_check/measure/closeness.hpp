// Whether a value read from a table is close to what a slip says it holds
// (the rule is slips.hpp's), written without branches, so that the loop
// that counts the close values runs a few lanes at a time.
#ifndef SINE_TABLE_CHECK_MEASURE_CLOSENESS_HPP
#define SINE_TABLE_CHECK_MEASURE_CLOSENESS_HPP

#include "sine_table/sine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sine_table_check {

// The bound for a target y, 2^E <= |y| < 2^(E+1): max(2^E, least_power)
// times ulps (ulps of a binary format, whose ulp(y) is 2^(max(E, emin) - p +
// 1)), or 1 for whole numbers; and in either case at least honest.
struct Closeness {
    double least_power;
    double ulps;
    double honest;
    bool whole;
};

// Whether value is close to target. 2^E is read off the encoding of the
// double: 0 for zero and subnormal targets, which then have the least bound,
// and at most 2^1023, so that an infinite target is close to nothing.
[[gnu::always_inline]] inline bool close(double value, double target, const Closeness& closeness)
{
    constexpr std::uint64_t exponent_bits = 0x7FF0000000000000;
    const double power =
        std::min(std::bit_cast<double>(std::bit_cast<std::uint64_t>(target) & exponent_bits), 0x1p1023);
    const double bound =
        sine_table::detail::select(closeness.whole, std::max(power, closeness.least_power) * closeness.ulps, 1);
    return std::fabs(value - target) <= std::max(bound, closeness.honest);
}

// How many of some values are finite, and how many of those close.
struct Tally {
    std::size_t finite = 0;
    std::size_t close = 0;
};

// The tally of values[k] against target_of(k), k < count.
template <typename TargetOf>
[[gnu::always_inline]] inline Tally tally_of(TargetOf target_of, const double* values, std::size_t count,
                                             const Closeness& closeness)
{
    std::uint64_t finite = 0;
    std::uint64_t close_values = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const bool is_finite = std::fabs(values[k]) <= std::numeric_limits<double>::max();
        finite += static_cast<std::uint64_t>(is_finite);
        close_values += static_cast<std::uint64_t>(is_finite) &
                        static_cast<std::uint64_t>(close(values[k], target_of(k), closeness));
    }
    return {finite, close_values};
}

} // namespace sine_table_check

#endif
