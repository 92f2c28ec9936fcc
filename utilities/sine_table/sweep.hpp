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

#include <cfloat>
#include <cstddef>

namespace sine_table {

static_assert(FLT_EVAL_METHOD == 0, "the sweep needs float and double arithmetic in their own precision");

inline constexpr double step = 0.001;
inline constexpr float limit = 360.0F;

// The number of angles below the limit.
inline constexpr std::size_t sweep_length = 358428;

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

} // namespace sine_table

#endif
