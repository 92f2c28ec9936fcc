// What an entry of a layout should hold, from a sine: the sine rounded
// correctly to a floating-point format (to nearest, ties to even, with its
// subnormals), or the integer nearest to scale * sine + offset, saturated to
// the format's range (ties away from zero, as C's round() takes them). From
// the double sine of sine.hpp, within 2^-48 of the exact one, that value is
// certain wherever both ends of the sine's interval round alike.
#ifndef SINE_TABLE_ROUNDING_HPP
#define SINE_TABLE_ROUNDING_HPP

#include "sine_table/layout.hpp"
#include "sine_table/sine.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sine_table {

// Whether a value of the format is a normal number, whose ulp is its
// binade's: not 0 nor a subnormal, whose ulp is the least subnormal. Every
// integer is.
inline bool is_normal_value(const Format& format, double value)
{
    return format.integer || (value != 0 && std::ilogb(value) >= format.least_exponent);
}

// The ulp of the format at a magnitude: 2^(max(E, least_exponent) -
// precision + 1) for 2^E <= magnitude < 2^(E+1), and its least subnormal at
// 0. 1 for an integer format.
inline double ulp_in(const Format& format, double magnitude)
{
    if (format.integer) {
        return 1;
    }
    return std::ldexp(
        1.0, static_cast<int>(ulp_exponent(format, magnitude == 0 ? format.least_exponent : std::ilogb(magnitude))));
}

// The nearest integer to value, ties away from zero, as std::round gives
// it, but +0 for a value in (-0.5, 0], and without a branch, so that a loop
// of them runs in lanes. Below 2^52 in size, adding and taking away 2^52 of
// the value's sign rounds it to nearest, ties to even; a tie, 0.5 from
// that, is taken away from 0 instead, exactly. From 2^52 on, every double
// is an integer.
[[gnu::always_inline]] inline double round_half_away(double value)
{
    const double magic = std::copysign(0x1p52, value);
    const double nearest = (value + magic) - magic;
    const double away = value + std::copysign(0.5, value);
    const double rounded = detail::select(std::fabs(value - nearest) == 0.5, nearest, away);
    return detail::select(std::fabs(value) < 0x1p52, value, rounded);
}

// value saturated to an integer format's range, without a branch.
[[gnu::always_inline]] inline double saturated(const Format& format, double value)
{
    return std::min(std::max(value, format.least), format.most);
}

// value rounded to the format: to nearest, ties to even, for a
// floating-point one (exact: the scaling is by powers of two, and value
// is within the format's range); to the nearest integer, ties away from
// zero, saturated, for an integer one.
inline double round_to(const Format& format, double value)
{
    if (format.integer) {
        return saturated(format, round_half_away(value));
    }
    const double ulp = ulp_in(format, std::fabs(value));
    return std::nearbyint(value / ulp) * ulp;
}

// How far the exact sine may be from a double sine of sine.hpp: its bound,
// widened a little for the rounding of the ends of the interval.
inline double sine_spread(double sine)
{
    return std::fabs(sine) * sine_relative_error * (1 + 0x1p-40);
}

// How far scale * sine + offset, computed in doubles, may be from the exact
// one: two roundings of results below scale + |offset|.
inline double integer_target_slack(const Layout& layout)
{
    return (std::fabs(layout.scale) + std::fabs(layout.offset)) * 0x1p-51;
}

// What an entry should hold where the sine is exactly sine.
inline double target_of(const Layout& layout, double sine)
{
    return layout.format->integer ? layout.scale * sine + layout.offset : sine;
}

// The entry's correctly rounded value, from a double sine within
// sine_relative_error of the exact one, where that decides it: not for the
// formats that hold more than the double sine knows (binary64), but where
// the sine is 0. That is exact, as the bound is relative, and +0 for the
// angles from 0 on, as IEEE 754's sinPi has it; the target is then the
// offset.
inline std::optional<double> certainly_rounded(const Layout& layout, double sine)
{
    const Format& format = *layout.format;
    if (sine == 0) {
        return round_to(format, target_of(layout, 0.0));
    }
    if (!double_sine_decides(format)) {
        return std::nullopt;
    }
    // The interval of the exact sine, widened a little for the rounding of
    // its ends, and of the scale and offset where there are some.
    const double spread = sine_spread(sine);
    double low = target_of(layout, sine - spread);
    double high = target_of(layout, sine + spread);
    if (format.integer) {
        const double slack = integer_target_slack(layout);
        low -= slack;
        high += slack;
    }
    const double rounded = round_to(format, low);
    if (rounded != round_to(format, high) || (rounded == 0 && std::signbit(low) != std::signbit(high))) {
        return std::nullopt;
    }
    return rounded;
}

} // namespace sine_table

#endif
