// The sine of an angle in double precision, after reducing the angle exactly
// in its own unit: what the sample tables are made of, and where the checker
// starts before it asks MPFR. It calls no library sine: a reduction to at
// most an eighth of a turn and two Taylor polynomials, written without
// branches so that a loop over many angles runs several lanes at a time.
//
// The bound, relative to the exact sine s of the angle (u = 2^-53, the unit
// roundoff of double; each operation below is rounded once, to nearest, and
// nothing is contracted):
//
// 1. The reduction is exact. x = q quarters + r, q the integer nearest x *
//    (4 / unit) as rounded, so |r| <= (1/2 + 2^-50) quarters. q quarters is
//    a multiple of 1/4 (the unit is an integer), exact; x and q quarters are
//    multiples of the smaller of x's last place and 1/4, and so is r, which
//    is no larger than x: r is a double. Only r is turned into radians, so
//    the sine keeps its relative accuracy near 0, 180 and 360 degrees.
// 2. t = r * (2 pi / unit), with 2 pi / unit rounded twice: t = t*(1 + e),
//    |e| <= 3u (+ u^2 terms), for the exact t* = 2 pi r / unit. sin(t) and
//    cos(t) move by at most |e| t cot t <= |e| and |e| t tan t <= (pi / 4)|e|
//    of themselves: at most 3u.
// 3. The polynomials stop at t^17 / 17! and t^16 / 16!. For |t| <= T =
//    0.7854 > (pi / 4)(1 + 2^-49) the alternating series leave out less than
//    T^19 / 19! and T^18 / 18!: below 2^-60 of sin t >= 0.9 t, and 2^-58 of
//    cos t >= 0.7 (checked below, at compile time).
// 4. Rounding: the coefficients 1/k! are rounded once each (k! is exact in
//    double up to 18!). sin = t + t u P(u), u = t^2, with |t u P| <= 0.11 |t|:
//    Horner's nine steps and u leave at most about 20u of relative error in
//    t u P, which is 0.11 / 0.9 of sin: 2.5u; the last addition adds u. cos =
//    1 + u Q(u), |u Q| <= 0.3: 20u of 0.3 / 0.7 of cos, 8.6u, and u.
//
// Together: at most 3u + 2.5u + u (sine) or 3u + 8.6u + u (cosine), below
// 13u = 2^-49.3. The bound below leaves a margin of 2.5; the checker's tests
// hold it to every binary32 angle in [0, 360) and every nominal angle.
#ifndef SINE_TABLE_SINE_HPP
#define SINE_TABLE_SINE_HPP

#include "sine_table/angles.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>
#include <type_traits>

namespace sine_table {

// A bound on the error of sine() relative to the exact sine.
inline constexpr double sine_relative_error = 0x1p-48;

namespace detail {

// What the reduction needs of a unit.
struct UnitScales {
    double quarter;  // unit / 4
    double quarters; // 4 / unit
    double radians;  // 2 pi / unit
};

constexpr UnitScales unit_scales(unsigned long unit)
{
    constexpr double two_pi = 2 * std::numbers::pi;
    const auto turn = static_cast<double>(unit);
    return {turn / 4, 4 / turn, two_pi / turn};
}

constexpr double factorial(int k)
{
    double product = 1;
    for (int n = 2; n <= k; ++n) {
        product *= n;
    }
    return product;
}

// 1 / k!, rounded once: k! itself is exact while below 2^53.
constexpr double inverse_factorial(int k)
{
    return 1 / factorial(k);
}
static_assert(factorial(18) < 0x1p53 && factorial(18) / 18 == factorial(17), "18! is exact in double");

// T^n, the bound on |t| of step 3 above.
constexpr double reduced_bound = 0.7854;
static_assert(reduced_bound > std::numbers::pi / 4 * (1 + 0x1p-49), "|t| <= reduced_bound");
constexpr double power(double base, int n)
{
    double product = 1;
    for (int k = 0; k < n; ++k) {
        product *= base;
    }
    return product;
}
// The terms the polynomials leave out, against sin t >= 0.9 t and cos t >=
// 0.7 on |t| <= T (with room to spare for the rounding of this arithmetic).
static_assert(power(reduced_bound, 19) / factorial(19) / (0.9 * reduced_bound) < 0x1p-60, "sine's terms left out");
static_assert(power(reduced_bound, 18) / factorial(18) / 0.7 < 0x1p-58, "cosine's terms left out");
// The tails that rounding acts on, as fractions of the results.
static_assert(power(reduced_bound, 2) / 6 < 0.11, "|t u P| <= 0.11 |t|");
static_assert(power(reduced_bound, 2) / 2 < 0.31, "|u Q| <= 0.31");

// The polynomial c[0] + u (c[1] + u (c[2] + ...)), by Horner's rule from
// its last coefficient: each step a product and a sum, each rounded once,
// in that order.
template <std::size_t n>
[[gnu::always_inline]] constexpr double horner(double u, const std::array<double, n>& c)
{
    double p = c[n - 1];
    for (std::size_t i = n - 1; i > 0; --i) {
        p = c[i - 1] + u * p;
    }
    return p;
}

// The Taylor coefficients of steps 3 and 4 above: (sin t - t) / -t^3 and
// (cos t - 1) / t^2 in powers of u = t^2.
inline constexpr std::array<double, 8> sine_coefficients = {
    inverse_factorial(3),  -inverse_factorial(5),  inverse_factorial(7),  -inverse_factorial(9),
    inverse_factorial(11), -inverse_factorial(13), inverse_factorial(15), -inverse_factorial(17)};
inline constexpr std::array<double, 8> cosine_coefficients = {
    -inverse_factorial(2),  inverse_factorial(4),  -inverse_factorial(6),  inverse_factorial(8),
    -inverse_factorial(10), inverse_factorial(12), -inverse_factorial(14), inverse_factorial(16)};

// sin t and cos t for |t| <= T, as in steps 3 and 4 above.
[[gnu::always_inline]] constexpr double sine_of_reduced(double t)
{
    const double u = t * t;
    return t - t * (u * horner(u, sine_coefficients));
}

[[gnu::always_inline]] constexpr double cosine_of_reduced(double t)
{
    const double u = t * t;
    return 1 + u * horner(u, cosine_coefficients);
}

// when ? b : a, as a mask of bits rather than a branch: the compiler must
// then compute both, and a loop over many values can run several lanes at a
// time (it would not move arithmetic that may raise a floating-point
// exception out of a branch).
[[gnu::always_inline]] constexpr double select(bool when, double a, double b)
{
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(when);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & ~mask) | (std::bit_cast<std::uint64_t>(b) & mask));
}

