#include "sine_table/table_use.hpp"

#include "sine_table/precise_sine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace sine_table {

namespace {

struct UseRow {
    Use use;
    std::string_view spelling;
    std::string_view words;
};

constexpr std::array<UseRow, 2> use_rows{{
    {Use::nearest, "nearest", "the entry a phase falls in"},
    {Use::linear, "linear", "linear interpolation between entries"},
}};

const UseRow& row_of(Use use)
{
    return use == Use::nearest ? use_rows[0] : use_rows[1];
}

// The sine of step k of W, near enough to exact for any format's entry.
double step_sine(std::uint64_t k, std::uint64_t steps)
{
    return precise_sine({static_cast<double>(k), static_cast<unsigned long>(steps)}).hi;
}

} // namespace

std::string_view use_spelling(Use use)
{
    return row_of(use).spelling;
}

std::string_view use_words(Use use)
{
    return row_of(use).words;
}

std::optional<Use> use_named(std::string_view spelling)
{
    for (const UseRow& row : use_rows) {
        if (row.spelling == spelling) {
            return row.use;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> turn_steps(const AngleSet& angles, std::string& refusal)
{
    if (angles.kind == AngleSet::Kind::sweep) {
        refusal = "the sweep's angles are not evenly spaced, and a phase reads evenly spaced ones: give the table's "
                  "with --angles=turn=N or --angles=step=D";
        return std::nullopt;
    }
    const std::uint64_t unit = unit_of(angles);
    const std::uint64_t step = integer_step(angles);
    if (step == 0 || unit % step != 0) {
        refusal = "its steps do not make a whole turn, which a phase walks: give --angles=turn=N or a step=D that "
                  "divides 360";
        return std::nullopt;
    }
    const std::uint64_t steps = unit / step;
    const unsigned waves = waves_per_turn(angles.wave);
    if (steps % waves != 0) {
        refusal = "its steps do not end at the wave's end, which the rest of the turn is read from: give a "
                  "--wave of whole steps";
        return std::nullopt;
    }
    if (angles.wave == Wave::quarter && !angles.closed) {
        refusal = "a quarter wave's second quadrant reads it back from its entry at 90 degrees, which it holds only "
                  "with --closed";
        return std::nullopt;
    }
    return steps;
}

Segment segment_of(const AngleSet& angles, std::uint64_t steps, std::uint64_t i)
{
    const std::uint64_t per_wave = steps / waves_per_turn(angles.wave);
    const std::uint64_t q = i / per_wave;
    const std::uint64_t r = i % per_wave;
    // The entry after the wave's last, where there is no closing one: the
    // first, as the turn goes on (negated at the end of a half wave).
    const bool wraps = r + 1 == per_wave && !angles.closed;
    switch (angles.wave) {
    case Wave::full:
        return {{r, false}, {wraps ? 0 : r + 1, false}};
    case Wave::half: {
        const bool second = q == 1;
        return {{r, second}, wraps ? End{0, !second} : End{r + 1, second}};
    }
    case Wave::quarter:
        break;
    }
    const bool negated = q >= 2;
    if (q % 2 == 0) {
        return {{r, negated}, {r + 1, negated}};
    }
    return {{per_wave - r, negated}, {per_wave - r - 1, negated}};
}

std::string reading_words(const AngleSet& angles)
{
    switch (angles.wave) {
    case Wave::full:
        return angles.closed ? "" : "the last step goes from the last entry back to the first";
    case Wave::half:
        return angles.closed ? "the second half of the turn negates the first"
                             : "the second half of the turn negates the first, and each half's last step goes to "
                               "the negated first entry";
    case Wave::quarter:
        break;
    }
    return "the second quadrant reads the first back from 90 degrees, and the second half of the turn negates the "
           "first";
}

double best_value(const AngleSet& angles, std::uint64_t steps, Use use, std::size_t k)
{
    if (use == Use::linear) {
        const double half_step = std::numbers::pi / static_cast<double>(steps);
        return step_sine(k, steps) * (2 / (1 + std::cos(half_step)));
    }
    // The steps that start from entry k are among these, by the waves'
    // symmetries (k itself, the next half's, and a quarter wave's mirrored
    // quadrants); each is taken once.
    const std::uint64_t per = steps / waves_per_turn(angles.wave);
    std::array<std::uint64_t, 6> candidates{k, per + k, 2 * per - k, 2 * per + k, 3 * per + k, 4 * per - k};
    std::sort(candidates.begin(), candidates.end());
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const std::uint64_t i = candidates[c];
        if (i >= steps || (c > 0 && i == candidates[c - 1])) {
            continue;
        }
        const End from = segment_of(angles, steps, i).from;
        if (from.k != k) {
            continue;
        }
        // The range of the sine, as the entry is read (negated or not),
        // over the step: its ends, and a peak inside it.
        const double sign = from.negated ? -1 : 1;
        auto take = [&](double sine) {
            low = std::min(low, sign * sine);
            high = std::max(high, sign * sine);
        };
        take(step_sine(i, steps));
        take(step_sine((i + 1) % steps, steps));
        // 90 and 270 degrees are m W / 4 for m = 1 and 3, inside the step
        // where 4i < m W < 4i + 4.
        for (const std::uint64_t m : {1U, 3U}) {
            if (4 * i < m * steps && m * steps < 4 * i + 4) {
                take(m == 1 ? 1.0 : -1.0);
            }
        }
    }
    return low <= high ? low + (high - low) / 2 : step_sine(k, steps);
}

std::vector<double> best_values(const AngleSet& angles, std::uint64_t steps, Use use)
{
    std::vector<double> values(angle_count(angles));
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = best_value(angles, steps, use, k);
    }
    return values;
}

} // namespace sine_table
