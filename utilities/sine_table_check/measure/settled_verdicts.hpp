// What a double-precision sine within sine_relative_error of the exact one
// settles of an entry of a format other than binary32 (and binary64, which
// holds more than the double sine knows): its correctly rounded value and
// the bounds of its error, written without branches, so that the vector
// kernels run them in lanes a chunk at a time. Each is the same, bit for
// bit, as sine_table::certainly_rounded() and the bounds that the reference
// takes entry by entry; where they leave the verdict open, MPFR decides.
#ifndef SINE_TABLE_CHECK_MEASURE_SETTLED_VERDICTS_HPP
#define SINE_TABLE_CHECK_MEASURE_SETTLED_VERDICTS_HPP

#include "sine_table/layout.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sine_table_check {

// What an entry of an integer format should hold: the integer nearest to
// scale * sine + offset, ties away from zero, saturated to [least, most].
struct IntegerTarget {
    double scale;
    double offset;
    double least;
    double most;
    // How far scale * sine + offset, in doubles, may be from the exact one.
    double slack;
    // The entry where the sine is exactly 0: the offset, rounded.
    double at_zero;
};

inline IntegerTarget integer_target(const sine_table::Layout& layout)
{
    const sine_table::Format& format = *layout.format;
    return {layout.scale,
            layout.offset,
            format.least,
            format.most,
            sine_table::integer_target_slack(layout),
            sine_table::round_to(format, sine_table::target_of(layout, 0.0))};
}

// What an entry of binary16 or bfloat16 should hold: the sine rounded to
// nearest, ties to even, with its subnormals.
struct FloatTarget {
    int precision;
    int least_exponent;
};

inline FloatTarget float_target(const sine_table::Layout& layout)
{
    return {layout.format->precision, layout.format->least_exponent};
}

// An integer's target is monotonic in the sine, and 1-Lipschitz where
// saturated: the ends of the sine's interval, moved by the slack, bound it.
[[gnu::always_inline]] inline SettlingBounds settling_bounds(const IntegerTarget& target, double sine, double entry)
{
    const double spread = sine_table::sine_spread(sine);
    const double low = target.scale * (sine - spread) + target.offset - target.slack;
    const double high = target.scale * (sine + spread) + target.offset + target.slack;
    auto saturated = [&](double value) { return std::min(std::max(value, target.least), target.most); };
    const double rounded = saturated(sine_table::round_half_away(low));
    const bool ends_alike = all_of(rounded == saturated(sine_table::round_half_away(high)),
                                   static_cast<unsigned>(rounded != 0) | static_cast<unsigned>(same_sign(low, high)));
    const bool at_zero = sine == 0;
    const double least_target = saturated(low);
    const double most_target = saturated(high);
    return bounds_between(sine_table::detail::select(at_zero, rounded, target.at_zero),
                          static_cast<bool>(static_cast<unsigned>(at_zero) | static_cast<unsigned>(ends_alike)),
                          std::fabs(entry - least_target), std::fabs(entry - most_target),
                          all_of(entry >= least_target, entry <= most_target));
}

// An integer entry's absolute error: |(entry - offset) / scale - sine|.
[[gnu::always_inline]] inline double absolute_error(const IntegerTarget& target, double sine, double entry)
{
    return std::fabs((entry - target.offset) / target.scale - sine);
}

// The exponent of the format's ulp at a double: its binade's, or the least
// subnormal's below the least normal number and at 0.
[[gnu::always_inline]] inline int ulp_exponent_in(const FloatTarget& target, double value)
{
    return sine_table::ulp_exponent(target.precision, target.least_exponent, binade(value));
}

// value rounded to an integer, to nearest, ties to even, with its sign (as
// std::nearbyint gives it): adding and taking away 2^52 of the value's sign
// does that below 2^52 in size.
[[gnu::always_inline]] inline double nearest_even(double value)
{
    const double magic = std::copysign(0x1p52, value);
    return std::copysign((value + magic) - magic, value);
}

// The sine's ends rounded to the format, each by its own ulp, and the
// entry's distances to them in the ulp of the format at the sine, where both
// ends share it (a power of two, so that scaling by it is exact).
[[gnu::always_inline]] inline SettlingBounds settling_bounds(const FloatTarget& target, double sine, double entry)
{
    const double spread = sine_table::sine_spread(sine);
    const double low = sine - spread;
    const double high = sine + spread;
    const int low_exponent = ulp_exponent_in(target, low);
    const int high_exponent = ulp_exponent_in(target, high);
    const double per_ulp = power_of_two(-low_exponent);
    const double rounded = nearest_even(low * per_ulp) * power_of_two(low_exponent);
    const double rounded_high = nearest_even(high * power_of_two(-high_exponent)) * power_of_two(high_exponent);
    const bool ends_alike = all_of(rounded == rounded_high,
                                   static_cast<unsigned>(rounded != 0) | static_cast<unsigned>(same_sign(low, high)));
    const bool one_ulp = all_of(low_exponent == high_exponent, (low < 0) == (high < 0));
    const bool at_zero = sine == 0;
    return bounds_between(sine_table::detail::select(at_zero, rounded, 0.0),
                          all_of(static_cast<unsigned>(at_zero) | static_cast<unsigned>(ends_alike), one_ulp),
                          std::fabs(entry - low) * per_ulp, std::fabs(entry - high) * per_ulp,
                          all_of(entry >= low, entry <= high));
}

// A floating-point entry's absolute error: |entry - sine|.
[[gnu::always_inline]] inline double absolute_error(const FloatTarget& /*target*/, double sine, double entry)
{
    return std::fabs(entry - sine);
}

// The verdicts on a chunk of entries that their double sines settle: those
// certainly rounded, with an error within the first threshold.
struct SettledVerdicts {
    std::array<double, quick_chunk> correctly_rounded;
    // The error, between its bounds, and the absolute error: -1 where the
    // verdict is not settled.
    std::array<double, quick_chunk> error;
    std::array<double, quick_chunk> absolute_error;
    // How many are settled, how many of those correctly rounded, and the
    // largest settled error and absolute error (-1 if none is settled).
    std::size_t settled_count;
    std::size_t correctly_rounded_count;
    double most_error;
    double most_absolute_error;
};

} // namespace sine_table_check

#endif
