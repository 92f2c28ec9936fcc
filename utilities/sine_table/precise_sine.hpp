// The sine of an angle as a double-double, hi + lo, to about 100 bits: what
// decides the correctly rounded binary64 of a sine nearly always, where the
// double sine of sine.hpp, within 2^-48, cannot. The reduction is sine.hpp's,
// exact; the reduced angle and two Taylor polynomials are then evaluated in
// double-double arithmetic, each operation one of the standard error-free
// transformations or the double-word algorithms built of them.
//
// The bound, relative to the exact sine s (u = 2^-53; every operation is
// rounded once, to nearest, nothing contracted, and std::fma is exact
// before its one rounding):
//
// 1. Reduction. x = q quarters + r exactly, |r| <= (1/2 + 2^-50) quarters
//    (sine.hpp, step 1). The fraction of a turn r / unit is h + l: h =
//    RN(r / unit), the remainder r - h * unit is exact (fma), and l is it
//    divided by the unit, rounded once: within u |l| <= 2u^2 |r / unit|.
// 2. t = (h + l) * 2 pi, with 2 pi as a double-word P, |P - 2 pi| <= u^2
//    2 pi, by the product of double-words below (relative error <= 5u^2):
//    t is within 8u^2 of the exact 2 pi r / unit, and sin t and cos t move
//    by at most t cot t <= 1 and t tan t <= pi / 4 times that.
// 3. The polynomials. sin t = t + t v P(v), cos t = 1 + v Q(v), v = t^2,
//    with P's and Q's coefficients +-1 / k! up to k = 27 and 26, each a
//    double-word made by dividing 1 by 2, 3, ..., k in turn, each division
//    within 3u^2 of itself: the coefficients within 81u^2. For |t| <= 0.7854
//    the alternating series leave out less than T^29 / 29! and T^28 / 28!,
//    below 2^-105 of sin t >= 0.9 t and cos t >= 0.7 (checked below). v is
//    within 5u^2 + 16u^2 of t^2. Each step of Horner's rule multiplies (5u^2)
//    and adds (3u^2); since v <= 0.62 and the coefficients fall, the error of
//    each step adds at most its own to the next: P and Q within 81u^2 + 21u^2
//    + 13 * 8u^2 < 210u^2 of themselves. |t v P| <= 0.11 |t| and |v Q| <=
//    0.31: of sin t, 0.12 * 210u^2, and 0.44 * 210u^2 of cos t; the last
//    multiplication and addition add 8u^2.
//
// Together: at most 8u^2 + 26u^2 + 8u^2 (sine) or 6.3u^2 + 93u^2 + 8u^2
// (cosine), below 108u^2 < 2^-99. The bound below leaves a margin of 2^7;
// the tests hold it to MPFR on angles of several sets.
#ifndef SINE_TABLE_PRECISE_SINE_HPP
#define SINE_TABLE_PRECISE_SINE_HPP

#include "sine_table/angles.hpp"
#include "sine_table/layout.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace sine_table {

// A bound on the error of precise_sine() relative to the exact sine.
inline constexpr double precise_sine_relative_error = 0x1p-92;

// hi + lo, with hi = RN(hi + lo).
struct DoubleDouble {
    double hi;
    double lo;
};

