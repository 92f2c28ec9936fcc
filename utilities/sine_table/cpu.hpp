// The CPU features that the tools' vectorised code may need, and those of
// the CPU that runs the process: what each tool's list of implementations is
// chosen from at start-up.
#ifndef SINE_TABLE_CPU_HPP
#define SINE_TABLE_CPU_HPP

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

} // namespace sine_table

#endif
