// What a double-precision sine within sine_relative_error of the exact one
// says of an entry: the bounds of its error, and whether they settle the
// verdict; and the loop that works this out for a chunk of entries a few
// lanes at a time, one implementation for each instruction set, chosen from
// one list at start-up. Where the bounds do not settle a verdict, the
// reference asks MPFR.
#ifndef SINE_TABLE_CHECK_QUICK_VERDICTS_HPP
#define SINE_TABLE_CHECK_QUICK_VERDICTS_HPP

#include "sine_table/sine.hpp"
#include "sine_table/table.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sine_table_check {

// The exponent of ulp(y) for 2^binade <= |y| < 2^(binade + 1), and of ulp(0).
constexpr long ulp_exponent(long binade)
{
    return std::max(binade, -126L) - 23;
}
inline constexpr long ulp_exponent_of_zero = -149;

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

// Whether every one of conditions holds, all of them evaluated: & of their
// bits, not &&, which may branch, so that a loop over many entries runs
// several lanes at a time.
template <typename... Conditions>
[[gnu::always_inline]] constexpr bool all_of(Conditions... conditions)
{
    return (static_cast<unsigned>(conditions) & ...) != 0;
}

// The bounds on the error of entry from sine, a double within
// sine_relative_error of the exact sine, written without branches.
[[gnu::always_inline]] inline ErrorBounds error_bounds(double sine, float entry)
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

    // The error against the ends bounds the exact error. Each difference is
    // rounded once, by at most 2^-53 of itself, and scaling by the ulp is
    // exact: widened by 2^-52 of themselves, the bounds hold.
    const long exponent = ulp_exponent(low_binade);
    const double per_ulp = power_of_two(-exponent);
    const double value = entry;
    const double to_low = std::fabs(value - low) * per_ulp;
    const double to_high = std::fabs(value - high) * per_ulp;
    constexpr double rounding = 0x1p-52;
    const double most = std::max(to_low, to_high) * (1 + rounding);
    const bool inside = all_of(value >= low, value <= high);
    const double least = sine_table::detail::select(inside, std::min(to_low, to_high) * (1 - rounding), 0);
    return {correctly_rounded, certain, power_of_two(exponent), per_ulp, least, most};
}

// Whether a binary32 is finite, from its encoding.
[[gnu::always_inline]] inline bool finite(float entry)
{
    return (std::bit_cast<std::uint32_t>(entry) & 0x7F800000U) != 0x7F800000U;
}

// The verdicts of a chunk, one array a field so that the loop making them
// runs a few lanes at a time.
inline constexpr std::size_t quick_chunk = 256;
struct QuickVerdicts {
    // The angles' values x, in their unit.
    std::array<double, quick_chunk> x;
    std::array<double, quick_chunk> sine;
    std::array<float, quick_chunk> correctly_rounded;
    // NaN where the bounds do not settle the verdict, or put the error beyond
    // the first threshold; else the error, between them, and the absolute
    // error.
    std::array<double, quick_chunk> error;
    std::array<double, quick_chunk> absolute_error;
    // How many of the thresholds the error exceeds: 0 where settled, and
    // unranked where the bounds do not say, or the entries were not ranked.
    static constexpr std::uint64_t unranked = ~std::uint64_t{0};
    std::array<std::uint64_t, quick_chunk> rank;
    // Of the chunk: how many verdicts are settled, how many of those
    // entries are correctly rounded, and the largest settled error and
    // absolute error (-1 if none is settled); and, where every verdict is
    // settled, the largest error of the entries before split and of those
    // from it on.
    std::size_t settled_count;
    // How many are ranked, settled ones among them.
    std::size_t ranked_count;
    std::size_t correctly_rounded_count;
    double most_error;
    double most_absolute_error;
    double most_error_before_split;
    double most_error_from_split;

    // Whether the verdict on entry k is settled: the error is not beyond
    // the first threshold, and known to within 2^-52 of itself.
    [[nodiscard]] bool settled(std::size_t k) const
    {
        return rank[k] == 0;
    }

    // Whether it is ranked: known to within 2^-52 of itself, with no
    // threshold in between.
    [[nodiscard]] bool ranked(std::size_t k) const
    {
        return rank[k] != unranked;
    }
};

// Where value first is among the first count of values.
template <typename Values>
std::size_t first_of(const Values& values, double value, std::size_t count)
{
    std::size_t k = 0;
    while (k + 1 < count && !(values[k] == value)) {
        ++k;
    }
    return k;
}

// Fills quick for entries[k] at angles x[k] / unit of a turn, k < count <=
// quick_chunk, split <= count, the unit's scales given, where first_threshold is the least
// error a verdict must rank; unsettled entries are then left to the
// reference.
using WriteQuickVerdicts = void (*)(const double* x, const float* entries, std::size_t count, std::size_t split,
                                    const sine_table::detail::UnitScales& scales, double first_threshold,
                                    QuickVerdicts& quick);

// The same for the angles of a progression, x_k = angles.x(k), which it
// makes itself, a few at a time, into quick.x.
using WriteQuickVerdictsOfProgression = void (*)(const sine_table::Progression& angles, const float* entries,
                                                 std::size_t count, std::size_t split,
                                                 const sine_table::detail::UnitScales& scales, double first_threshold,
                                                 QuickVerdicts& quick);

// The thresholds that entries beyond the first are ranked against, padded
// with infinities, which no finite error reaches: as many as the verdicts'
// thresholds (at most most_thresholds of them), so that the loop that ranks
// runs a few lanes at a time.
inline constexpr std::size_t most_thresholds = 16;
using RankThresholds = std::array<double, most_thresholds>;

// Ranks the entries[k], k < count, of quick that it did not settle, where
// their bounds leave no threshold of the first threshold_count in between:
// their error and rank, from quick.sine. An entry that is not finite has an
// infinite error, beyond every threshold.
using RankQuickVerdicts = void (*)(const float* entries, std::size_t count, const RankThresholds& thresholds,
                                   std::size_t threshold_count, QuickVerdicts& quick);

// The double sines themselves, times scale, of the angles x[k] + add / unit
// of a turn, k < count: sines[k] = scale * sine_table::sine(x[k] + add,
// scales), bit for bit.
using WriteSines = void (*)(const double* x, std::size_t count, double add,
                            const sine_table::detail::UnitScales& scales, double scale, double* sines);

struct QuickVerdictWriter {
    std::string_view name;
    // The sine_table::CpuFeature bits it needs.
    unsigned needs;
    WriteQuickVerdicts write;
    WriteQuickVerdictsOfProgression write_progression;
    RankQuickVerdicts rank;
    WriteSines sines;
};

// Every writer of this build, fastest first; the last needs nothing.
std::span<const QuickVerdictWriter> quick_verdict_writers();

// The first that this CPU supports.
const QuickVerdictWriter& fastest_quick_verdict_writer();

} // namespace sine_table_check

#endif