namespace detail {

// a + b exactly, as a double-word (Knuth's TwoSum).
[[gnu::always_inline]] inline DoubleDouble two_sum(double a, double b)
{
    const double sum = a + b;
    const double b_part = sum - a;
    const double a_part = sum - b_part;
    return {sum, (a - a_part) + (b - b_part)};
}

// The same where |a| >= |b| (Dekker's Fast2Sum).
[[gnu::always_inline]] inline DoubleDouble fast_two_sum(double a, double b)
{
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// a * b exactly.
[[gnu::always_inline]] inline DoubleDouble two_product(double a, double b)
{
    const double product = a * b;
    return {product, std::fma(a, b, -product)};
}

// x + y, within 3u^2 of itself (the accurate sum of double-words).
[[gnu::always_inline]] inline DoubleDouble add(DoubleDouble x, DoubleDouble y)
{
    const DoubleDouble high = two_sum(x.hi, y.hi);
    const DoubleDouble low = two_sum(x.lo, y.lo);
    const DoubleDouble sum = fast_two_sum(high.hi, high.lo + low.hi);
    return fast_two_sum(sum.hi, low.lo + sum.lo);
}

// x * y, within 5u^2 of itself.
[[gnu::always_inline]] inline DoubleDouble multiply(DoubleDouble x, DoubleDouble y)
{
    const DoubleDouble high = two_product(x.hi, y.hi);
    const double cross = std::fma(x.lo, y.hi, std::fma(x.hi, y.lo, x.lo * y.lo));
    return fast_two_sum(high.hi, high.lo + cross);
}

// x / d for a double d, within 3u^2 of itself: the remainder of x.hi's
// quotient is exact, and with x.lo divided once more.
inline DoubleDouble divide(DoubleDouble x, double d)
{
    const double quotient = x.hi / d;
    const DoubleDouble back = two_product(quotient, d);
    const double rest = ((x.hi - back.hi) - back.lo) + x.lo;
    return fast_two_sum(quotient, rest / d);
}

// 2 pi as a double-word: the double nearest it and the double nearest the
// rest.
inline constexpr DoubleDouble two_pi{0x1.921fb54442d18p+2, 0x1.1a62633145c07p-52};

// The coefficients 1 / k!, k = 0 to 27, as double-words.
inline const std::array<DoubleDouble, 28>& inverse_factorials()
{
    static const std::array<DoubleDouble, 28> coefficients = [] {
        std::array<DoubleDouble, 28> made{};
        made[0] = {1, 0};
        for (std::size_t k = 1; k < made.size(); ++k) {
            made[k] = divide(made[k - 1], static_cast<double>(k));
        }
        return made;
    }();
    return coefficients;
}

static_assert(power(reduced_bound, 29) / factorial(29) / (0.9 * reduced_bound) < 0x1p-105, "sine's terms left out");
static_assert(power(reduced_bound, 28) / factorial(28) / 0.7 < 0x1p-105, "cosine's terms left out");

// Coefficient k of the polynomials, with the series' sign: -1 / k! where
// k / 2 is odd.
[[gnu::always_inline]] inline DoubleDouble signed_coefficient(const std::array<DoubleDouble, 28>& c, int k)
{
    // Each half loaded alone, which a loop in lanes can broadcast.
    const double hi = c[static_cast<std::size_t>(k)].hi;
    const double lo = c[static_cast<std::size_t>(k)].lo;
    return (k / 2) % 2 == 1 ? DoubleDouble{-hi, -lo} : DoubleDouble{hi, lo};
}

// Horner's steps from coefficient last - 2 down, two at a time, written out
// (a fold, not a loop), so that a loop over many angles around them runs in
// lanes.
template <int last, std::size_t... step>
[[gnu::always_inline]] inline DoubleDouble horner_steps(DoubleDouble p, DoubleDouble v,
                                                        const std::array<DoubleDouble, 28>& c,
                                                        std::index_sequence<step...> /*steps*/)
{
    ((p = add(signed_coefficient(c, last - 2 - 2 * static_cast<int>(step)), multiply(v, p))), ...);
    return p;
}

// sin t (or with cosine, cos t) for |t| <= T, by Horner's rule in v = t^2
// from the highest coefficient c[k] = 1 / k!: odd ones for the sine, even
// ones for the cosine.
template <bool cosine>
[[gnu::always_inline]] inline DoubleDouble polynomial_of(DoubleDouble t, const std::array<DoubleDouble, 28>& c)
{
    const DoubleDouble v = multiply(t, t);
    constexpr int first = cosine ? 2 : 3;
    constexpr int last = cosine ? 26 : 27;
    const DoubleDouble p =
        horner_steps<last>(signed_coefficient(c, last), v, c, std::make_index_sequence<(last - first) / 2>{});
    if constexpr (cosine) {
        return add({1, 0}, multiply(v, p));
    }
    return add(t, multiply(t, multiply(v, p)));
}

inline DoubleDouble select(bool when, DoubleDouble a, DoubleDouble b)
{
    return {select(when, a.hi, b.hi), select(when, a.lo, b.lo)};
}

} // namespace detail

// The precise sine of x / unit of a turn, with the unit's scales and the
// coefficients 1 / k!: the loop body of a batch, without a branch. Given
// the polynomials of x's quarter, it evaluates only that one, to the same
// bits; 0 is +0, exactly.
template <Polynomials polynomials>
[[gnu::always_inline]] inline DoubleDouble precise_sine_of(double x, const detail::UnitScales& scales, double unit,
                                                           const std::array<DoubleDouble, 28>& c)
{
    const double shifted = detail::shifted_quarters(x, scales);
    const double quarters = shifted - detail::round_to_integer;
    const auto quarter = std::bit_cast<std::uint64_t>(shifted) & 3;
    const double r = x - quarters * scales.quarter;
    const double h = r / unit;
    const DoubleDouble fraction{h, std::fma(-h, unit, r) / unit};
    const DoubleDouble t = detail::multiply(detail::fast_two_sum(fraction.hi, fraction.lo), detail::two_pi);
    DoubleDouble sine{};
    if constexpr (polynomials == Polynomials::sine) {
        sine = detail::polynomial_of<false>(t, c);
    } else if constexpr (polynomials == Polynomials::cosine) {
        sine = detail::polynomial_of<true>(t, c);
    } else {
        sine =
            detail::select((quarter & 1) != 0, detail::polynomial_of<false>(t, c), detail::polynomial_of<true>(t, c));
    }
    // Masks of 64 bits, as the lanes hold the quarters: the sign flipped in
    // the second half of the turn, and +0 where r is 0 in an even quarter.
    const std::uint64_t negated = (quarter & 2) << 62;
    const std::uint64_t zero = (0 - static_cast<std::uint64_t>(r == 0)) & ((quarter & 1) - 1);
    auto finished = [&](double part) {
        return std::bit_cast<double>((std::bit_cast<std::uint64_t>(part) ^ negated) & ~zero);
    };
    return {finished(sine.hi), finished(sine.lo)};
}

// The sine of x / unit of a turn (|x| * 4 / unit < 2^50), within
// precise_sine_relative_error of the exact one; exactly +0 where x is a
// multiple of a half turn, as sine() gives it.
inline DoubleDouble precise_sine(Angle angle)
{
    const detail::UnitScales scales = detail::unit_scales(angle.unit);
    const auto unit = static_cast<double>(angle.unit);
    const auto quarter = std::bit_cast<std::uint64_t>(detail::shifted_quarters(angle.x, scales)) & 3;
    const std::array<DoubleDouble, 28>& c = detail::inverse_factorials();
    return (quarter & 1) != 0 ? precise_sine_of<Polynomials::cosine>(angle.x, scales, unit, c)
                              : precise_sine_of<Polynomials::sine>(angle.x, scales, unit, c);
}

// The ulp of binary64 at a normal magnitude: 2^(E - 52) for 2^E <= it <
// 2^(E+1).
inline double binary64_ulp(double magnitude)
{
    if (magnitude < 0x1p-1022) {
        return std::ldexp(1.0, ulp_exponent(53, -1022, std::ilogb(magnitude)));
    }
    // The power of two of its binade, from its exponent bits, without a call.
    constexpr std::uint64_t exponent_bits = 0x7ff0000000000000;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) & exponent_bits) * 0x1p-52;
}

