// What a double-precision sine within sine_relative_error of the exact one
// says of an entry: the bounds of its error, and whether they settle the
// verdict; and the loop that works this out for a chunk of entries a few
// lanes at a time, one implementation for each instruction set, chosen from
// one list at start-up. Where the bounds do not settle a verdict, the
// reference asks MPFR.
#ifndef SINE_TABLE_CHECK_MEASURE_QUICK_VERDICTS_HPP
#define SINE_TABLE_CHECK_MEASURE_QUICK_VERDICTS_HPP

#include "sine_table/formats.hpp"
#include "sine_table/sine.hpp"
#include "sine_table/table.hpp"
#include "sine_table_check/measure/closeness.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sine_table_check {

// What the quick verdicts' entries are: binary32, of 24 bits with 2^-126
// its least normal number.
inline constexpr int binary32_precision = 24;
inline constexpr int binary32_least_exponent = -126;

// The exponent of ulp(y) in binary32 for 2^binade <= |y| < 2^(binade + 1),
// and of ulp(0).
constexpr long ulp_exponent(long binade)
{
    return sine_table::ulp_exponent(binary32_precision, binary32_least_exponent, binade);
}
inline constexpr long ulp_exponent_of_zero = binary32_least_exponent - binary32_precision + 1;

// E for 2^E <= |x| < 2^(E+1), read off the encoding of a normal double; a
// zero or subnormal x gives -1023.
[[gnu::always_inline]] constexpr int binade(double x)
{
    return static_cast<int>((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FF) - 1023;
}

// 2^exponent, for a normal result.
[[gnu::always_inline]] constexpr double power_of_two(long exponent)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

// Whether every one of conditions holds, all of them evaluated: & of their
// bits, not &&, which may branch, so that a loop over many entries runs
// several lanes at a time.
template <typename... Conditions>
[[gnu::always_inline]] constexpr bool all_of(Conditions... conditions)
{
    return (static_cast<unsigned>(conditions) & ...) != 0;
}

// The bounds on the error of an entry, in ulps of its format or units of 1
// of an integer's target, from its sine.
struct SettlingBounds {
    // The entry's correctly rounded value, where certain: where both ends
    // of the sine's interval round alike (and to a 0 of one sign), or the
    // sine is 0. For a floating-point format, also where both ends are in
    // one binade of it, so that its ulp is known. The bounds hold for an
    // entry that is finite.
    double correctly_rounded;
    bool certain;
    double least;
    double most;
};

// Whether a and b have the same sign bit, from their bits (which runs in
// lanes, where std::signbit does not).
[[gnu::always_inline]] inline bool same_sign(double a, double b)
{
    return (std::bit_cast<std::int64_t>(a) ^ std::bit_cast<std::int64_t>(b)) >= 0;
}

// The bounds from the distances of the entry to the ends of the interval of
// the exact target, in ulps: each rounded once, by at most 2^-53 of itself.
[[gnu::always_inline]] inline SettlingBounds bounds_between(double correctly_rounded, bool certain, double to_low,
                                                            double to_high, bool inside)
{
    constexpr double rounding = 0x1p-52;
    return {correctly_rounded, certain,
            sine_table::detail::select(inside, std::min(to_low, to_high) * (1 - rounding), 0),
            std::max(to_low, to_high) * (1 + rounding)};
}

// The error of an entry in ulps, bounded from its sine.
struct ErrorBounds {
    // The sine's correctly rounded binary32, if it rounds alike at both ends
    // of the sine's interval.
    float correctly_rounded;
    // Whether it does, in one binade, not zero or subnormal: then ulp(sin a)
    // is known and least and most bound the exact error.
    bool certain;
    // ulp(sin a), where certain, and its reciprocal (both powers of two, so
    // that scaling by either is exact, and no division is needed).
    double ulp;
    double per_ulp;
    double least;
    double most;
};

// The bounds on the error of entry from sine, a double within
// sine_relative_error of the exact sine, written without branches.
[[gnu::always_inline]] inline ErrorBounds error_bounds(double sine, double entry)
{
    // The exact sine is in [low, high]. A zero sine is exact, and MPFR gives
    // its sign; a subnormal one would need an ulp of its own.
    const double spread = std::fabs(sine) * sine_table::sine_relative_error;
    const double low = sine - spread;
    const double high = sine + spread;
    const int low_binade = binade(low);

    // Rounding is monotonic: if both ends round alike, so does the sine. Its
    // binade, and with it the ulp, must be the same for both ends too.
    const auto correctly_rounded = static_cast<float>(low);
    const bool certain = all_of(sine_table::same_bits(correctly_rounded, static_cast<float>(high)),
                                low_binade == binade(high), low_binade != -1023);

    // The error against the ends bounds the exact error; scaling by the ulp
    // is exact.
    const long exponent = ulp_exponent(low_binade);
    const double per_ulp = power_of_two(-exponent);
    const double value = entry;
    const SettlingBounds between =
        bounds_between(correctly_rounded, certain, std::fabs(value - low) * per_ulp, std::fabs(value - high) * per_ulp,
                       all_of(value >= low, value <= high));
    return {correctly_rounded, certain, power_of_two(exponent), per_ulp, between.least, between.most};
}

// Whether an entry is finite, from its encoding.
[[gnu::always_inline]] inline bool finite(double entry)
{
    return (std::bit_cast<std::uint64_t>(entry) & 0x7FF0000000000000U) != 0x7FF0000000000000U;
}

// The verdicts of a chunk, one array a field so that the loop making them
// runs a few lanes at a time.
inline constexpr std::size_t quick_chunk = 256;
struct QuickVerdicts {
    // The angles' values x, in their unit.
    std::array<double, quick_chunk> x;
    std::array<double, quick_chunk> sine;
    std::array<float, quick_chunk> correctly_rounded;
    // NaN where the verdict is not ranked; else the error, between its
    // bounds (infinite for an entry that is not finite), and the absolute
    // error.
    std::array<double, quick_chunk> error;
    std::array<double, quick_chunk> absolute_error;
    // How many of the thresholds the error exceeds, where ranks_written and
    // the verdict is ranked; else every ranked verdict is settled, and
    // exceeds none.
    std::array<std::uint64_t, quick_chunk> rank;
    bool ranks_written;
    // Of the chunk: how many verdicts are settled, and how many ranked
    // (settled ones among them: until the chunk is ranked, only those); how
    // many of the ranked entries are correctly rounded, and the largest
    // ranked error and absolute error (-1 if none is ranked).
    std::size_t settled_count;
    std::size_t ranked_count;
    std::size_t correctly_rounded_count;
    double most_error;
    double most_absolute_error;

    // Whether the verdict on entry k is ranked: its error known to within
    // 2^-52 of itself, with no threshold in between.
    [[nodiscard]] bool ranked(std::size_t k) const
    {
        return !std::isnan(error[k]);
    }

    // Its rank, where ranked.
    [[nodiscard]] std::uint64_t rank_of(std::size_t k) const
    {
        return ranks_written ? rank[k] : 0;
    }
};

// What the double sines settle of entries of other formats
// (settled_verdicts.hpp).
struct IntegerTarget;
struct FloatTarget;
struct SettledVerdicts;

// Errors, in ulps and in increasing order, that each verdict says exactly
// whether the error exceeds. The kernels rank verdicts beyond the first
// against at most most_thresholds of them.
using Thresholds = std::span<const double>;
inline constexpr std::size_t most_thresholds = 13;

// Fills quick for entries[k] at angles x[k] / unit of a turn, k < count <=
// quick_chunk, the unit's scales given: settles the verdicts it can, and
// where rank_all (and there are at most most_thresholds), ranks the others
// in the same pass. Unranked entries are then left to the reference.
using JudgeAt = void (*)(const double* x, const double* entries, std::size_t count,
                         const sine_table::detail::UnitScales& scales, Thresholds thresholds, bool rank_all,
                         QuickVerdicts& quick);

// The same for the angles of a progression, x_k = angles.x(k), which it
// makes itself, a few at a time, into quick.x.
using JudgeAlong = void (*)(const sine_table::Progression& angles, const double* entries, std::size_t count,
                            const sine_table::detail::UnitScales& scales, Thresholds thresholds, bool rank_all,
                            QuickVerdicts& quick);

// Ranks the entries[k], k < count, of quick, where their bounds leave no
// threshold in between (at most most_thresholds of them): their error and
// rank, from quick.sine. An entry that is not finite has an infinite error,
// beyond every threshold.
using RankQuickVerdicts = void (*)(const double* entries, std::size_t count, Thresholds thresholds,
                                   QuickVerdicts& quick);

// What a slip says entries hold: scale times the sine of their angles
// moved by add, in the unit of the scales: scale * sine_table::sine(x + add,
// scales), bit for bit.
struct SineTarget {
    double add;
    sine_table::detail::UnitScales scales;
    double scale;
};

// The tally of values[k] against the target at angles x[k], k < count; and
// the same at the angles of a progression.
using TallyAt = Tally (*)(const double* x, const double* values, std::size_t count, const SineTarget& target,
                          const Closeness& closeness);
using TallyAlong = Tally (*)(const sine_table::Progression& angles, const double* values, std::size_t count,
                             const SineTarget& target, const Closeness& closeness);

// Where the bits of value first are among values[k], k < count (the last
// of them if they are not there): the entry of a chunk's largest error,
// found from the error.
using FirstOf = std::size_t (*)(const double* values, double value, std::size_t count);

// The double sines of the first count angles of a progression, x / unit of
// a turn (scales), into sines[k]: what the measuring of a format other than
// binary32 starts from.
using SinesAlong = void (*)(const sine_table::Progression& angles, std::size_t count,
                            const sine_table::detail::UnitScales& scales, double* sines);

// Settles the verdicts on entries[k] of another format from sines[k], k <
// count <= quick_chunk, where the error is within first_threshold, into
// verdicts: for an integer format's target, or binary16's or bfloat16's.
template <typename Target>
using Settle = void (*)(const double* sines, const double* entries, std::size_t count, const Target& target,
                        double first_threshold, SettledVerdicts& verdicts);

// The checker's vector loops, compiled for one instruction set: the quick
// verdicts and their ranks, the slip search's tallies, the search for a
// chunk's largest error, and the sines of other formats' entries and the
// settling of their verdicts.
struct VectorKernels {
    std::string_view name;
    // The sine_table::CpuFeature bits it needs.
    unsigned needs;
    JudgeAt judge_at;
    JudgeAlong judge_along;
    RankQuickVerdicts rank;
    TallyAt tally_at;
    TallyAlong tally_along;
    FirstOf first_of;
    SinesAlong sines_along;
    Settle<IntegerTarget> settle_integers;
    Settle<FloatTarget> settle_floats;
};

// The kernels of each instruction set of this build, fastest first; the
// last needs nothing.
std::span<const VectorKernels> vector_kernels();

// The first that this CPU supports.
const VectorKernels& fastest_vector_kernels();

// The kernels that the check takes: the fastest, chosen once.
const VectorKernels& chosen_vector_kernels();

// Where the bits of value first are among the first count of a chunk's
// values, as the chosen kernels find it.
std::size_t first_of(const std::array<double, quick_chunk>& values, double value, std::size_t count);

} // namespace sine_table_check

#endif
