// The angles that a table's entries are for, one set of them a table:
//
// - the dump's sweep (the default), whose angles drift away from k * 0.001;
// - a step of D degrees, the angles k * D: the nominal angles k * 0.001
//   that the sweep drifts from and that a maker often means instead, 0.01,
//   1 or any decimal step;
// - N equal steps of a turn, the angles 360 k / N: the tables of DSP, audio
//   and embedded code, 256, 1024 or 4096 a turn.
//
// Each set covers a full turn, half of one or a quarter, from 0 degrees,
// with or without the angle at the end (360, 180 or 90 degrees): a table of
// 1024 + 1 entries, the closing one included, is complete. Any stretch of a
// set is an exact progression.
#ifndef SINE_TABLE_ANGLES_HPP
#define SINE_TABLE_ANGLES_HPP

#include "sine_table/sweep.hpp"

#include <cstddef>
#include <cstdint>

namespace sine_table {

// x / unit of a turn: an angle of x degrees has unit 360, one of k
// millidegrees unit 360000, step k of N a turn has x = k and unit N. x is
// exact (a binary32 angle or an integer).
struct Angle {
    double x;
    unsigned long unit;
};

inline constexpr unsigned long degrees_per_turn = 360;
inline constexpr unsigned long millidegrees_per_turn = 360000;

// What part of a turn a set covers, from 0 degrees.
enum class Wave { full, half, quarter };

// How many of a wave make a turn: 1, 2 or 4.
constexpr unsigned waves_per_turn(Wave wave)
{
    return wave == Wave::full ? 1 : wave == Wave::half ? 2 : 4;
}

// The integer angles and their counts fit a float exactly, as the
// progressions below make them: at most 2^24 angles.
inline constexpr std::uint64_t most_angles = std::uint64_t{1} << 24;

struct AngleSet {
    enum class Kind { sweep, step, turn };
    Kind kind = Kind::sweep;
    // A step: numerator / denominator degrees, as the decimal was written
    // (1 / 1000 for 0.001). A turn: its parts, N.
    std::uint64_t numerator = 1;
    std::uint64_t denominator = 1;
    Wave wave = Wave::full;
    // Whether the angle at the wave's end has an entry: never for the
    // sweep, which stops below 360.
    bool closed = false;

    static const AngleSet sweep;
    static const AngleSet nominal;

    static constexpr AngleSet step_of(std::uint64_t numerator, std::uint64_t denominator)
    {
        return {Kind::step, numerator, denominator};
    }
    static constexpr AngleSet turn_of(std::uint64_t parts)
    {
        return {Kind::turn, parts, 1};
    }

    friend constexpr bool operator==(const AngleSet&, const AngleSet&) = default;
};

inline constexpr AngleSet AngleSet::sweep{};
inline constexpr AngleSet AngleSet::nominal{AngleSet::Kind::step, 1, 1000};

// The unit of the set's angles: 360 for the sweep, 360 / D for a step D
// (360000 for the nominal angles), N for N steps of a turn.
constexpr unsigned long unit_of(const AngleSet& angles)
{
    switch (angles.kind) {
    case AngleSet::Kind::sweep:
        return degrees_per_turn;
    case AngleSet::Kind::step:
        return static_cast<unsigned long>(degrees_per_turn * angles.denominator);
    case AngleSet::Kind::turn:
        break;
    }
    return static_cast<unsigned long>(angles.numerator);
}

// How far apart the set's integer angles are, in their unit: D's numerator,
// or 1.
constexpr std::uint64_t integer_step(const AngleSet& angles)
{
    return angles.kind == AngleSet::Kind::step ? angles.numerator : 1;
}

namespace detail {

// How many of the sweep's angles are below degrees: they increase.
constexpr std::size_t sweep_angles_below(float degrees)
{
    std::size_t low = 0;
    std::size_t high = sweep_length;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (angle(middle) < degrees) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace detail

// How many there are: 358,428 angles of the sweep, 360,000 nominal ones,
// 1024 steps of a turn, 257 of a quarter of 1024 with its end.
constexpr std::size_t angle_count(const AngleSet& angles)
{
    const unsigned waves = waves_per_turn(angles.wave);
    if (angles.kind == AngleSet::Kind::sweep) {
        return angles.wave == Wave::full ? sweep_length
                                         : detail::sweep_angles_below(360.0F / static_cast<float>(waves));
    }
    // The wave's end, in the unit, over the step between angles: the angles
    // below it, and with a closed wave the end itself where it is one.
    const std::uint64_t end = unit_of(angles);
    const std::uint64_t per = integer_step(angles) * waves;
    if (per == 0) {
        return 0;
    }
    const std::uint64_t below = (end + per - 1) / per;
    return static_cast<std::size_t>(angles.closed && end % per == 0 ? below + 1 : below);
}

// Angle k of the set, k < angle_count(angles).
constexpr Angle angle_of(const AngleSet& angles, std::size_t k)
{
    if (angles.kind == AngleSet::Kind::sweep) {
        return {angle(k), degrees_per_turn};
    }
    return {static_cast<double>(k * integer_step(angles)), unit_of(angles)};
}

// The angles of a set at indices that never decrease, each found from the
// run of the one before rather than by a search from the first run.
class AnglesInOrder {
public:
    explicit constexpr AnglesInOrder(const AngleSet& angles) : angles_(angles) {}

    constexpr Angle operator()(std::size_t k)
    {
        if (angles_.kind != AngleSet::Kind::sweep) {
            return angle_of(angles_, k);
        }
        while (runs[run_].first + runs[run_].length <= k) {
            ++run_;
        }
        return {angle_of(runs[run_], k), degrees_per_turn};
    }

private:
    AngleSet angles_;
    std::size_t run_ = 0;
};

// The angle in degrees, rounded.
constexpr double degrees_of(Angle angle)
{
    return angle.x * 360 / static_cast<double>(angle.unit);
}

// Angles first, first + 1, ... of a set as an arithmetic progression: x_j =
// (float)(start + (offset + j) * step), j = 0 to count - 1, exactly. For the
// sweep, a stretch of one of its runs (angle_of(run, k)); for the others,
// integers up to 2^24, which a float holds.
struct Progression {
    double start;
    double step;
    int offset;
    std::size_t count;

    // x_j. The count is an int, which converts to double a few lanes at a
    // time (a 64-bit one does not before AVX-512).
    [[nodiscard]] constexpr double x(int j) const
    {
        return static_cast<float>(start + static_cast<double>(offset + j) * step);
    }
};
static_assert(nominal_length < most_angles && sweep_length < most_angles, "counts and angles fit");

// The progression from angle first of the set (below angle_count(angles)) on.
constexpr Progression progression_at(const AngleSet& angles, std::size_t first)
{
    if (angles.kind != AngleSet::Kind::sweep) {
        const auto step = static_cast<double>(integer_step(angles));
        return {static_cast<double>(first) * step, step, 0, angle_count(angles) - first};
    }
    const Run& run = run_of(first);
    return {run.angle, run.step, static_cast<int>(first - run.first),
            std::min(run.first + run.length, angle_count(angles)) - first};
}

} // namespace sine_table

#endif
