/*
 * Judges table entries in batches: computes each sine, bounds the entry's error in ulps, and
 * settles the verdicts whose bounds already decide them. What stays unsettled is marked with NaN
 * and unranked; the ranking loop then compares every entry of the batch with all the thresholds.
 * It reads the sines that the first loop stored in quick, so it must run after it on the same
 * entries. Each loop is written once and inlined into functions built for AVX-512, AVX2 and the
 * plain target, and a table of these, fastest first, lets the caller take the best set the CPU
 * has.
 */
#include "sine_table_check/quick_verdicts.hpp"

#include "sine_table/cpu.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

namespace sine_table_check {

namespace {

// The loop, written once; each instruction set's functions below inline it
// and let the compiler run it as many lanes at a time as that set has. The
// angles are x_of(k), from an array or a progression.
template <typename XOf>
[[gnu::always_inline]] inline void write_quick_verdicts(XOf x_of, const float* entries, std::size_t count,
                                                        std::size_t split, const sine_table::detail::UnitScales& scales,
                                                        double first_threshold, QuickVerdicts& quick)
{
    // Marks an error that the bounds could not settle; whoever reads quick.error must expect NaN
    // there.
    constexpr double unsettled = std::numeric_limits<double>::quiet_NaN();
    // The largest errors as integers: the bits of doubles of one sign order
    // as they do, and integers, unlike doubles, take a maximum in any order,
    // a few lanes at a time.
    std::uint64_t settled = 0;
    std::uint64_t correctly_rounded = 0;
    // -1 is below the bits of every double that is zero or positive, so it survives only if no
    // verdict is settled.
    std::int64_t most_error = -1;
    std::int64_t most_absolute_error = -1;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = x_of(k);
        quick.x[k] = x;
        const double sine = sine_table::sine(x, scales);
        const ErrorBounds bounds = error_bounds(sine, entries[k]);
        // The true error is known only to lie between the bounds; their midpoint stands for it.
        const double error = (bounds.least + bounds.most) / 2;
        // The upper bound is what must not exceed the threshold, so the true error does not
        // either, wherever it lies between the bounds. all_of has its arguments all evaluated,
        // where && would bring in branches.
        const bool is_settled = all_of(bounds.certain, finite(entries[k]), bounds.most <= first_threshold);
        // Scaling back from ulps is exact: the ulp is a power of two.
        const double absolute_error = error * bounds.ulp;
        quick.sine[k] = sine;
        quick.correctly_rounded[k] = bounds.correctly_rounded;
        quick.error[k] = sine_table::detail::select(is_settled, unsettled, error);
        // Rank 0 says that no threshold lies below the error, which holds as long as
        // first_threshold is the least of them.
        quick.rank[k] = is_settled ? 0 : QuickVerdicts::unranked;
        quick.absolute_error[k] = absolute_error;
        settled += static_cast<std::uint64_t>(is_settled);
        // A settled verdict's correctly rounded sine is finite and not 0, so
        // == tells the same bits here; compared as doubles, in lanes as wide
        // as the rest.
        const bool is_correct = static_cast<double>(entries[k]) == static_cast<double>(bounds.correctly_rounded);
        // Sums of 0s and 1s, not conditional increments, which the compiler
        // would not run in lanes.
        correctly_rounded += static_cast<std::uint64_t>(is_settled) & static_cast<std::uint64_t>(is_correct);
        // An unsettled entry offers -1, which never beats a settled one.
        const std::int64_t error_bits = is_settled ? std::bit_cast<std::int64_t>(error) : -1;
        const std::int64_t absolute_bits = is_settled ? std::bit_cast<std::int64_t>(absolute_error) : -1;
        most_error = std::max(most_error, error_bits);
        most_absolute_error = std::max(most_absolute_error, absolute_bits);
    }
    quick.settled_count = settled;
    // A settled verdict has its rank, 0, so at this point both counts are the same; the ranking
    // loop later replaces only ranked_count.
    quick.ranked_count = settled;
    quick.correctly_rounded_count = correctly_rounded;
    // Negative bits mean that nothing was counted, and come out as -1.0, which no real error can
    // be.
    auto as_error = [](std::int64_t bits) { return bits < 0 ? -1.0 : std::bit_cast<double>(bits); };
    quick.most_error = as_error(most_error);
    // Apart from the loop above, where a bound on k would have the compiler
    // split it in two; they mean something where every verdict is settled,
    // and no error is NaN.
    auto largest = [&](std::size_t from, std::size_t end) {
        std::int64_t most = -1;
        for (std::size_t k = from; k < end; ++k) {
            // NaN's bits, read as an integer, are above those of infinity, so one unsettled
            // verdict in the range makes the result NaN instead of being passed over.
            most = std::max(most, std::bit_cast<std::int64_t>(quick.error[k]));
        }
        return as_error(most);
    };
    // split must not exceed count, or errors that this call has not written would be read. With
    // split at 0 or at count, one of the two ranges is empty and its maximum is -1.
    quick.most_error_before_split = largest(0, split);
    quick.most_error_from_split = largest(split, count);
    quick.most_absolute_error = most_absolute_error < 0 ? -1 : std::bit_cast<double>(most_absolute_error);
}

// Ranks each entry by the number of thresholds below its error. Unlike the first loop it also
// ranks entries that are not finite, and it goes over settled entries again, so their ranks and
// errors are rewritten too. The settled count and the maxima in quick stay as the first loop left
// them.
[[gnu::always_inline]] inline void rank_quick_verdicts(const float* entries, std::size_t count,
                                                       const RankThresholds& thresholds, std::size_t threshold_count,
                                                       QuickVerdicts& quick)
{
    constexpr double unranked_error = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::uint64_t ranked = 0;
    // A copy, which the stores into quick cannot change.
    const RankThresholds ranked_against = thresholds;
    for (std::size_t k = 0; k < count; ++k) {
        const ErrorBounds bounds = error_bounds(quick.sine[k], entries[k]);
        // As many thresholds below the error as below its least bound, and
        // none between its bounds.
        std::uint64_t below = 0;
        std::uint64_t between = 0;
        // Every place of the array is compared, whatever threshold_count is, so a place without a
        // threshold must hold a value that no bound exceeds.
        for (const double threshold : ranked_against) {
            below += static_cast<std::uint64_t>(threshold < bounds.least);
            // With bounds 0.4999 and 0.5001, a threshold of 0.5 falls between them and the entry
            // stays unranked. With bounds 0.6 and 0.7 and thresholds 0.5, 1 and 2, one is below
            // and none between, so the rank is 1. A threshold equal to the upper bound is neither,
            // since the error cannot exceed it.
            between += static_cast<std::uint64_t>(all_of(bounds.least <= threshold, threshold < bounds.most));
        }
        const bool is_finite = finite(entries[k]);
        // An entry that is not finite is beyond every threshold, so its bounds need not be clear
        // of them; the bounds must be certain in either case.
        const bool is_ranked =
            all_of(bounds.certain, static_cast<unsigned>(!is_finite) | static_cast<unsigned>(between == 0));
        const double finite_error = (bounds.least + bounds.most) / 2;
        const double error = sine_table::detail::select(is_finite, infinity, finite_error);
        quick.error[k] = sine_table::detail::select(is_ranked, unranked_error, error);
        // Written even where the rank is undecided, when quick.error holds NaN instead.
        quick.absolute_error[k] = sine_table::detail::select(is_finite, infinity, finite_error * bounds.ulp);
        // Masks, not ?:, which has the compiler compare the thresholds only
        // where ranked, in a branch. unranked is every bit set.
        static_assert(QuickVerdicts::unranked == ~std::uint64_t{0});
        // 0 - 1 wraps round to all ones and 0 - 0 stays 0, so the mask keeps or clears a whole
        // word.
        const std::uint64_t finite_mask = 0 - static_cast<std::uint64_t>(is_finite);
        // A finite entry takes the count below it, any other takes threshold_count: with three
        // thresholds, an infinite entry has rank 3.
        const std::uint64_t rank = (below & finite_mask) | (threshold_count & ~finite_mask);
        // An undecided entry has every bit set here, which is unranked whatever the rank was.
        quick.rank[k] = rank | (0 - static_cast<std::uint64_t>(!is_ranked));
        ranked += static_cast<std::uint64_t>(is_ranked);
    }
    quick.ranked_count = ranked;
}

// Writes scale * sine(x[k] + add) for each k. add is in the units of x, and is applied before the
// sine, scale after it.
[[gnu::always_inline]] inline void write_sines(const double* x, std::size_t count, double add,
                                               const sine_table::detail::UnitScales& scales, double scale,
                                               double* sines)
{
    for (std::size_t k = 0; k < count; ++k) {
        sines[k] = scale * sine_table::sine(x[k] + add, scales);
    }
}

// Where the loop takes its angles from.
auto from_array(const double* x)
{
    return [x](std::size_t k) { return x[k]; };
}

auto from_progression(const sine_table::Progression& angles)
{
    // Holds a reference, so the progression must outlive the returned function; the callers below
    // use it up within their own call. The index passes through int, so a batch may have no more
    // entries than an int can count.
    return [&angles](std::size_t k) { return angles.x(static_cast<int>(k)); };
}

// Each instruction set's pair of functions, the same loop in each.
void write_quick_verdicts_scalar(const double* x, const float* entries, std::size_t count, std::size_t split,
                                 const sine_table::detail::UnitScales& scales, double first_threshold,
                                 QuickVerdicts& quick)
{
    // Without a target attribute, the loop is built for the instructions that the whole program is
    // compiled for, so this one can run wherever the program does.
    write_quick_verdicts(from_array(x), entries, count, split, scales, first_threshold, quick);
}

void write_quick_verdicts_scalar_of_progression(const sine_table::Progression& angles, const float* entries,
                                                std::size_t count, std::size_t split,
                                                const sine_table::detail::UnitScales& scales, double first_threshold,
                                                QuickVerdicts& quick)
{
    write_quick_verdicts(from_progression(angles), entries, count, split, scales, first_threshold, quick);
}

void rank_quick_verdicts_scalar(const float* entries, std::size_t count, const RankThresholds& thresholds,
                                std::size_t threshold_count, QuickVerdicts& quick)
{
    rank_quick_verdicts(entries, count, thresholds, threshold_count, quick);
}

void write_sines_scalar(const double* x, std::size_t count, double add, const sine_table::detail::UnitScales& scales,
                        double scale, double* sines)
{
    write_sines(x, count, add, scales, scale, sines);
}

#if defined(__x86_64__)
// The attribute lets the compiler use AVX2 in this function and in the loop inlined into it.
// Calling it on a CPU without AVX2 would stop the program with an illegal instruction, so it is
// reached through all_writers, whose needs are checked first.
[[gnu::target("avx2")]] void rank_quick_verdicts_avx2(const float* entries, std::size_t count,
                                                      const RankThresholds& thresholds, std::size_t threshold_count,
                                                      QuickVerdicts& quick)
{
    rank_quick_verdicts(entries, count, thresholds, threshold_count, quick);
}

// Both sets are named here, and both must be in the needs of this function's row in all_writers.
[[gnu::target("avx2,avx512f")]] void rank_quick_verdicts_avx512(const float* entries, std::size_t count,
                                                                const RankThresholds& thresholds,
                                                                std::size_t threshold_count, QuickVerdicts& quick)
{
    rank_quick_verdicts(entries, count, thresholds, threshold_count, quick);
}

[[gnu::target("avx2")]] void write_sines_avx2(const double* x, std::size_t count, double add,
                                              const sine_table::detail::UnitScales& scales, double scale, double* sines)
{
    write_sines(x, count, add, scales, scale, sines);
}

[[gnu::target("avx2,avx512f")]] void write_sines_avx512(const double* x, std::size_t count, double add,
                                                        const sine_table::detail::UnitScales& scales, double scale,
                                                        double* sines)
{
    write_sines(x, count, add, scales, scale, sines);
}

[[gnu::target("avx2")]] void write_quick_verdicts_avx2(const double* x, const float* entries, std::size_t count,
                                                       std::size_t split, const sine_table::detail::UnitScales& scales,
                                                       double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(from_array(x), entries, count, split, scales, first_threshold, quick);
}

[[gnu::target("avx2")]] void write_quick_verdicts_avx2_of_progression(const sine_table::Progression& angles,
                                                                      const float* entries, std::size_t count,
                                                                      std::size_t split,
                                                                      const sine_table::detail::UnitScales& scales,
                                                                      double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(from_progression(angles), entries, count, split, scales, first_threshold, quick);
}

[[gnu::target("avx2,avx512f")]] void write_quick_verdicts_avx512(const double* x, const float* entries,
                                                                 std::size_t count, std::size_t split,
                                                                 const sine_table::detail::UnitScales& scales,
                                                                 double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(from_array(x), entries, count, split, scales, first_threshold, quick);
}

[[gnu::target("avx2,avx512f")]] void write_quick_verdicts_avx512_of_progression(
    const sine_table::Progression& angles, const float* entries, std::size_t count, std::size_t split,
    const sine_table::detail::UnitScales& scales, double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(from_progression(angles), entries, count, split, scales, first_threshold, quick);
}
#endif

// The order matters: the first row whose needs the CPU meets is chosen, so faster sets come first,
// and the scalar row, which needs nothing, must stay last. Off x86-64 it is the only row. The
// functions in a row share one instruction set, so a caller that keeps to one writer needs a
// single check of the CPU.
constexpr QuickVerdictWriter all_writers[] = {
#if defined(__x86_64__)
    {"avx512", sine_table::avx2 | sine_table::avx512f, write_quick_verdicts_avx512,
     write_quick_verdicts_avx512_of_progression, rank_quick_verdicts_avx512, write_sines_avx512},
    {"avx2", sine_table::avx2, write_quick_verdicts_avx2, write_quick_verdicts_avx2_of_progression,
     rank_quick_verdicts_avx2, write_sines_avx2},
#endif
    {"scalar", 0, write_quick_verdicts_scalar, write_quick_verdicts_scalar_of_progression, rank_quick_verdicts_scalar,
     write_sines_scalar},
};

} // namespace

// Lists every writer built in, including those this CPU may lack, so a caller must check needs
// before it calls one. The span refers to a constant array and stays valid throughout.
std::span<const QuickVerdictWriter> quick_verdict_writers()
{
    return all_writers;
}

const QuickVerdictWriter& fastest_quick_verdict_writer()
{
    for (const QuickVerdictWriter& writer : all_writers) {
        if (sine_table::cpu_has(writer.needs)) {
            return writer;
        }
    }
    // The last row is the scalar one, which serves if no row was chosen above.
    return std::end(all_writers)[-1];
}

} // namespace sine_table_check
