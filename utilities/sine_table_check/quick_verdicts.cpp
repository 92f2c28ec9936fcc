#include "sine_table_check/quick_verdicts.hpp"

#include "sine_table/cpu.hpp"

#include <limits>

namespace sine_table_check {

namespace {

// The loop, written once; each instruction set's function below inlines it
// and lets the compiler run it as many lanes at a time as that set has.
[[gnu::always_inline]] inline void write_quick_verdicts(const double* x, const float* entries, std::size_t count,
                                                        const sine_table::detail::UnitScales& scales,
                                                        double first_threshold, QuickVerdicts& quick)
{
    constexpr double unsettled = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < count; ++k) {
        const double sine = sine_table::sine(x[k], scales);
        const ErrorBounds bounds = error_bounds(sine, entries[k]);
        const double error = (bounds.least + bounds.most) / 2;
        const bool settled = bounds.certain & finite(entries[k]) & (bounds.most <= first_threshold);
        quick.sine[k] = sine;
        quick.correctly_rounded[k] = bounds.correctly_rounded;
        quick.error[k] = sine_table::detail::select(settled, unsettled, error);
        // Scaling back from ulps is exact: the ulp is a power of two.
        quick.absolute_error[k] = error / bounds.per_ulp;
    }
}

void write_quick_verdicts_scalar(const double* x, const float* entries, std::size_t count,
                                 const sine_table::detail::UnitScales& scales, double first_threshold,
                                 QuickVerdicts& quick)
{
    write_quick_verdicts(x, entries, count, scales, first_threshold, quick);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void write_quick_verdicts_avx2(const double* x, const float* entries, std::size_t count,
                                                       const sine_table::detail::UnitScales& scales,
                                                       double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(x, entries, count, scales, first_threshold, quick);
}

[[gnu::target("avx2,avx512f")]] void write_quick_verdicts_avx512(const double* x, const float* entries,
                                                                 std::size_t count,
                                                                 const sine_table::detail::UnitScales& scales,
                                                                 double first_threshold, QuickVerdicts& quick)
{
    write_quick_verdicts(x, entries, count, scales, first_threshold, quick);
}
#endif

constexpr QuickVerdictWriter all_writers[] = {
#if defined(__x86_64__)
    {"avx512", sine_table::avx2 | sine_table::avx512f, write_quick_verdicts_avx512},
    {"avx2", sine_table::avx2, write_quick_verdicts_avx2},
#endif
    {"scalar", 0, write_quick_verdicts_scalar},
};

} // namespace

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
    return std::end(all_writers)[-1];
}

} // namespace sine_table_check
