// The quick verdicts' loops, written once, and the functions of a
// VectorKernels made of them. No include guard: quick_verdicts.cpp
// includes it once for each instruction set, inside a namespace of the
// set's own and between pragmas that compile it for the set, so that the
// compiler runs each loop as many lanes at a time as the set has. It
// includes nothing itself, since it is included inside a namespace.

// The thresholds, padded with infinities, which no finite error reaches, to
// a fixed number: the loop over them is then unrolled, and the loop over the
// entries runs in lanes.
using PaddedThresholds = std::array<double, most_thresholds>;

[[gnu::always_inline]] inline PaddedThresholds padded(Thresholds thresholds)
{
    PaddedThresholds padded;
    padded.fill(std::numeric_limits<double>::infinity());
    std::copy_n(thresholds.begin(), std::min(thresholds.size(), most_thresholds), padded.begin());
    return padded;
}

// The largest of some errors is taken as integers: the bits of doubles of
// one sign order as they do, and integers, unlike doubles, take a maximum in
// any order, a few lanes at a time. -1 where there are none.
[[gnu::always_inline]] inline double largest_error(std::int64_t largest)
{
    return largest < 0 ? -1.0 : std::bit_cast<double>(largest);
}

// What the ranking of an entry gives.
struct Ranked {
    bool ranked;
    std::uint64_t rank;
    double error;
    double absolute_error;
};

// The rank of an entry from its bounds: as many thresholds below the error
// as below its least bound, and none between its bounds; an entry that is
// not finite is beyond every threshold.
[[gnu::always_inline]] inline Ranked rank_of(const ErrorBounds& bounds, double entry,
                                             const PaddedThresholds& thresholds, std::size_t threshold_count)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::uint64_t below = 0;
    std::uint64_t between = 0;
    for (const double threshold : thresholds) {
        below += static_cast<std::uint64_t>(threshold < bounds.least);
        between += static_cast<std::uint64_t>(all_of(bounds.least <= threshold, threshold < bounds.most));
    }
    const bool is_finite = finite(entry);
    const bool is_ranked =
        all_of(bounds.certain, static_cast<unsigned>(!is_finite) | static_cast<unsigned>(between == 0));
    const double error = (bounds.least + bounds.most) / 2;
    // A mask, not ?:, which has the compiler compare the thresholds only
    // where the entry is finite, in a branch.
    const std::uint64_t finite_mask = 0 - static_cast<std::uint64_t>(is_finite);
    // Scaling back from ulps is exact: the ulp is a power of two.
    return {is_ranked, (below & finite_mask) | (threshold_count & ~finite_mask),
            sine_table::detail::select(is_finite, infinity, error),
            sine_table::detail::select(is_finite, infinity, error * bounds.ulp)};
}

// Whether the entry is its correctly rounded sine, where that is finite
// and not 0 (for a ranked entry), as == tells it; compared as doubles, in
// lanes as wide as the rest.
[[gnu::always_inline]] inline bool is_correct(double entry, const ErrorBounds& bounds)
{
    return entry == static_cast<double>(bounds.correctly_rounded);
}

// The sums and largest errors of the ranked verdicts of a chunk, sums of 0s
// and 1s, not conditional increments, which the compiler would not run in
// lanes.
struct RankedSums {
    std::uint64_t ranked = 0;
    std::uint64_t correctly_rounded = 0;
    std::int64_t most_error = -1;
    std::int64_t most_absolute_error = -1;
};

// Puts the verdict on entry k into quick, and adds it to sums.
[[gnu::always_inline]] inline void put(const Ranked& verdict, bool correct, std::size_t k, RankedSums& sums,
                                       QuickVerdicts& quick)
{
    quick.error[k] =
        sine_table::detail::select(verdict.ranked, std::numeric_limits<double>::quiet_NaN(), verdict.error);
    quick.absolute_error[k] = verdict.absolute_error;
    sums.ranked += static_cast<std::uint64_t>(verdict.ranked);
    sums.correctly_rounded += static_cast<std::uint64_t>(verdict.ranked) & static_cast<std::uint64_t>(correct);
    const std::int64_t error_bits = verdict.ranked ? std::bit_cast<std::int64_t>(verdict.error) : -1;
    const std::int64_t absolute_bits = verdict.ranked ? std::bit_cast<std::int64_t>(verdict.absolute_error) : -1;
    sums.most_error = std::max(sums.most_error, error_bits);
    sums.most_absolute_error = std::max(sums.most_absolute_error, absolute_bits);
}

void put(const RankedSums& sums, QuickVerdicts& quick)
{
    quick.ranked_count = sums.ranked;
    quick.correctly_rounded_count = sums.correctly_rounded;
    quick.most_error = largest_error(sums.most_error);
    quick.most_absolute_error = largest_error(sums.most_absolute_error);
}

