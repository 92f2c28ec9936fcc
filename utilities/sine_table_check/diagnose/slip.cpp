#include "sine_table_check/diagnose/slip.hpp"

#include "sine_table/sine.hpp"
#include "sine_table_check/measure/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace sine_table_check::slip {

// The sampled entries from sample[first] on, at most most of them (no more
// than a batch of the sample holds).
Batch batch_of(const Slip& slip, const Sample& sample, std::size_t first, std::size_t most)
{
    Batch batch;
    batch.count = std::min({most, sample_batch_size, sample.size() - first});
    sine_table::AnglesInOrder angles(angles_of(slip));
    for (std::size_t j = 0; j < batch.count; ++j) {
        batch.k[j] = sample[first + j];
        const std::size_t index = angle_index(slip, batch.k[j], sample.span.end);
        batch.x[j] = slip.reading.descending ? angle_of(angles_of(slip), index).x : angles(index).x;
    }
    return batch;
}

// The entries from k on, below end, as many as a batch holds whose angles
// are one progression; in descending order, of a table that holds held
// entries, as many as a batch of the sample holds, each at its angle.
Batch batch_of(const Slip& slip, std::size_t k, std::size_t end, std::size_t held)
{
    Batch batch;
    if (slip.reading.descending) {
        batch.count = std::min(sample_batch_size, end - k);
        for (std::size_t j = 0; j < batch.count; ++j) {
            batch.k[j] = k + j;
            batch.x[j] = angle_of(angles_of(slip), angle_index(slip, k + j, held)).x;
        }
        return batch;
    }
    batch.contiguous = true;
    batch.first = k;
    batch.angles =
        sine_table::progression_at(angles_of(slip), static_cast<std::size_t>(static_cast<long>(k) + slip.shift));
    batch.count = std::min({batch_size, end - k, batch.angles.count});
    return batch;
}

// The batch's entries as the slip reads them.
void read(const Slip& slip, const sine_table::Entries& entries, const Batch& batch,
          std::span<double, batch_size> values)
{
    if (batch.contiguous) {
        entries.read(batch.first, batch.count, values.data(), nullptr);
    } else {
        entries.read_at(batch.k.data(), batch.count, values.data(), nullptr);
    }
    for (std::size_t j = 0; j < batch.count; ++j) {
        values[j] -= slip.value_offset;
    }
}

// What the slip says entries hold, as the sine of a fraction of a turn:
// the function's angle in degrees, x * 360 / unit times the factor plus the
// offset, is 360 (x + add) / turn, with turn = unit / factor and add =
// offset * turn / 360; the cosine is the sine a quarter turn on; and the
// sine of x * 360 / unit taken in another unit is that of x / turn, with
// turn = 2 pi unit / (360 radians per unit). Only for the angle in degrees
// is the turn a whole number, and the reduction exact; for the others it
// is within some 1e-14, as near as the double arithmetic of the angle
// itself would be.
SineTarget target_of(const Slip& slip)
{
    const auto unit = static_cast<double>(sine_table::unit_of(angles_of(slip)));
    auto scales_of = [](double turn) {
        return sine_table::detail::UnitScales{turn / 4, 4 / turn, 2 * std::numbers::pi / turn};
    };
    if (const double per_unit = function_slip(slip.function).radians_per_unit; per_unit != 0) {
        return {0, scales_of(2 * std::numbers::pi * unit / (360 * per_unit)), scale_of(slip)};
    }
    const double turn = unit / slip.angle_factor;
    const double add = (slip.function == Function::cosine ? turn / 4 : 0) + slip.angle_offset * turn / 360;
    if (slip.angle_factor == 1 && slip.angle_offset == 0) {
        return {add, sine_table::detail::unit_scales(sine_table::unit_of(angles_of(slip))), scale_of(slip)};
    }
    return {add, scales_of(turn), scale_of(slip)};
}

// What the slip says entry k holds, at its angle, one entry at a time.
double expected(const Slip& slip, Angle angle)
{
    const SineTarget target = target_of(slip);
    return target.scale * sine_table::sine(angle.x + target.add, target.scales);
}

// The sine and the cosine of the function's own angle, unscaled.
std::pair<double, double> sine_and_cosine(const Slip& slip, Angle angle)
{
    const SineTarget target = target_of(slip);
    const double x = angle.x + target.add;
    return {sine_table::sine(x, target.scales), sine_table::sine(x + target.scales.quarter, target.scales)};
}

// The judgement of a batch of entries under the slip, the one that both
// the sample and the whole table's count are made of: how many are finite,
// and how many of those close to what the slip says they hold. For the
// functions of the angle in degrees, the sines are those of the quick
// verdicts, a few lanes at a time.
Tally judge(const Slip& slip, const sine_table::Entries& entries, const Batch& batch)
{
    std::array<double, batch_size> values;
    read(slip, entries, batch, values);
    const Closeness closeness = closeness_of(slip);
    const VectorKernels& kernels = chosen_vector_kernels();
    const SineTarget target = target_of(slip);
    if (batch.contiguous) {
        return kernels.tally_along(batch.angles, values.data(), batch.count, target, closeness);
    }
    return kernels.tally_at(batch.x.data(), values.data(), batch.count, target, closeness);
}

// Whether the slip has fewer entries than a slip is named on: then none of
// it is looked at, neither judged nor estimated.
bool too_few(const Slip& slip, const TableBytes& bytes)
{
    const Span span = entries_of(slip, bytes);
    return span.end - span.first < fewest_judged;
}

// Whether the slip explains the sample of the table. A wrong slip is given
// up as soon as more than 1% of the sample is not close.
bool explains(const Slip& slip, const TableBytes& bytes)
{
    if (too_few(slip, bytes)) {
        return false;
    }
    const Sample sample{entries_of(slip, bytes)};
    const sine_table::Entries read = entries_read(slip.reading, bytes);
    Tally tally;
    // The first batch just one entry more than the misses allowed: a wrong
    // slip, which misses nearly every entry, is given up after it.
    for (std::size_t first = 0, most = most_misses(sample.size()) + 1; first < sample.size();
         most = sample_batch_size) {
        const Batch entries = batch_of(slip, sample, first, most);
        const Tally batch = judge(slip, read, entries);
        first += entries.count;
        tally.finite += batch.finite;
        tally.close += batch.close;
        if (given_up(tally, sample.size())) {
            return false;
        }
    }
    return explained(tally, sample.size());
}

// On the whole table, the same judgement as on the sample, a batch at a
// time.
Count count_on_the_whole_table(const Slip& slip, const TableBytes& bytes)
{
    const Span span = entries_of(slip, bytes);
    const sine_table::Entries read = entries_read(slip.reading, bytes);
    const std::vector<std::size_t> parts = in_parallel(span.end - span.first, [&](std::size_t first, std::size_t end) {
        std::size_t count = 0;
        for (std::size_t k = span.first + first, batch = 0; k < span.first + end; k += batch) {
            const Batch entries = batch_of(slip, k, span.first + end, span.end);
            batch = entries.count;
            count += judge(slip, read, entries).close;
        }
        return count;
    });
    std::size_t close_entries = 0;
    for (const std::size_t part : parts) {
        close_entries += part;
    }
    return {close_entries, span.end - span.first};
}

std::vector<double> round_near(double x)
{
    std::vector<double> candidates;
    for (int digits = 1; digits <= 6; ++digits) {
        char text[32];
        (void)std::snprintf(text, sizeof text, "%.*g", digits, x);
        candidates.push_back(std::strtod(text, nullptr));
    }
    candidates.push_back(x);
    return candidates;
}

} // namespace sine_table_check::slip
