#include "sine_table/entry_decisions.hpp"

#include "sine_table/cpu.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sine_table {

namespace {

// What a decision needs of a layout: an integer's scale, offset and range
// and the slack of scale * sine + offset in doubles; binary32 needs none.
struct Target {
    bool integer;
    double scale;
    double offset;
    double least;
    double most;
    double slack;
};

// The kernel for each instruction set, in a namespace of its own.
namespace scalar {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace scalar

#if defined(__x86_64__)
SINE_TABLE_TARGET_REGION("avx2")
namespace avx2 {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace avx2
SINE_TABLE_UNTARGET_REGION

SINE_TABLE_TARGET_REGION("avx2,avx512f")
namespace avx512 {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace avx512
SINE_TABLE_UNTARGET_REGION
#endif

using Decide = void (*)(const Progression& angles, std::size_t count, const detail::UnitScales& scales,
                        const Target& target, double* values);

struct Lanes {
    std::string_view name;
    unsigned needs;
    Decide decide;
};

const Lanes all_lanes[] = {
#if defined(__x86_64__)
    {"avx512", CpuFeature::avx2 | CpuFeature::avx512f, avx512::decide},
    {"avx2", CpuFeature::avx2, avx2::decide},
#endif
    {"scalar", 0, scalar::decide},
};

const Lanes& chosen_lanes()
{
    static const Lanes& chosen = first_supported(all_lanes);
    return chosen;
}

} // namespace

bool lanes_decide(const Layout& layout)
{
    const Format& format = *layout.format;
    return format.integer || (format.precision == 24 && format.least_exponent == -126 && format.bytes == 4);
}

void decide_entries(const Layout& layout, const Progression& angles, std::size_t count, double* values)
{
    const Format& format = *layout.format;
    const Target target{format.integer, layout.scale, layout.offset,
                        format.least,   format.most,  format.integer ? integer_target_slack(layout) : 0};
    chosen_lanes().decide(angles, count, detail::unit_scales(unit_of(layout.angles)), target, values);
}

std::string_view entry_decisions_name()
{
    return chosen_lanes().name;
}

} // namespace sine_table
