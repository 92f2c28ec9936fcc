#include "sine_table/entry_decisions.hpp"

#include "sine_table/cpu.hpp"
#include "sine_table/precise_sine.hpp"
#include "sine_table/rounding.hpp"
#include "sine_table/sine.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

using Coefficients = std::array<DoubleDouble, 28>;

// The kernel for each instruction set, in a namespace of its own, each
// with FMA, whose std::fma is then the instruction, not a call.
namespace scalar {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace scalar

#if defined(__x86_64__)
SINE_TABLE_TARGET_REGION("avx2,fma")
namespace avx2 {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace avx2
SINE_TABLE_UNTARGET_REGION

SINE_TABLE_TARGET_REGION("avx2,avx512f,fma")
namespace avx512 {
#include "sine_table/entry_decisions_kernel.hpp"
} // namespace avx512
SINE_TABLE_UNTARGET_REGION
#endif

using Decide = void (*)(const Progression& angles, std::size_t count, const detail::UnitScales& scales,
                        const Target& target, double* values);

using PreciseAlong = void (*)(const Progression& angles, std::size_t count, const detail::UnitScales& scales,
                              double unit, const Coefficients& coefficients, double* hi, double* lo);

struct Lanes {
    std::string_view name;
    unsigned needs;
    Decide decide;
    PreciseAlong precise_along;
};

const Lanes all_lanes[] = {
#if defined(__x86_64__)
    {"avx512", CpuFeature::avx2 | CpuFeature::avx512f | CpuFeature::fma, avx512::decide, avx512::precise_along},
    {"avx2", CpuFeature::avx2 | CpuFeature::fma, avx2::decide, avx2::precise_along},
#endif
    {"scalar", 0, scalar::decide, scalar::precise_along},
};

const Lanes& chosen_lanes()
{
    static const Lanes& chosen = first_supported(all_lanes);
    return chosen;
}

// The lanes of that name, else the chosen ones.
const Lanes& lanes_named(std::string_view name)
{
    for (const Lanes& lanes : all_lanes) {
        if (lanes.name == name) {
            return lanes;
        }
    }
    return chosen_lanes();
}

} // namespace

std::vector<LanesName> decision_lanes()
{
    std::vector<LanesName> names;
    for (const Lanes& lanes : all_lanes) {
        names.push_back({lanes.name, lanes.needs});
    }
    return names;
}

bool lanes_decide(const Layout& layout)
{
    const Format& format = *layout.format;
    return format.integer || (format.bytes == 4 && format.precision == 24 && format.least_exponent == -126) ||
           (format.bytes == 8 && format.precision == 53);
}

void decide_entries(const Layout& layout, const Progression& angles, std::size_t count, double* values,
                    std::string_view lanes_name)
{
    const Lanes& lanes = lanes_name.empty() ? chosen_lanes() : lanes_named(lanes_name);
    const Format& format = *layout.format;
    const unsigned long unit = unit_of(layout.angles);
    const detail::UnitScales scales = detail::unit_scales(unit);
    if (format.precision == 53) {
        // binary64, which only the precise sine decides: exactly +0 where
        // the sine is 0, as the double sine decides it.
        std::array<double, decision_chunk> lo;
        lanes.precise_along(angles, count, scales, static_cast<double>(unit), detail::inverse_factorials(), values,
                            lo.data());
        for (std::size_t k = 0; k < count; ++k) {
            values[k] = values[k] == 0
                            ? 0.0
                            : certainly_nearest({values[k], lo[k]}).value_or(std::numeric_limits<double>::quiet_NaN());
        }
        return;
    }
    const Target target{format.integer, layout.scale, layout.offset,
                        format.least,   format.most,  format.integer ? integer_target_slack(layout) : 0};
    lanes.decide(angles, count, scales, target, values);
}

void precise_sines(const Progression& angles, unsigned long unit, std::size_t count, double* hi, double* lo,
                   std::string_view lanes_name)
{
    const Lanes& lanes = lanes_name.empty() ? chosen_lanes() : lanes_named(lanes_name);
    lanes.precise_along(angles, count, detail::unit_scales(unit), static_cast<double>(unit),
                        detail::inverse_factorials(), hi, lo);
}

} // namespace sine_table
