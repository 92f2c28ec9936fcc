// The sweep of angles that a sine table is laid out for: from 0 while below
// 360 degrees, in steps of 0.001. Entry k of a table belongs to angle k.
//
// The angle is held in single precision and the step in double: each advance
// adds in double and rounds back to single, so the steps are uneven, the
// angles drift away from k * 0.001 and the sweep visits 358,428 of them (not
// 360,000). Tables are laid out for exactly this sweep, so the arithmetic must
// stay as it is.
#ifndef SINE_TABLE_SWEEP_HPP
#define SINE_TABLE_SWEEP_HPP

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstddef>
#include <span>

namespace sine_table {

static_assert(FLT_EVAL_METHOD == 0, "the sweep needs float and double arithmetic in their own precision");

inline constexpr double step = 0.001;
inline constexpr float limit = 360.0F;

// The number of angles below the limit.
inline constexpr std::size_t sweep_length = 358428;

// The number of nominal angles k * 0.001 below the limit, exactly: what a
// table made for them, rather than for the sweep, holds.
inline constexpr std::size_t nominal_length = 360000;

constexpr float advance(float i)
{
    return static_cast<float>(static_cast<double>(i) + step);
}

// Calls visit(k, i) for every angle i of the sweep in order, k counting from 0.
template <typename Visit>
constexpr void for_each_angle(Visit&& visit)
{
    std::size_t k = 0;
    for (float i = 0.0F; i < limit; i = advance(i)) {
        visit(k++, i);
    }
}

// The sweep as exact arithmetic progressions, so that any angle can be had
// without the serial chain of advances before it. Take a float i in
// [2^e, 2^(e+1)), a multiple of its spacing u = 2^(e-23), with i + step below
// 2^(e+1): adding the double step rounds to a multiple of 2^(e-52), and
// rounding that to float gives i + d_e, where neither rounding depends on i
// (i is a multiple of both spacings, and no binade from 2^-10 to 2^8 makes
// either a tie). So within a binade every advance adds the same d_e, but the
// one or two at its top, and the angles k of a run are angle + (k - first) *
// step exactly (in double, and as floats). A run is a stretch of equal
// advances; there are 23 (two neighbouring binades happen to share d_e).
struct Run {
    std::size_t first;
    std::size_t length;
    float angle;
    float step;
};

namespace detail {

struct Runs {
    static constexpr std::size_t capacity = 32;
    std::array<Run, capacity> runs{};
    std::size_t count = 0;
    std::size_t angles = 0;
};

// The power of two above a positive angle of the sweep (all are at least
// 0.001, above 2^-10).
constexpr double binade_end(float i)
{
    double end = 0x1p-9;
    while (end <= i) {
        end *= 2;
    }
    return end;
}

// How many advances from i on are sure to add d: those from i + j * d with
// i + j * d + step below the end of i's binade, and at least the first.
// The sums are exact but for the step, and a sum that rounds below a power of
// two was below it, so the count never exceeds the sure ones.
constexpr std::size_t sure_advances(float i, float d)
{
    const double end = binade_end(i);
    auto below = [&](std::size_t j) { return static_cast<double>(i) + static_cast<double>(j) * d + step < end; };
    if (!below(0)) {
        return 1;
    }
    auto count = static_cast<std::size_t>((end - step - static_cast<double>(i)) / static_cast<double>(d));
    while (count > 0 && !below(count - 1)) {
        --count;
    }
    while (below(count)) {
        ++count;
    }
    return count;
}

// The angles below the limit among i + j * d, j < count.
constexpr std::size_t below_limit(float i, float d, std::size_t count)
{
    while (count > 0 && !(static_cast<double>(i) + static_cast<double>(count - 1) * d < limit)) {
        --count;
    }
    return count;
}

constexpr Runs make_runs()
{
    Runs result;
    float i = 0.0F;
    while (i < limit) {
        const float d = advance(i) - i;
        const std::size_t count = below_limit(i, d, i == 0.0F ? 1 : sure_advances(i, d));
        Run* last = result.count == 0 ? nullptr : &result.runs[result.count - 1];
        if (last != nullptr && last->step == d) {
            last->length += count;
        } else {
            result.runs[result.count++] = {result.angles, count, i, d};
        }
        result.angles += count;
        i = static_cast<float>(static_cast<double>(i) + static_cast<double>(count) * d);
    }
    return result;
}

inline constexpr Runs runs = make_runs();
static_assert(runs.angles == sweep_length, "the runs hold every angle of the sweep");

} // namespace detail

inline constexpr std::span<const Run> runs{detail::runs.runs.data(), detail::runs.count};

// The run that holds angle k, found by bisection: the runs are in order.
constexpr const Run& run_of(std::size_t k)
{
    return *std::partition_point(runs.begin(), runs.end(), [k](const Run& run) { return run.first + run.length <= k; });
}

constexpr float angle_of(const Run& run, std::size_t k)
{
    return static_cast<float>(static_cast<double>(run.angle) +
                              static_cast<double>(k - run.first) * static_cast<double>(run.step));
}

// Angle k of the sweep, k < sweep_length.
constexpr float angle(std::size_t k)
{
    return angle_of(run_of(k), k);
}

} // namespace sine_table

#endif