// A bound on |S - s| for the precise sine S = hi + lo of a sine s: |S - s|
// <= E |s| <= E |hi| (1 + 2^-50).
inline double precise_sine_bound(const DoubleDouble& sine)
{
    return std::fabs(sine.hi) * (precise_sine_relative_error * (1 + 0x1p-50));
}

// The binary64 nearest the exact sine s, from the precise sine S = hi + lo
// of a sine that is not 0, where that decides it: s is within |lo| + the
// bound of hi; where that is less than half an ulp of hi, and hi is no
// power of two (whose ulp below is half the one above), hi is nearest s.
// (The sum is widened for its roundings.)
inline std::optional<double> certainly_nearest(const DoubleDouble& sine)
{
    const double magnitude = std::fabs(sine.hi);
    const double ulp = binary64_ulp(magnitude);
    if (magnitude == ulp * 0x1p52 || (std::fabs(sine.lo) + precise_sine_bound(sine)) * (1 + 0x1p-50) >= ulp / 2) {
        return std::nullopt;
    }
    return sine.hi;
}

// An entry's correctly rounded value where the double sine decides it, or
// for binary64, which that decides only at 0, the precise sine.
inline std::optional<double> certainly_rounded(const Layout& layout, Angle angle, double sine)
{
    if (const auto rounded = certainly_rounded(layout, sine)) {
        return rounded;
    }
    if (double_sine_decides(*layout.format)) {
        return std::nullopt;
    }
    const DoubleDouble precise = precise_sine(angle);
    return precise.hi == 0 ? std::nullopt : certainly_nearest(precise);
}

} // namespace sine_table

#endif
