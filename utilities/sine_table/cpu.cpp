#include "sine_table/cpu.hpp"

namespace sine_table {

unsigned cpu_features()
{
    unsigned features = 0;
#if defined(__x86_64__)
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

} // namespace sine_table
