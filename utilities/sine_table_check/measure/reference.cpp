#include "sine_table_check/measure/reference.hpp"

#include "sine_table/exact.hpp"
#include "sine_table/fixed_format.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sweep.hpp"
#include "sine_table/table.hpp"
#include "sine_table/text.hpp"
#include "sine_table_check/measure/settled_verdicts.hpp"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace sine_table_check {

namespace {

// Sets absolute to |entry - sin a| (an integer's sine is (entry - offset) /
// scale), entry finite, with the sine to precision bits: within
// 2^-precision of the sine's size, and the difference exact for the binary
// formats. Returns the exponent of a bound on its distance from the exact
// error, or nullopt where it is exact.
std::optional<long> set_absolute_error(mpfr_ptr absolute, const sine_table::Layout& layout, Angle angle, double entry,
                                       mpfr_prec_t precision);

constexpr double infinity = std::numeric_limits<double>::infinity();

// The exact angle, x / unit of a turn, is x itself: a double.
void set_turns(Mpfr& x, Angle angle)
{
    mpfr_set_d(x, angle.x, MPFR_RNDN);
}

// An error computed from a sine rounded to some precision.
struct RoundedError {
    // The exact error is within 2^bound_exponent of it; nullopt if the sine
    // was exact, and so is the error.
    std::optional<long> bound_exponent;
    // The exponent of the ulp that the error is in: 0 for an integer's.
    long ulp_exponent = 0;
};

// Sets error to the error of entry (finite) against the sine of angle
// computed to precision bits, in ulps of the format or, for an integer one,
// against the saturated scale * sine + offset in units of 1. Returns nullopt
// where that sine is rounded to a power of two and the ulp depends on its
// binade: the exact sine may then lie in the binade below, with an ulp half
// as large, so a larger precision must decide.
std::optional<RoundedError> error_at_precision(mpfr_ptr error, const sine_table::Layout& layout, Angle angle,
                                               double entry, mpfr_prec_t precision)
{
    const sine_table::Format& format = *layout.format;
    Mpfr x(std::numeric_limits<double>::digits);
    set_turns(x, angle);
    Mpfr sine(precision);
    const bool exact = mpfr_sinu(sine, x, angle.unit, MPFR_RNDN) == 0;

    // MPFR returns an exact zero only for a sine that is zero.
    long exponent = sine_table::least_subnormal_exponent(format);
    long binade = 0;
    if (mpfr_zero_p(sine) == 0) {
        // MPFR's exponent e puts |sine| in [2^(e-1), 2^e).
        binade = mpfr_get_exp(sine) - 1;
        Mpfr magnitude(precision);
        mpfr_abs(magnitude, sine, MPFR_RNDN);
        if (!format.integer && !exact && mpfr_cmp_ui_2exp(magnitude, 1, binade) == 0) {
            return std::nullopt;
        }
        exponent = sine_table::ulp_exponent(format, binade);
    }
    if (format.integer) {
        // A double's scale times the sine, plus a double, saturated: within
        // scale * 2^(binade - precision) of the exact one, and 2^-(precision
        // + 126) of itself, which a bound of 4 scale 2^(binade - precision)
        // covers; exact where the sine is.
        // Saturated where certainly beyond the range, and then exact.
        const long bound_exponent = binade - precision + std::ilogb(layout.scale) + 3;
        mpfr_set_prec(error, precision + 128);
        mpfr_mul_d(error, sine, layout.scale, MPFR_RNDN);
        mpfr_add_d(error, error, layout.offset, MPFR_RNDN);
        bool saturated = false;
        for (const double end : {format.least, format.most}) {
            Mpfr beyond(precision + 128);
            mpfr_sub_d(beyond, error, end, MPFR_RNDN);
            if ((end == format.most ? mpfr_sgn(static_cast<mpfr_ptr>(beyond)) > 0
                                    : mpfr_sgn(static_cast<mpfr_ptr>(beyond)) < 0)) {
                mpfr_abs(beyond, beyond, MPFR_RNDN);
                saturated = exact || mpfr_cmp_ui_2exp(beyond, 1, bound_exponent) > 0;
                mpfr_set_d(error, end, MPFR_RNDN);
            }
        }
        mpfr_sub_d(error, error, entry, MPFR_RNDN);
        mpfr_abs(error, error, MPFR_RNDN);
        if (exact || saturated) {
            return RoundedError{};
        }
        return RoundedError{bound_exponent};
    }

    // The difference is exact: the entry's bits and the sine's together span
    // at most 128 + 149 + precision bits for binary32 (1024 + 1074 +
    // precision for binary64).
    mpfr_set_prec(error, precision + sine_table::exact_difference_bits(format));
    mpfr_set_d(error, entry, MPFR_RNDN);
    mpfr_sub(error, error, sine, MPFR_RNDN);
    mpfr_abs(error, error, MPFR_RNDN);
    mpfr_mul_2si(error, error, -exponent, MPFR_RNDN);
    if (exact) {
        return RoundedError{std::nullopt, exponent};
    }
    // Rounded to nearest, the sine is within half its last place, 2^(binade
    // - precision), of the exact one; so is the entry's distance from it.
    return RoundedError{binade - precision - exponent, exponent};
}

// How many thresholds the exact error exceeds, or nullopt if the error is
// too near one of them to tell.
std::optional<std::size_t> rank_of(mpfr_ptr error, RoundedError rounded, Thresholds thresholds)
{
    std::size_t rank = 0;
    Mpfr distance(mpfr_get_prec(error));
    for (const double threshold : thresholds) {
        if (rounded.bound_exponent) {
            mpfr_sub_d(distance, error, threshold, MPFR_RNDN);
            mpfr_abs(distance, distance, MPFR_RNDN);
            if (mpfr_cmp_ui_2exp(distance, 1, *rounded.bound_exponent) <= 0) {
                return std::nullopt;
            }
        }
        rank += mpfr_cmp_d(error, threshold) > 0 ? 1 : 0;
    }
    return rank;
}

// Sets error to the error of entry (finite) at angle, to at least precision
// bits of the sine, and returns its rank, raising the precision until the
// binade of the sine and the rank are certain.
std::size_t exact_error(mpfr_ptr error, const sine_table::Layout& layout, Angle angle, double entry,
                        Thresholds thresholds, mpfr_prec_t precision)
{
    for (;; precision *= 2) {
        if (const auto rounded = error_at_precision(error, layout, angle, entry, precision)) {
            if (const auto rank = rank_of(error, *rounded, thresholds)) {
                return *rank;
            }
        }
    }
}

// The bits of the sine that an exact error starts from: 64, which leave
// some 40 of an error in ulps of binary32 and more of the other formats;
// 128 for binary64, whose ulps take 53 of them (64 would leave 11).
mpfr_prec_t sine_precision(const sine_table::Layout& layout)
{
    return sine_table::exact_sine_bits(*layout.format);
}

// The layout that the quick verdicts' entries are in: binary32.
const sine_table::Layout binary32_layout{};

// The least error that a verdict must rank: none where there are no
// thresholds.
double first_threshold(Thresholds thresholds)
{
    if (thresholds.empty()) {
        return infinity;
    }
    return thresholds.front();
}

// The verdict on an entry from the bounds its sine gives its error, and
// its absolute error: where they make its correctly rounded value certain
// and leave no threshold between them; else from MPFR. Every format's
// verdict is given so, binary32's among them.
Verdict bounded_verdict(const sine_table::Layout& layout, Angle angle, double entry, const SettlingBounds& bounds,
                        double absolute_error, Thresholds thresholds)
{
    if (!bounds.certain) {
        return measure_exactly(layout, angle, entry, thresholds);
    }
    if (!std::isfinite(entry)) {
        return {bounds.correctly_rounded, infinity, thresholds.size(), infinity};
    }
    const double error = (bounds.least + bounds.most) / 2;
    if (bounds.most <= first_threshold(thresholds)) {
        return {bounds.correctly_rounded, error, 0, absolute_error};
    }
    const auto above = std::lower_bound(thresholds.begin(), thresholds.end(), bounds.least);
    if (above != thresholds.end() && *above < bounds.most) {
        return measure_exactly(layout, angle, entry, thresholds);
    }
    return {bounds.correctly_rounded, error, static_cast<std::size_t>(above - thresholds.begin()), absolute_error};
}

// The verdict on a binary32 entry at angle from sine, its double sine.
// Scaling back from ulps is exact: the ulp is a power of two.
Verdict judge(Angle angle, double sine, double entry, Thresholds thresholds)
{
    const ErrorBounds bounds = error_bounds(sine, entry);
    return bounded_verdict(binary32_layout, angle, entry,
                           {bounds.correctly_rounded, bounds.certain, bounds.least, bounds.most},
                           (bounds.least + bounds.most) / 2 * bounds.ulp, thresholds);
}

} // namespace

