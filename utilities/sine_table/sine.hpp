// The sine of an angle in double precision, after reducing the angle exactly
// in its own unit: what the sample tables are made of, and where the checker
// starts before it asks MPFR.
#ifndef SINE_TABLE_SINE_HPP
#define SINE_TABLE_SINE_HPP

#include "sine_table/angles.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace sine_table {

// A bound on the error of sine() relative to the exact sine. The reduced
// angle in radians is rounded three times (pi, 2 pi / unit and the product,
// each by at most 2^-53) and the C library's sine and cosine are within an
// ulp: together less than 2^-50. The bound leaves a margin of 4; the
// checker's tests hold it to every angle of the sweep and every nominal angle.
inline constexpr double sine_relative_error = 0x1p-48;

namespace detail {

// What the reduction needs of a unit: for the two units at hand, constants.
struct UnitScales {
    double quarter;  // unit / 4
    double quarters; // 4 / unit
    double radians;  // 2 pi / unit
};

inline UnitScales unit_scales(unsigned long unit)
{
    constexpr double two_pi = 2 * std::numbers::pi;
    if (unit == degrees_per_turn) {
        return {90, 4.0 / 360, two_pi / 360};
    }
    if (unit == millidegrees_per_turn) {
        return {90000, 4.0 / 360000, two_pi / 360000};
    }
    const auto turn = static_cast<double>(unit);
    return {turn / 4, 4 / turn, two_pi / turn};
}

} // namespace detail

// x = q quarters + r with |r| at most an eighth of a turn (and a little: q
// need only be near x / quarter), exactly: x and q quarters are both
// multiples of x's last place, and so is r, which is smaller than x. Only r
// is turned into radians, so the sine keeps its relative accuracy near 0, 180
// and 360 degrees, where x in radians would lose it.
inline double sine(Angle angle)
{
    const detail::UnitScales scales = detail::unit_scales(angle.unit);
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): any q near x / quarter will do.
    const auto quarters = static_cast<std::int64_t>(angle.x * scales.quarters + 0.5);
    const double rest = angle.x - static_cast<double>(quarters) * scales.quarter;
    const double radians = rest * scales.radians;
    const double sine = quarters % 2 == 0 ? std::sin(radians) : std::cos(radians);
    // 0 - sine, not -sine: the sine of 180 degrees is +0, like that of 0.
    return quarters % 4 < 2 ? sine : 0 - sine;
}

} // namespace sine_table

#endif
