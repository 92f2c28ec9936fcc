#include "sine_table/exact.hpp"

#include "sine_table/precise_sine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sine_table {

int set_sine(mpfr_ptr sine, Angle angle)
{
    // The exact angle, x / unit of a turn, is x itself: a double.
    Mpfr x(std::numeric_limits<double>::digits);
    mpfr_set_d(x, angle.x, MPFR_RNDN);
    return mpfr_sinu(sine, x, angle.unit, MPFR_RNDN);
}

namespace {

// The sine rounded correctly to a floating-point format. MPFR rounds to a
// precision, not to a format's subnormals: below 2^least_exponent the
// precision is what leaves the subnormals' quantum, found from the sine's
// binade, which a sine of twice the format's precision tells, or more
// where it is a hair from a power of two.
double rounded_to_format(const Format& format, Angle angle)
{
    for (mpfr_prec_t precision = 128;; precision *= 2) {
        Mpfr sine(precision);
        const int ternary = set_sine(sine, angle);
        if (mpfr_zero_p(sine) != 0) {
            return mpfr_get_d(sine, MPFR_RNDN);
        }
        // MPFR's exponent e puts |sine| in [2^(e-1), 2^e).
        const long binade = mpfr_get_exp(sine) - 1;
        Mpfr magnitude(precision);
        mpfr_abs(magnitude, sine, MPFR_RNDN);
        if (ternary != 0 && mpfr_cmp_ui_2exp(magnitude, 1, binade) == 0) {
            continue;
        }
        const long bits = format.precision - std::max(0L, format.least_exponent - binade);
        if (bits >= 1) {
            Mpfr rounded(bits);
            (void)set_sine(rounded, angle);
            return mpfr_get_d(rounded, MPFR_RNDN);
        }
        // Below half the least subnormal: 0 or that subnormal, whichever is
        // nearer (it is never exactly half way: no sine of a rational angle
        // but 0, 1/2 and 1 is rational).
        const double least = std::ldexp(1.0, least_subnormal_exponent(format));
        const double nearer = mpfr_cmp_d(magnitude, least / 2) > 0 ? least : 0;
        return std::copysign(nearer, mpfr_sgn(static_cast<mpfr_ptr>(sine)));
    }
}

// The integer nearest to scale * sine + offset, saturated: from a sine of
// enough bits that no half-integer lies within its error of the target, or
// where the sine is exact (0, 1/2, 1), from the exact target.
double rounded_to_integer(const Layout& layout, Angle angle)
{
    for (mpfr_prec_t precision = 128;; precision *= 2) {
        Mpfr sine(precision);
        const bool exact = set_sine(sine, angle) == 0;
        // A double's scale times the sine, plus a double: exact in these
        // bits where the sine is exact, else within 2^-(precision + 126) of
        // itself.
        Mpfr target(precision + 128);
        mpfr_mul_d(target, sine, layout.scale, MPFR_RNDN);
        mpfr_add_d(target, target, layout.offset, MPFR_RNDN);
        bool certain = exact;
        if (!exact) {
            // The exact target is within scale * 2^-precision (the sine's
            // rounding, |sine| <= 1) and the above of this one.
            Mpfr distance(precision + 128);
            mpfr_floor(distance, target);
            mpfr_add_d(distance, distance, 0.5, MPFR_RNDN);
            mpfr_sub(distance, target, distance, MPFR_RNDN);
            mpfr_abs(distance, distance, MPFR_RNDN);
            Mpfr bound(64);
            mpfr_set_d(bound, 2 * layout.scale + 1 + std::fabs(layout.offset), MPFR_RNDU);
            mpfr_mul_2si(bound, bound, -precision, MPFR_RNDU);
            certain = mpfr_cmp(distance, bound) > 0;
        }
        if (certain) {
            // mpfr_round takes halfway cases away from zero.
            Mpfr rounded(precision + 128);
            mpfr_round(rounded, target);
            return std::clamp(mpfr_get_d(rounded, MPFR_RNDN), layout.format->least, layout.format->most);
        }
    }
}

} // namespace

double correctly_rounded_exactly(const Layout& layout, Angle angle)
{
    return layout.format->integer ? rounded_to_integer(layout, angle) : rounded_to_format(*layout.format, angle);
}

double correctly_rounded(const Layout& layout, Angle angle, double sine)
{
    if (const auto rounded = certainly_rounded(layout, angle, sine)) {
        return *rounded;
    }
    return correctly_rounded_exactly(layout, angle);
}

} // namespace sine_table