Verdict measure_exactly(Angle angle, float entry, Thresholds thresholds)
{
    return measure_exactly(binary32_layout, angle, entry, thresholds);
}

Verdict measure_exactly(const sine_table::Layout& layout, Angle angle, double entry, Thresholds thresholds)
{
    const double correctly_rounded = sine_table::correctly_rounded_exactly(layout, angle);
    if (!std::isfinite(entry)) {
        return {correctly_rounded, infinity, thresholds.size(), infinity};
    }
    Mpfr error(2);
    const std::size_t rank = exact_error(error, layout, angle, entry, thresholds, sine_precision(layout));
    Mpfr absolute(2);
    set_absolute_error(absolute, layout, angle, entry, 128);
    // Rounded up, the error is beyond a threshold (a double) exactly when
    // the exact error is.
    return {correctly_rounded, mpfr_get_d(error, MPFR_RNDU), rank, mpfr_get_d(absolute, MPFR_RNDN)};
}

namespace {

// The bounds on the error of an entry where the sine is exactly 0, whose
// correctly rounded value is +0: its distance from that in ulps of 0, the
// least subnormal's.
SettlingBounds bounds_at_zero(const sine_table::Format& format, double entry)
{
    const double distance = std::fabs(entry) / sine_table::ulp_in(format, 0);
    return bounds_between(0.0, true, distance, distance, entry == 0);
}

// The bounds on the error of a finite binary64 entry from the precise sine
// S = hi + lo of a sine s that is not 0, certain where S decides s's
// binary64 (hi), and so its binade and ulp: |S - s| is within E |hi| (1 +
// 2^-50). The distance |entry - S| is entry - hi exactly (TwoSum), less
// lo: within 2^-53 of itself and 2^-54 ulp; the bounds widen it by 2^-50
// of itself and twice the absolute slack of both.
SettlingBounds bounds_from_precise_sine(const sine_table::DoubleDouble& sine, double entry, double& absolute_error)
{
    const std::optional<double> nearest = sine_table::certainly_nearest(sine);
    const double ulp = sine_table::binary64_ulp(std::fabs(sine.hi));
    const double bound = sine_table::precise_sine_bound(sine);
    const sine_table::DoubleDouble difference = sine_table::detail::two_sum(entry, -sine.hi);
    absolute_error = std::fabs(difference.hi + (difference.lo - sine.lo));
    const double distance = absolute_error / ulp;
    const double slack = 2 * (0x1p-52 + bound / ulp);
    constexpr double relative = 0x1p-50;
    return {sine.hi, nearest.has_value(), std::max(0.0, distance * (1 - relative) - slack),
            distance * (1 + relative) + slack};
}

} // namespace

