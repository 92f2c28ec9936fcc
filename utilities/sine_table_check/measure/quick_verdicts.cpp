#include "sine_table_check/measure/quick_verdicts.hpp"

#include "sine_table/cpu.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

namespace sine_table_check {

namespace {

// The kernel for each instruction set, in a namespace of its own.
namespace scalar {
#include "sine_table_check/measure/quick_verdicts_kernel.hpp"
} // namespace scalar

#if defined(__x86_64__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#include "sine_table_check/measure/quick_verdicts_kernel.hpp"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f")
#endif
namespace avx512 {
#include "sine_table_check/measure/quick_verdicts_kernel.hpp"
} // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

constexpr QuickVerdictWriter all_writers[] = {
#if defined(__x86_64__)
    {"avx512", sine_table::avx2 | sine_table::avx512f, avx512::write, avx512::write_progression, avx512::rank,
     avx512::tally_at, avx512::tally_along, avx512::first_of, avx512::sines_along},
    {"avx2", sine_table::avx2, avx2::write, avx2::write_progression, avx2::rank, avx2::tally_at, avx2::tally_along,
     avx2::first_of, avx2::sines_along},
#endif
    {"scalar", 0, scalar::write, scalar::write_progression, scalar::rank, scalar::tally_at, scalar::tally_along,
     scalar::first_of, scalar::sines_along},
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

const QuickVerdictWriter& chosen_quick_verdict_writer()
{
    static const QuickVerdictWriter& chosen = fastest_quick_verdict_writer();
    return chosen;
}

std::size_t first_of(const std::array<double, quick_chunk>& values, double value, std::size_t count)
{
    return chosen_quick_verdict_writer().first_of(values.data(), value, count);
}

} // namespace sine_table_check
