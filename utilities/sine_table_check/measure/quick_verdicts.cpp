/*
 * Compiles one set of vector loops several times, by including the kernel source in a namespace
 * for each instruction set, and gathers the copies in a table of function pointers. The table's
 * order is the preference: selection takes the first row the CPU supports, and callers then work
 * through that row's pointers.
 */
#include "sine_table_check/measure/quick_verdicts.hpp"

#include "sine_table/cpu.hpp"
#include "sine_table_check/measure/settled_verdicts.hpp"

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
// Headers the kernel needs belong above, outside the region: the linker might keep an inline
// function compiled for AVX2 for the whole program, which would fault on an older CPU.
SINE_TABLE_TARGET_REGION("avx2")
namespace avx2 {
#include "sine_table_check/measure/quick_verdicts_kernel.hpp"
} // namespace avx2
SINE_TABLE_UNTARGET_REGION

SINE_TABLE_TARGET_REGION("avx2,avx512f")
namespace avx512 {
#include "sine_table_check/measure/quick_verdicts_kernel.hpp"
} // namespace avx512
SINE_TABLE_UNTARGET_REGION
#endif

constexpr VectorKernels all_kernels[] = {
#if defined(__x86_64__)
    {"avx512", sine_table::avx2 | sine_table::avx512f, avx512::judge_at, avx512::judge_along, avx512::rank,
     avx512::tally_at, avx512::tally_along, avx512::first_of, avx512::sines_along, avx512::settle<IntegerTarget>,
     avx512::settle<FloatTarget>},
    {"avx2", sine_table::avx2, avx2::judge_at, avx2::judge_along, avx2::rank, avx2::tally_at, avx2::tally_along,
     avx2::first_of, avx2::sines_along, avx2::settle<IntegerTarget>, avx2::settle<FloatTarget>},
#endif
    {"scalar", 0, scalar::judge_at, scalar::judge_along, scalar::rank, scalar::tally_at, scalar::tally_along,
     scalar::first_of, scalar::sines_along, scalar::settle<IntegerTarget>, scalar::settle<FloatTarget>},
};

} // namespace

std::span<const VectorKernels> vector_kernels()
{
    return all_kernels;
}

const VectorKernels& fastest_vector_kernels()
{
    // The scalar row needs no feature bits, so the search finds a row on every CPU.
    return sine_table::first_supported(all_kernels);
}

const VectorKernels& chosen_vector_kernels()
{
    // Initialised once even when several measuring threads arrive together.
    static const VectorKernels& chosen = fastest_vector_kernels();
    return chosen;
}

std::size_t first_of(const std::array<double, quick_chunk>& values, double value, std::size_t count)
{
    // Only a pointer is passed on, so count must not exceed quick_chunk.
    return chosen_vector_kernels().first_of(values.data(), value, count);
}

} // namespace sine_table_check