Verdict layout_verdict(const sine_table::Layout& layout, Angle angle, double sine, double entry, Thresholds thresholds)
{
    const sine_table::Format& format = *layout.format;
    // The integer formats, and the floating-point ones whose rounding the
    // double sine decides: as the kernels settle them.
    if (format.integer) {
        const IntegerTarget target = integer_target(layout);
        return bounded_verdict(layout, angle, entry, settling_bounds(target, sine, entry),
                               absolute_error(target, sine, entry), thresholds);
    }
    if (sine_table::double_sine_decides(format)) {
        const FloatTarget target = float_target(layout);
        return bounded_verdict(layout, angle, entry, settling_bounds(target, sine, entry),
                               absolute_error(target, sine, entry), thresholds);
    }
    // The others (binary64) from the precise sine.
    return precise_verdict(layout, angle, sine_table::precise_sine(angle), entry, thresholds);
}

Verdict precise_verdict(const sine_table::Layout& layout, Angle angle, const sine_table::DoubleDouble& precise,
                        double entry, Thresholds thresholds)
{
    // But where that is exactly 0.
    if (precise.hi == 0) {
        return bounded_verdict(layout, angle, entry, bounds_at_zero(*layout.format, entry), std::fabs(entry),
                               thresholds);
    }
    double absolute_error = 0;
    const SettlingBounds bounds = bounds_from_precise_sine(precise, entry, absolute_error);
    return bounded_verdict(layout, angle, entry, bounds, absolute_error, thresholds);
}

void measure(std::span<const Angle> angles, std::span<const float> entries, Thresholds thresholds,
             std::span<Verdict> verdicts)
{
    measure(chosen_vector_kernels(), angles, entries, thresholds, verdicts);
}

