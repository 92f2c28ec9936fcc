// A table as the function a phase makes of it: its entries in units of the
// sine, and for each step of the turn the two it reads, signed, and the
// value at a fraction of the step, in exact arithmetic or as float code
// computes it.
#ifndef SINE_TABLE_CHECK_MEASURE_TABLE_FUNCTION_HPP
#define SINE_TABLE_CHECK_MEASURE_TABLE_FUNCTION_HPP

#include "sine_table/layout.hpp"
#include "sine_table/table_use.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace sine_table_check {

class TableFunction {
public:
    // values: entry k's value in units of the sine, (entry - offset) /
    // scale.
    TableFunction(const sine_table::Layout& layout, std::uint64_t steps, sine_table::Use use,
                  std::vector<double> values)
        : layout_(layout), steps_(steps), use_(use), values_(std::move(values))
    {}

    [[nodiscard]] std::uint64_t steps() const
    {
        return steps_;
    }

    // The values that step i reads at its two ends.
    [[nodiscard]] std::pair<double, double> ends(std::uint64_t i) const
    {
        const sine_table::Segment segment = sine_table::segment_of(layout_.angles, steps_, i);
        return {signed_value(segment.from), signed_value(segment.to)};
    }

    // The value at fraction f of step i, in exact arithmetic.
    [[nodiscard]] double value(std::uint64_t i, double f) const
    {
        const auto [a, b] = ends(i);
        return use_ == sine_table::Use::nearest ? a : a + f * (b - a);
    }

    // A step as float code reads it: a + f * (b - a), a rounding at a
    // time, on the entries as floats (less their offset), then scaled.
    struct FloatStep {
        float a;
        float difference;
        double scale;

        [[nodiscard]] double at(double f) const
        {
            const float step = static_cast<float>(f) * difference;
            return static_cast<double>(a + step) / scale;
        }
    };

    [[nodiscard]] FloatStep float_step(std::uint64_t i) const
    {
        const auto [a, b] = ends(i);
        const auto float_a = static_cast<float>(a * layout_.scale);
        const auto float_b = static_cast<float>(b * layout_.scale);
        return {float_a, float_b - float_a, layout_.scale};
    }

    // The value at fraction f of step i as float code computes it; a
    // nearest entry is itself.
    [[nodiscard]] double float_value(std::uint64_t i, double f) const
    {
        return use_ == sine_table::Use::nearest ? value(i, f) : float_step(i).at(f);
    }

private:
    [[nodiscard]] double signed_value(sine_table::End end) const
    {
        return end.negated ? -values_[end.k] : values_[end.k];
    }

    sine_table::Layout layout_;
    std::uint64_t steps_;
    sine_table::Use use_;
    std::vector<double> values_;
};

} // namespace sine_table_check

#endif