// 1.5 * 2^52: added to a double below 2^51 in size, it leaves that double
// rounded to an integer, to nearest, in its low bits.
constexpr double round_to_integer = 0x1.8p52;

} // namespace detail

// Which of the two polynomials the angles of a batch need: the sine's where
// the nearest quarter of a turn is even, the cosine's where it is odd, and
// both where the batch has angles of each kind. A batch of angles in order
// needs one where its first and its last are nearest the same quarter, as
// nearly every batch of the sweep is, and its polynomial costs half as much.
enum class Polynomials { both, sine, cosine };

namespace detail {

// x in quarters of a turn, plus round_to_integer: the quarter nearest x in
// its low bits, as the reduction rounds it.
[[gnu::always_inline]] constexpr double shifted_quarters(double x, const UnitScales& scales)
{
    return x * scales.quarters + round_to_integer;
}

} // namespace detail

// The quarter of a turn nearest x.
[[gnu::always_inline]] constexpr double nearest_quarter(double x, const detail::UnitScales& scales)
{
    return detail::shifted_quarters(x, scales) - detail::round_to_integer;
}

// What the angles of a batch from first to last, in order, need.
constexpr Polynomials polynomials_between(double first, double last, const detail::UnitScales& scales)
{
    const double quarter = nearest_quarter(first, scales);
    if (quarter != nearest_quarter(last, scales)) {
        return Polynomials::both;
    }
    // An integer below 2^50 in size, as x's range makes it.
    return (static_cast<std::int64_t>(quarter) & 1) != 0 ? Polynomials::cosine : Polynomials::sine;
}

// f(p), where p is the polynomials as a type (a std::integral_constant):
// the loop in f, over sine<decltype(p)::value>, is then built once for each
// of the three, and the one given runs.
template <typename F>
[[gnu::always_inline]] constexpr decltype(auto) with_polynomials(Polynomials polynomials, F&& f)
{
    switch (polynomials) {
    case Polynomials::sine:
        return f(std::integral_constant<Polynomials, Polynomials::sine>{});
    case Polynomials::cosine:
        return f(std::integral_constant<Polynomials, Polynomials::cosine>{});
    case Polynomials::both:
        break;
    }
    return f(std::integral_constant<Polynomials, Polynomials::both>{});
}

// The sine of x / unit of a turn (|x| * 4 / unit < 2^50), with the unit's
// scales: the loop body of a batch. Given the polynomials of x's quarter, it
// evaluates only that one, to the same bits.
template <Polynomials polynomials = Polynomials::both>
[[gnu::always_inline]] constexpr double sine(double x, const detail::UnitScales& scales)
{
    const double shifted = detail::shifted_quarters(x, scales);
    const double quarters = shifted - detail::round_to_integer;
    // q's two's complement low bits: which quarter of the turn.
    const auto quarter = std::bit_cast<std::uint64_t>(shifted) & 3;
    const double t = (x - quarters * scales.quarter) * scales.radians;
    double sine = 0;
    if constexpr (polynomials == Polynomials::sine) {
        sine = detail::sine_of_reduced(t);
    } else if constexpr (polynomials == Polynomials::cosine) {
        sine = detail::cosine_of_reduced(t);
    } else {
        sine = detail::select((quarter & 1) != 0, detail::sine_of_reduced(t), detail::cosine_of_reduced(t));
    }
    // 0 - sine, not -sine: the sine of 180 degrees is +0, like that of 0.
    return detail::select((quarter & 2) != 0, sine, 0 - sine);
}

constexpr double sine(Angle angle)
{
    return sine(angle.x, detail::unit_scales(angle.unit));
}

} // namespace sine_table

#endif
