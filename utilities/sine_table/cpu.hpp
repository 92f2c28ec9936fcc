// The CPU features that the tools' vectorised code may need, and those of
// the CPU that runs the process: what each tool's list of implementations is
// chosen from at start-up.
#ifndef SINE_TABLE_CPU_HPP
#define SINE_TABLE_CPU_HPP

#include <cstddef>

namespace sine_table {

// One bit each.
enum CpuFeature : unsigned {
    avx2 = 1U << 0,
    fma = 1U << 1,
    avx512f = 1U << 2,
    avx512bw = 1U << 3,
};

// The features of the CPU that runs the process: none but on x86-64.
unsigned cpu_features();

// Whether the CPU has every feature of needs.
bool cpu_has(unsigned needs);

// The CPUs this process may run on: fewer than the machine has under
// taskset or a container's limit, where more threads would only take turns.
unsigned usable_cpus();

// The first implementation of a list, fastest first, whose needs (its
// CpuFeature bits) the CPU has: the last needs nothing, and is taken where
// none before it runs.
template <typename Implementation, std::size_t count>
const Implementation& first_supported(const Implementation (&implementations)[count])
{
    static_assert(count > 0);
    for (const Implementation& implementation : implementations) {
        if (cpu_has(implementation.needs)) {
            return implementation;
        }
    }
    return implementations[count - 1];
}

} // namespace sine_table

// The functions between SINE_TABLE_TARGET_REGION("avx2,fma") and
// SINE_TABLE_UNTARGET_REGION are compiled for those instruction sets, as
// GCC's and Clang's pragmas give it; code outside the region stays
// baseline, and runs only after a check of the CPU.
#define SINE_TABLE_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define SINE_TABLE_TARGET_REGION(targets)                                                                              \
    SINE_TABLE_PRAGMA(clang attribute push(__attribute__((target(targets))), apply_to = function))
#define SINE_TABLE_UNTARGET_REGION SINE_TABLE_PRAGMA(clang attribute pop)
#else
#define SINE_TABLE_TARGET_REGION(targets) SINE_TABLE_PRAGMA(GCC push_options) SINE_TABLE_PRAGMA(GCC target(targets))
#define SINE_TABLE_UNTARGET_REGION SINE_TABLE_PRAGMA(GCC pop_options)
#endif

#endif
