// The angles that a table's entries are for: those of the dump's sweep, or
// the nominal angles k * 0.001 degrees that the sweep drifts away from and
// that a maker often means instead; and any stretch of either as an exact
// progression.
#ifndef SINE_TABLE_ANGLES_HPP
#define SINE_TABLE_ANGLES_HPP

#include "sine_table/sweep.hpp"

#include <cstddef>

namespace sine_table {

// x / unit of a turn: an angle of x degrees has unit 360, one of k
// millidegrees unit 360000. x is exact (a binary32 angle or an integer).
struct Angle {
    double x;
    unsigned long unit;
};

inline constexpr unsigned long degrees_per_turn = 360;
inline constexpr unsigned long millidegrees_per_turn = 360000;

enum class AngleSet { sweep, nominal };

// The set's name on the command line and in the JSON report.
constexpr const char* name_of(AngleSet angles)
{
    return angles == AngleSet::sweep ? "sweep" : "nominal";
}

// The set that is not angles.
constexpr AngleSet other_than(AngleSet angles)
{
    return angles == AngleSet::sweep ? AngleSet::nominal : AngleSet::sweep;
}

// How many there are: 358,428 or 360,000.
constexpr std::size_t angle_count(AngleSet angles)
{
    return angles == AngleSet::sweep ? sweep_length : nominal_length;
}

// Angle k of the set, k < angle_count(angles).
constexpr Angle angle_of(AngleSet angles, std::size_t k)
{
    if (angles == AngleSet::sweep) {
        return {angle(k), degrees_per_turn};
    }
    return {static_cast<double>(k), millidegrees_per_turn};
}

// The angles of a set at indices that never decrease, each found from the
// run of the one before rather than by a search from the first run.
class AnglesInOrder {
public:
    explicit constexpr AnglesInOrder(AngleSet angles) : angles_(angles) {}

    constexpr Angle operator()(std::size_t k)
    {
        if (angles_ == AngleSet::nominal) {
            return {static_cast<double>(k), millidegrees_per_turn};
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

// The unit of the set's angles.
constexpr unsigned long unit_of(AngleSet angles)
{
    return angles == AngleSet::sweep ? degrees_per_turn : millidegrees_per_turn;
}

// Angles first, first + 1, ... of a set as an arithmetic progression: x_j =
// (float)(start + (offset + j) * step), j = 0 to count - 1, exactly. For the
// sweep, a stretch of one of its runs (angle_of(run, k)); for the nominal
// angles, integers below 2^24, which a float holds.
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
static_assert(nominal_length < (1U << 24) && sweep_length < (1U << 24), "counts and angles fit");

// The progression from angle first of the set (below angle_count(angles)) on.
constexpr Progression progression_at(AngleSet angles, std::size_t first)
{
    if (angles == AngleSet::nominal) {
        return {static_cast<double>(first), 1, 0, nominal_length - first};
    }
    const Run& run = run_of(first);
    return {run.angle, run.step, static_cast<int>(first - run.first), run.first + run.length - first};
}

} // namespace sine_table

#endif
