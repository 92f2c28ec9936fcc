// What the measuring of the entries finds, as it counts them: how many are
// correctly rounded, the largest errors, the histogram of the errors and
// those beyond the tolerance.
#ifndef SINE_TABLE_CHECK_MEASURE_SUMMARY_HPP
#define SINE_TABLE_CHECK_MEASURE_SUMMARY_HPP

#include "sine_table/table.hpp"
#include "sine_table_check/measure/reference.hpp"
#include "sine_table_check/measure/settled_verdicts.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sine_table_check {

// The histogram's rows: errors up to each bound, larger ones, and those that
// are not finite.
inline constexpr std::array<double, 12> bounds = {0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
inline constexpr std::size_t larger_row = bounds.size();
inline constexpr std::size_t not_finite_row = bounds.size() + 1;
static_assert(bounds.size() + 1 <= most_thresholds, "the quick verdicts rank against the bounds and the tolerance");

// Whether an entry holds its correctly rounded value bit for bit: unlike ==,
// false for -0 and +0.
inline bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What an error's rank says of it: its row of the histogram and whether it
// is beyond the tolerance, from the thresholds that each verdict ranks it
// against, the bounds and the tolerance in order. A tolerance of 0 asks for
// every entry correctly rounded bit for bit, so -0 where the sine is +0,
// whose error is 0, is beyond it. A tolerance of 0.5 asks for every entry
// correctly rounded but for the sign of a zero: an integer 0.5 from a
// scaled sine that is a tie (32767 / 2), on the side it does not round to,
// is beyond it though its error is 0.5.
class ErrorClasses {
public:
    explicit ErrorClasses(double tolerance);

    [[nodiscard]] Thresholds thresholds() const
    {
        return values_;
    }

    [[nodiscard]] bool beyond_tolerance(double entry, const Verdict& verdict) const
    {
        return bit_for_bit_ ? !same_bits(entry, verdict.correctly_rounded)
                            : beyond_rank(verdict.rank, entry, verdict.correctly_rounded);
    }

    // Whether the tolerance is 0.
    [[nodiscard]] bool bit_for_bit() const
    {
        return bit_for_bit_;
    }

    [[nodiscard]] std::size_t row(const Verdict& verdict) const
    {
        if (std::isinf(verdict.error)) {
            return not_finite_row;
        }
        return row_of_rank(verdict.rank);
    }

    // The same for a finite error of that rank, where the tolerance is not 0.
    [[nodiscard]] bool beyond_rank(std::size_t rank, double entry, double correctly_rounded) const
    {
        return rank > tolerance_index_ || (rounded_only_ && rank == tolerance_index_ && entry != correctly_rounded);
    }
    [[nodiscard]] std::size_t row_of_rank(std::size_t rank) const
    {
        return rank - (rank > tolerance_index_ ? 1 : 0);
    }

private:
    std::array<double, bounds.size() + 1> values_{};
    std::size_t tolerance_index_ = 0;
    bool bit_for_bit_;
    bool rounded_only_;
};

// An entry and its verdict, where the report names one.
struct Named {
    std::size_t k = 0;
    Angle angle{};
    double entry = 0;
    Verdict verdict{0, -1, 0, -1};
    bool beyond = false;
    // The entry's bits, as its format stores them.
    std::uint64_t bits = 0;
    // Its errors, the exact ones rounded to doubles, where a report prints
    // them whole (JSON's) and the entry is finite.
    std::optional<ExactErrors> exact;
};

struct Summary {
    std::size_t entries = 0;
    std::size_t correctly_rounded = 0;
    std::size_t beyond = 0;
    std::array<std::size_t, bounds.size() + 2> rows{};
    // The first of the entries with the largest error, and with the largest
    // absolute error, and the first beyond the tolerance.
    Named worst;
    Named worst_absolute;
    std::optional<Named> first_beyond;

    // Counts entry k, and returns whether it is beyond the tolerance. Inline:
    // it runs for every entry.
    bool count(const ErrorClasses& classes, std::size_t k, Angle angle, double entry, std::uint64_t bits,
               const Verdict& verdict)
    {
        correctly_rounded += same_bits(entry, verdict.correctly_rounded) ? 1 : 0;
        ++rows[classes.row(verdict)];
        const bool is_beyond = classes.beyond_tolerance(entry, verdict);
        if (is_beyond) {
            ++beyond;
            if (!first_beyond) {
                first_beyond = Named{k, angle, entry, verdict, true, bits, {}};
            }
        }
        if (verdict.error > worst.verdict.error) {
            worst = {k, angle, entry, verdict, is_beyond, bits, {}};
        }
        if (verdict.absolute_error > worst_absolute.verdict.absolute_error) {
            worst_absolute = {k, angle, entry, verdict, is_beyond, bits, {}};
        }
        return is_beyond;
    }

    // Counts entries start to start + count - 1, values[c] of bits
    // bits_of(c), at angles x[c] / unit of a turn, a chunk whose verdicts
    // quick settled, all of them, within a tolerance that is not 0. (The
    // bits are asked for only of an entry that the summary names.)
    template <typename BitsOf>
    void count_settled(std::size_t start, std::span<const double> x, unsigned long unit, std::span<const double> values,
                       BitsOf bits_of, const QuickVerdicts& quick, std::size_t count)
    {
        correctly_rounded += quick.correctly_rounded_count;
        rows[0] += count;
        count_largest(quick.error, quick.most_error, quick.absolute_error, quick.most_absolute_error, count,
                      [&](std::size_t c) {
                          const Angle angle{x[c], unit};
                          const Verdict verdict = verdict_of(quick, c, angle, values[c], {});
                          return Named{start + c, angle, values[c], verdict, false, bits_of(c), {}};
                      });
    }

    // The same for entries of another format, values[c] of bits bits[c], at the
    // angles of a progression, whose verdicts were all settled.
    void count_settled(std::size_t start, const sine_table::Progression& angles, unsigned long unit,
                       std::span<const double> values, std::span<const std::uint64_t> bits,
                       const SettledVerdicts& verdicts, std::size_t count)
    {
        correctly_rounded += verdicts.correctly_rounded_count;
        rows[0] += count;
        count_largest(
            verdicts.error, verdicts.most_error, verdicts.absolute_error, verdicts.most_absolute_error, count,
            [&](std::size_t c) {
                const Angle angle{angles.x(static_cast<int>(c)), unit};
                const Verdict verdict{verdicts.correctly_rounded[c], verdicts.error[c], 0, verdicts.absolute_error[c]};
                return Named{start + c, angle, values[c], verdict, false, bits[c], {}};
            });
    }

    // Counts the same chunk where quick ranked every verdict, and the
    // tolerance is not 0: as count() would, entry by entry.
    void count_ranked(const ErrorClasses& classes, std::size_t start, std::span<const double> x, unsigned long unit,
                      std::span<const double> values, std::span<const std::uint64_t> bits, const QuickVerdicts& quick,
                      std::size_t count);

    // Adds the summary of the entries that follow.
    void add(const Summary& next);

private:
    // Takes the chunk's entry of the largest error, and of the largest
    // absolute error, each the first of them, where it is larger than any
    // before (which a later chunk's equal does not displace).
    template <typename NamedAt>
    void count_largest(const std::array<double, quick_chunk>& error, double most_error,
                       const std::array<double, quick_chunk>& absolute_error, double most_absolute_error,
                       std::size_t count, NamedAt named)
    {
        if (most_error > worst.verdict.error) {
            worst = named(first_of(error, most_error, count));
        }
        if (most_absolute_error > worst_absolute.verdict.absolute_error) {
            worst_absolute = named(first_of(absolute_error, most_absolute_error, count));
        }
    }
};

} // namespace sine_table_check

#endif