void measure(const VectorKernels& kernels, std::span<const Angle> angles, std::span<const float> entries,
             Thresholds thresholds, std::span<Verdict> verdicts)
{
    QuickVerdicts quick;
    std::array<double, quick_chunk> x;
    std::array<double, quick_chunk> chunk_entries;
    for (std::size_t first = 0; first < angles.size(); first += quick_chunk) {
        const std::size_t count = std::min(quick_chunk, angles.size() - first);
        const auto chunk_angles = angles.subspan(first, count);
        const unsigned long unit = chunk_angles[0].unit;
        bool one_unit = true;
        for (std::size_t k = 0; k < count; ++k) {
            x[k] = chunk_angles[k].x;
            chunk_entries[k] = entries[first + k];
            one_unit = one_unit && chunk_angles[k].unit == unit;
        }
        if (one_unit) {
            measure_quickly(kernels, {x.data(), count}, unit, {chunk_entries.data(), count}, thresholds, quick);
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                quick.sine[k] = sine_table::sine(chunk_angles[k]);
                quick.error[k] = std::numeric_limits<double>::quiet_NaN();
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            verdicts[first + k] = verdict_of(quick, k, chunk_angles[k], chunk_entries[k], thresholds);
        }
    }
}

namespace {

// Ranks the entries of quick that it did not settle, where the bounds can:
// what a table far off needs, its every entry beyond the first threshold.
void rank_unsettled(const VectorKernels& kernels, std::span<const double> entries, Thresholds thresholds,
                    bool ranked_all, QuickVerdicts& quick)
{
    if (!ranked_all && thresholds.size() <= most_thresholds && quick.settled_count < entries.size()) {
        kernels.rank(entries.data(), entries.size(), thresholds, quick);
    }
}

} // namespace

void measure_quickly(const VectorKernels& kernels, std::span<const double> x, unsigned long unit,
                     std::span<const double> entries, Thresholds thresholds, QuickVerdicts& quick, bool far_off)
{
    const bool rank_all = far_off && thresholds.size() <= most_thresholds;
    kernels.judge_at(x.data(), entries.data(), x.size(), sine_table::detail::unit_scales(unit), thresholds, rank_all,
                     quick);
    rank_unsettled(kernels, entries, thresholds, rank_all, quick);
}

void measure_quickly(const VectorKernels& kernels, const sine_table::Progression& angles, unsigned long unit,
                     std::span<const double> entries, Thresholds thresholds, QuickVerdicts& quick, bool far_off)
{
    const bool rank_all = far_off && thresholds.size() <= most_thresholds;
    kernels.judge_along(angles, entries.data(), entries.size(), sine_table::detail::unit_scales(unit), thresholds,
                        rank_all, quick);
    rank_unsettled(kernels, entries, thresholds, rank_all, quick);
}

Verdict verdict_of(const QuickVerdicts& quick, std::size_t k, Angle angle, double entry, Thresholds thresholds)
{
    if (quick.ranked(k)) {
        return {quick.correctly_rounded[k], quick.error[k], quick.rank_of(k), quick.absolute_error[k]};
    }
    return judge(angle, quick.sine[k], entry, thresholds);
}

void free_thread_caches()
{
    mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
}

ExactError::ExactError(const sine_table::Layout& layout, Angle angle, double entry)
{
    (void)exact_error(error_, layout, angle, entry, {}, sine_precision(layout));
}

std::string ExactError::fixed(int decimals) const
{
    // Of an error below 10^15, as the list prints it.
    char text[64];
    (void)mpfr_snprintf(text, sizeof text, "%.*Rf", decimals, static_cast<mpfr_ptr>(error_));
    return text;
}

std::string ExactError::scientific(int decimals) const
{
    char text[64];
    (void)mpfr_snprintf(text, sizeof text, "%.*Re", decimals, static_cast<mpfr_ptr>(error_));
    return text;
}

double absolute_error_bound(const sine_table::Layout& layout, const Verdict& verdict)
{
    if (layout.format == &sine_table::binary32_format) {
        const double magnitude = std::fabs(verdict.correctly_rounded);
        const long ulp = magnitude == 0 ? ulp_exponent_of_zero : ulp_exponent(std::ilogb(magnitude));
        return std::ldexp(1.0, static_cast<int>(ulp) - 24) + verdict.absolute_error * 0x1p-51;
    }
    return 0x1p-46 + verdict.absolute_error * 0x1p-50;
}

std::string exact_absolute_error(const sine_table::Layout& layout, Angle angle, double entry, int digits)
{
    Mpfr exact(2);
    (void)set_absolute_error(exact, layout, angle, entry, 256);
    char text[48];
    (void)mpfr_snprintf(text, sizeof text, "%.*Rg", digits, static_cast<mpfr_ptr>(exact));
    return text;
}