// The loop. The angles are x_of(k), from an array or a progression. Ranking
// every entry is a second form of it, for chunks where few settle.
template <bool rank_all, sine_table::Polynomials polynomials, typename XOf>
[[gnu::always_inline]] inline void quick_verdicts_of(XOf x_of, const double* entries, std::size_t count,
                                                     const sine_table::detail::UnitScales& scales,
                                                     Thresholds thresholds, QuickVerdicts& quick)
{
    const double first_threshold = thresholds.empty() ? std::numeric_limits<double>::infinity() : thresholds.front();
    [[maybe_unused]] PaddedThresholds ranked_against;
    if constexpr (rank_all) {
        ranked_against = padded(thresholds);
    }
    std::uint64_t settled = 0;
    RankedSums sums;
    for (std::size_t k = 0; k < count; ++k) {
        const double x = x_of(k);
        quick.x[k] = x;
        const double sine = sine_table::sine<polynomials>(x, scales);
        const ErrorBounds bounds = error_bounds(sine, entries[k]);
        quick.sine[k] = sine;
        quick.correctly_rounded[k] = bounds.correctly_rounded;
        // An entry is finite where its bound is: the largest finite entry
        // against the smallest ulp is some 2^277 ulps.
        const bool is_settled = all_of(bounds.certain, bounds.most <= first_threshold,
                                       bounds.most < std::numeric_limits<double>::infinity());
        settled += static_cast<std::uint64_t>(is_settled);
        if constexpr (rank_all) {
            const Ranked verdict = rank_of(bounds, entries[k], ranked_against, thresholds.size());
            quick.rank[k] = verdict.rank;
            put(verdict, is_correct(entries[k], bounds), k, sums, quick);
        } else {
            const double error = (bounds.least + bounds.most) / 2;
            put({is_settled, 0, error, error * bounds.ulp}, is_correct(entries[k], bounds), k, sums, quick);
        }
    }
    quick.settled_count = settled;
    quick.ranks_written = rank_all;
    put(sums, quick);
}

[[gnu::always_inline]] inline void rank_quick_verdicts(const double* entries, std::size_t count, Thresholds thresholds,
                                                       QuickVerdicts& quick)
{
    const PaddedThresholds ranked_against = padded(thresholds);
    RankedSums sums;
    for (std::size_t k = 0; k < count; ++k) {
        const ErrorBounds bounds = error_bounds(quick.sine[k], entries[k]);
        const Ranked verdict = rank_of(bounds, entries[k], ranked_against, thresholds.size());
        quick.rank[k] = verdict.rank;
        put(verdict, is_correct(entries[k], bounds), k, sums, quick);
    }
    quick.ranks_written = true;
    put(sums, quick);
}

template <sine_table::Polynomials polynomials, typename XOf>
[[gnu::always_inline]] inline Tally tally_of_sines(XOf x_of, const double* values, std::size_t count,
                                                   const SineTarget& target, const Closeness& closeness)
{
    auto target_of = [&](std::size_t k) {
        return target.scale * sine_table::sine<polynomials>(x_of(k) + target.add, target.scales);
    };
    return tally_of(target_of, values, count, closeness);
}

// Whether the bits of some of values[b], b < count, are bits: each tested,
// without a branch for each, in lanes (integers compare in lanes where
// doubles, in a loop the compiler unrolls, do not).
[[gnu::always_inline]] inline bool any_has_bits(const double* values, std::uint64_t bits, std::size_t count)
{
    std::uint64_t found = 0;
    for (std::size_t b = 0; b < count; ++b) {
        found |= static_cast<std::uint64_t>(std::bit_cast<std::uint64_t>(values[b]) == bits);
    }
    return found != 0;
}

// A block at a time, then the block it is in value by value. The last value
// is always left to the second loop, which stops there.
std::size_t first_of(const double* values, double value, std::size_t count)
{
    constexpr std::size_t block = 32;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::size_t k = 0;
    while (k + block < count && !any_has_bits(values + k, bits, block)) {
        k += block;
    }
    while (k + 1 < count && std::bit_cast<std::uint64_t>(values[k]) != bits) {
        ++k;
    }
    return k;
}

// Where the loops take their angles from.
auto from_array(const double* x)
{
    return [x](std::size_t k) { return x[k]; };
}

auto from_progression(const sine_table::Progression& angles)
{
    return [&angles](std::size_t k) { return angles.x(static_cast<int>(k)); };
}

// The polynomials that the first count angles of a progression need, moved
// by add: they are in order.
sine_table::Polynomials polynomials_along(const sine_table::Progression& angles, std::size_t count, double add,
                                          const sine_table::detail::UnitScales& scales)
{
    if (count == 0) {
        return sine_table::Polynomials::both;
    }
    return sine_table::polynomials_between(angles.x(0) + add, angles.x(static_cast<int>(count - 1)) + add, scales);
}

// The kernels, each form of the loop a function of its own: in
// one function together, the two took some hundreds of instructions more
// a call. Along a progression, whose angles are in order, a loop that
// evaluates one polynomial takes a chunk nearest one quarter of a turn.
template <bool rank_all>
[[gnu::noinline]] void judge_from_array(const double* x, const double* entries, std::size_t count,
                                        const sine_table::detail::UnitScales& scales, Thresholds thresholds,
                                        QuickVerdicts& quick)
{
    quick_verdicts_of<rank_all, sine_table::Polynomials::both>(from_array(x), entries, count, scales, thresholds,
                                                               quick);
}

