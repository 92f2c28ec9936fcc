#include "sine_table/cpu.hpp"

#if defined(__x86_64__) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// Its inline functions return _Bool, which GCC's C++ takes as bool and
// Clang's does not know.
#if defined(__clang__)
#define _Bool bool // NOLINT(bugprone-reserved-identifier): the header's own name
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define SINE_TABLE_CPU_FROM_GLIBC 1
#endif
#endif

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace sine_table {

unsigned cpu_features()
{
    unsigned features = 0;
#if defined(SINE_TABLE_CPU_FROM_GLIBC)
    // What the C library found at start-up, and the kernel saves the state
    // of: asking the CPU again (cpuid, as __builtin_cpu_supports does) costs
    // some tens of microseconds a process on a virtual machine, where each
    // cpuid traps to the hypervisor.
    features |= CPU_FEATURE_ACTIVE(AVX2) ? avx2 : 0U;
    features |= CPU_FEATURE_ACTIVE(FMA) ? fma : 0U;
    features |= CPU_FEATURE_ACTIVE(AVX512F) ? avx512f : 0U;
    features |= CPU_FEATURE_ACTIVE(AVX512BW) ? avx512bw : 0U;
#elif defined(__x86_64__)
    features |= __builtin_cpu_supports("avx2") ? avx2 : 0U;
    features |= __builtin_cpu_supports("fma") ? fma : 0U;
    features |= __builtin_cpu_supports("avx512f") ? avx512f : 0U;
    features |= __builtin_cpu_supports("avx512bw") ? avx512bw : 0U;
#endif
    return features;
}

bool cpu_has(unsigned needs)
{
    return (needs & ~cpu_features()) == 0;
}

// From the C library alone (not std::thread), which the dump links on its
// own.
unsigned usable_cpus()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return static_cast<unsigned>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

} // namespace sine_table