namespace {

std::optional<long> set_absolute_error(mpfr_ptr absolute, const sine_table::Layout& layout, Angle angle, double entry,
                                       mpfr_prec_t precision)
{
    Mpfr sine(precision);
    const bool exact_sine = sine_table::set_sine(sine, angle) == 0;
    // The entry's sine, itself or (entry - offset) / scale: a difference of
    // doubles, exact in these bits, then a quotient within half an ulp of
    // these bits.
    const mpfr_prec_t bits = precision + sine_table::exact_difference_bits(*layout.format);
    mpfr_set_prec(absolute, bits);
    mpfr_set_d(absolute, entry, MPFR_RNDN);
    // A zero has no exponent of its own (MPFR's is a sentinel far below any
    // other); 0 here only widens the bound below.
    const auto exponent = [](mpfr_ptr value) { return mpfr_zero_p(value) != 0 ? 0L : mpfr_get_exp(value); };
    bool exact_quotient = true;
    long quotient_exponent = 0;
    if (layout.format->integer) {
        mpfr_sub_d(absolute, absolute, layout.offset, MPFR_RNDN);
        exact_quotient = mpfr_div_d(absolute, absolute, layout.scale, MPFR_RNDN) == 0;
        quotient_exponent = exponent(absolute);
    }
    // Exact for binary formats, whose entries' bits and the sine's fit in
    // these; the quotient's may not.
    const bool exact_difference = mpfr_sub(absolute, absolute, sine, MPFR_RNDN) == 0;
    mpfr_abs(absolute, absolute, MPFR_RNDN);
    if (exact_sine && exact_quotient && exact_difference) {
        return std::nullopt;
    }
    // Each rounding is within half an ulp of what it rounds: the sine's of
    // 2^(e - precision), the quotient's and the difference's of 2^(e - bits);
    // the three together within twice the largest.
    const long largest = std::max({exponent(sine) - precision, quotient_exponent - bits, exponent(absolute) - bits});
    return largest + 1;
}

} // namespace

namespace {

// The double nearest to a value that lies within 2^bound_exponent of
// approximation (none: that is the value), or nullopt where the ends of that
// interval round to different doubles. Rounding is monotonic: where the
// ends round alike, so does all between them.
std::optional<double> nearest_double(mpfr_ptr approximation, std::optional<long> bound_exponent)
{
    if (!bound_exponent) {
        return mpfr_get_d(approximation, MPFR_RNDN);
    }
    Mpfr low(128);
    Mpfr high(128);
    Mpfr bound(2);
    mpfr_set_ui_2exp(bound, 1, *bound_exponent, MPFR_RNDN);
    mpfr_sub(low, approximation, bound, MPFR_RNDD);
    mpfr_add(high, approximation, bound, MPFR_RNDU);
    const double nearest = mpfr_get_d(low, MPFR_RNDN);
    if (mpfr_get_d(high, MPFR_RNDN) != nearest) {
        return std::nullopt;
    }
    return nearest;
}

} // namespace

ExactErrors exact_errors(const sine_table::Layout& layout, Angle angle, double entry)
{
    ExactErrors errors{};
    // An error that is not exact is irrational, the sine being so, and no
    // double's midpoint: a precision large enough settles its rounding. An
    // error a fraction of an ulp takes some 30 bits of the sine's to its
    // first digit, and a double's 53 more: 128 bits settle nearly all.
    constexpr mpfr_prec_t first_precision = 128;
    Mpfr error(2);
    long ulp_exponent = 0;
    for (mpfr_prec_t precision = first_precision;; precision *= 2) {
        if (const auto rounded = error_at_precision(error, layout, angle, entry, precision)) {
            if (const auto nearest = nearest_double(error, rounded->bound_exponent)) {
                errors.ulps = *nearest;
                ulp_exponent = rounded->ulp_exponent;
                break;
            }
        }
    }
    // A floating-point format's ulp is a power of two: the absolute error is
    // the error in ulps scaled by it, and so is its nearest double, unless
    // that falls among the double's subnormals.
    if (!layout.format->integer) {
        errors.absolute = std::ldexp(errors.ulps, static_cast<int>(ulp_exponent));
        if (errors.absolute == 0 ? errors.ulps == 0 : std::isnormal(errors.absolute)) {
            return errors;
        }
    }
    for (mpfr_prec_t precision = first_precision;; precision *= 2) {
        const std::optional<long> bound = set_absolute_error(error, layout, angle, entry, precision);
        if (const auto nearest = nearest_double(error, bound)) {
            errors.absolute = *nearest;
            break;
        }
    }
    return errors;
}

} // namespace sine_table_check