template <bool rank_all, sine_table::Polynomials polynomials>
[[gnu::noinline]] void judge_from_progression(const sine_table::Progression& angles, const double* entries,
                                              std::size_t count, const sine_table::detail::UnitScales& scales,
                                              Thresholds thresholds, QuickVerdicts& quick)
{
    quick_verdicts_of<rank_all, polynomials>(from_progression(angles), entries, count, scales, thresholds, quick);
}

template <bool rank_all>
void judge_from_progression(const sine_table::Progression& angles, const double* entries, std::size_t count,
                            const sine_table::detail::UnitScales& scales, Thresholds thresholds, QuickVerdicts& quick)
{
    sine_table::with_polynomials(polynomials_along(angles, count, 0, scales), [&](auto polynomials) {
        judge_from_progression<rank_all, decltype(polynomials)::value>(angles, entries, count, scales, thresholds,
                                                                       quick);
    });
}

void judge_at(const double* x, const double* entries, std::size_t count, const sine_table::detail::UnitScales& scales,
              Thresholds thresholds, bool rank_all, QuickVerdicts& quick)
{
    (rank_all ? judge_from_array<true> : judge_from_array<false>)(x, entries, count, scales, thresholds, quick);
}

void judge_along(const sine_table::Progression& angles, const double* entries, std::size_t count,
                 const sine_table::detail::UnitScales& scales, Thresholds thresholds, bool rank_all,
                 QuickVerdicts& quick)
{
    (rank_all ? judge_from_progression<true> : judge_from_progression<false>)(angles, entries, count, scales,
                                                                              thresholds, quick);
}

template <sine_table::Polynomials polynomials>
[[gnu::noinline]] void sines_of_progression(const sine_table::Progression& angles, std::size_t count,
                                            const sine_table::detail::UnitScales& scales, double* sines)
{
    const auto x_of = from_progression(angles);
    for (std::size_t k = 0; k < count; ++k) {
        sines[k] = sine_table::sine<polynomials>(x_of(k), scales);
    }
}

void sines_along(const sine_table::Progression& angles, std::size_t count, const sine_table::detail::UnitScales& scales,
                 double* sines)
{
    sine_table::with_polynomials(polynomials_along(angles, count, 0, scales), [&](auto polynomials) {
        sines_of_progression<decltype(polynomials)::value>(angles, count, scales, sines);
    });
}

void rank(const double* entries, std::size_t count, Thresholds thresholds, QuickVerdicts& quick)
{
    rank_quick_verdicts(entries, count, thresholds, quick);
}

Tally tally_at(const double* x, const double* values, std::size_t count, const SineTarget& target,
               const Closeness& closeness)
{
    return tally_of_sines<sine_table::Polynomials::both>(from_array(x), values, count, target, closeness);
}

Tally tally_along(const sine_table::Progression& angles, const double* values, std::size_t count,
                  const SineTarget& target, const Closeness& closeness)
{
    return sine_table::with_polynomials(polynomials_along(angles, count, target.add, target.scales),
                                        [&](auto polynomials) {
                                            return tally_of_sines<decltype(polynomials)::value>(
                                                from_progression(angles), values, count, target, closeness);
                                        });
}

// The loop that settles the verdicts on entries of another format, for the
// target of an integer format or of a floating-point one.
template <typename Target>
void settle(const double* sines, const double* entries, std::size_t count, const Target& given, double first_threshold,
            SettledVerdicts& verdicts)
{
    // A copy, which the stores into verdicts cannot alias.
    const Target target = given;
    std::uint64_t settled = 0;
    std::uint64_t correctly_rounded = 0;
    std::int64_t most_error = -1;
    std::int64_t most_absolute_error = -1;
    for (std::size_t k = 0; k < count; ++k) {
        const SettlingBounds bounds = settling_bounds(target, sines[k], entries[k]);
        const bool is_settled = all_of(bounds.certain, bounds.most <= first_threshold);
        const double error = sine_table::detail::select(is_settled, -1.0, (bounds.least + bounds.most) / 2);
        const double absolute =
            sine_table::detail::select(is_settled, -1.0, absolute_error(target, sines[k], entries[k]));
        verdicts.correctly_rounded[k] = bounds.correctly_rounded;
        verdicts.error[k] = error;
        verdicts.absolute_error[k] = absolute;
        settled += static_cast<std::uint64_t>(is_settled);
        correctly_rounded +=
            static_cast<std::uint64_t>(all_of(is_settled, std::bit_cast<std::uint64_t>(entries[k]) ==
                                                              std::bit_cast<std::uint64_t>(bounds.correctly_rounded)));
        // The bits of -1.0, where not settled, are a negative integer.
        most_error = std::max(most_error, std::bit_cast<std::int64_t>(error));
        most_absolute_error = std::max(most_absolute_error, std::bit_cast<std::int64_t>(absolute));
    }
    verdicts.settled_count = settled;
    verdicts.correctly_rounded_count = correctly_rounded;
    verdicts.most_error = largest_error(most_error);
    verdicts.most_absolute_error = largest_error(most_absolute_error);
}
