/*
 * Judges how well a candidate slip accounts for a table's entries. Each angle's sine, with the
 * slip's sign, becomes the value that the entry should hold, and the distance from it goes into a
 * running judgement: close or not, squared, misrounded or not. The score then condenses that
 * judgement into one number for ranking. Scales and offsets enter in the target alone, so the
 * sines are worked out unscaled.
 */
#include "sine_table_check/diagnose/candidate_judging.hpp"

#include "sine_table/sine.hpp"
#include "sine_table_check/diagnose/explains.hpp"
#include "sine_table_check/measure/quick_verdicts.hpp"

#include <algorithm>
#include <cmath>

namespace sine_table_check::recognition {

double entry_target(const Slip& slip, double y)
{
    const Layout& layout = slip.reading.layout;
    const Format& format = *layout.format;
    if (!format.integer) {
        // The slip's sign is in y already, so only the magnitude of its scale belongs here.
        return std::fabs(slip.scale) * y + slip.value_offset;
    }
    const double scaled = layout.scale * y;
    const double exact = scaled + layout.offset;
    double rounded = 0;
    double target = exact;
    switch (slip.rounding) {
    case Rounding::nearest:
        rounded = std::round(exact);
        break;
    case Rounding::toward_zero:
        // The offset is added after the truncation, so values move toward the wave's middle and
        // not toward the integer 0.
        rounded = std::trunc(scaled) + layout.offset;
        // What truncates to 5 runs from 5 to 6, and half less centres it on 5, so one tolerance of
        // half a unit serves each rounding: 5.7 is held as 5, and its target is 5.2.
        target = exact - (scaled > 0 ? 0.5 : scaled < 0 ? -0.5 : 0);
        break;
    case Rounding::down:
        rounded = std::floor(exact);
        target = exact - 0.5;
        break;
    }
    const double span = format.most - format.least + 1;
    // The rounded value decides, not the target: with a most of 127, 127.4 still fits, while 128
    // saturates to 127 or, over a span of 256, wraps to -128.
    if (rounded > format.most) {
        return slip.wrapped ? target - span : format.most;
    }
    if (rounded < format.least) {
        return slip.wrapped ? target + span : format.least;
    }
    return target;
}

Closeness candidate_closeness(const Slip& slip)
{
    const Layout& layout = slip.reading.layout;
    const Format& format = *layout.format;
    if (format.integer) {
        return {0, 0, honest_error * layout.scale, true};
    }
    const double scale = std::fabs(slip.scale);
    // 2^(1 - precision) is the ulp at 1, so with 24 bits the 4 ulps are 2^-21.
    return {std::ldexp(1.0, format.least_exponent), std::ldexp(4.0, 1 - format.precision), honest_error * scale,
            scale >= whole_scale};
}

double half_unit(const Format& format, double target)
{
    constexpr double hair = 1 + 0x1p-20;
    if (format.integer) {
        return 0.5 * hair;
    }
    int exponent = 0;
    (void)std::frexp(target, &exponent);
    // frexp's fraction starts at 1/2, so the leading bit's exponent is one less: a target of 1
    // gives 1, and with 24 bits half an ulp of 2^-24. Under least_exponent the ulp shrinks no
    // further.
    return std::ldexp(hair, std::max(exponent - 1, format.least_exponent) - format.precision);
}

void judge_one(const Slip& slip, const Closeness& closeness, double value, double y, Judgement& judgement)
{
    ++judgement.judged;
    // A NaN or an infinity counts as judged but not as finite, and stays out of the squares, which
    // it would spoil for the other entries.
    if (!std::isfinite(value)) {
        return;
    }
    const double target = entry_target(slip, y);
    const double distance = std::fabs(value - target);
    ++judgement.tally.finite;
    judgement.tally.close += close(value, target, closeness) ? 1 : 0;
    judgement.squares += distance * distance;
    judgement.misrounded += distance > half_unit(*slip.reading.layout.format, target) ? 1 : 0;
}

bool is_round(double x)
{
    // Only the power nearest in the logarithm is tried: 32767 finds 2^15 and is 1 less, while 100
    // finds 128 and matches nothing. A negative x gives a NaN, which equals nothing, so an offset
    // is passed as its magnitude.
    const double power = std::exp2(std::round(std::log2(x)));
    return x == power || x == power - 1 || x == power - 0.5;
}

double plainness_factor(const Slip& slip)
{
    const Layout& layout = slip.reading.layout;
    int unusual = 0;
    unusual += slip.function != Function::sine ? 1 : 0;
    unusual += slip.scale < 0 ? 1 : 0;
    unusual += slip.shift != 0 ? 1 : 0;
    unusual += slip.rounding != Rounding::nearest ? 1 : 0;
    unusual += slip.wrapped ? 1 : 0;
    unusual += slip.reading.descending ? 1 : 0;
    unusual += std::fabs(slip.scale) != 1 || slip.value_offset != 0 ? 1 : 0;
    if (layout.format->integer) {
        // Counts a signed format with an offset, and an unsigned one without.
        unusual += (layout.format->least < 0) != (layout.offset == 0) ? 1 : 0;
        unusual += is_round(layout.scale) ? 0 : 1;
        unusual += layout.offset == 0 || is_round(std::fabs(layout.offset)) ? 0 : 1;
        // A half offset comes with a half scale, (sin + 1) / 2 * 255; with a
        // whole one it is a floor in disguise: floor(t) = round(t - 1/2).
        const bool whole_scale = layout.scale == std::floor(layout.scale);
        unusual += whole_scale && layout.offset != std::floor(layout.offset) ? 2 : 0;
    }
    constexpr double per_thing = 0.05;
    // A negated cosine has two unusual things, for a factor of 1.1.
    return 1 + per_thing * unusual;
}

// Needs at least one finite entry, as both means divide by their number. Dividing by the scale
// lets readings of different formats compare, and a quarter of the entries misrounded doubles the
// score.
double score_of(const Slip& slip, const Judgement& judgement)
{
    const Layout& layout = slip.reading.layout;
    const double scale = layout.format->integer ? layout.scale : std::fabs(slip.scale);
    const auto finite = static_cast<double>(judgement.tally.finite);
    const double rms = std::sqrt(judgement.squares / finite);
    const double misrounded = static_cast<double>(judgement.misrounded) / finite;
    constexpr double per_misrounded = 4;
    return rms / scale * plainness_factor(slip) * (1 + per_misrounded * misrounded);
}

// entry_target applies the scales and offsets itself, so leaving them in here would count them
// twice; the sign stays, as nothing later adds it.
Slip unscaled(Slip slip)
{
    slip.reading.layout.scale = 1;
    slip.reading.layout.offset = 0;
    slip.scale = slip.scale < 0 ? -1 : 1;
    slip.value_offset = 0;
    return slip;
}

Judgement judge_values(const Slip& slip, const std::vector<std::size_t>& k, const std::vector<double>& values,
                       std::size_t end, bool give_up)
{
    // slip::expected, with the target worked out once.
    const SineTarget target = slip::target_of(unscaled(slip));
    // Where giving up is allowed, judge_each works out each y once more beforehand, to count the
    // entries that have an angle.
    return judge_each(
        slip, k.size(), [&](std::size_t j) { return values[j]; },
        [&](std::size_t j) {
            return target.scale * sine_table::sine(slip::angle_for(slip, k[j], end).x + target.add, target.scales);
        },
        give_up);
}

Judgement judge_entries(const Slip& slip, const TableBytes& bytes, const std::vector<std::size_t>& k, bool give_up)
{
    const slip::Span span = slip::entries_of(slip, bytes);
    std::vector<double> values(k.size());
    std::vector<std::size_t> at(k.size());
    // k counts from the span's first entry, but the reading and the angles go by positions in the
    // table: with a first of 10, a k of 3 is entry 13.
    std::transform(k.begin(), k.end(), at.begin(), [&](std::size_t j) { return span.first + j; });
    slip::entries_read(slip.reading, bytes).read_at(at.data(), at.size(), values.data(), nullptr);
    return judge_values(slip, at, values, span.end, give_up);
}

} // namespace sine_table_check::recognition
