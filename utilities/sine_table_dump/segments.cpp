/*
 * Cuts a stretch of the sweep into segments within one run, whose angles share their digit count
 * and hundreds digit, and passes each to the writer for that digit count. The cut points come from
 * a compile-time bisection over the sweep's own angles. The one-by-one writer formats part of a
 * segment with the scalar formatter, from the segment's start and step.
 */
#include "sine_table_dump/vector_lines.hpp"

#include "sine_table/sweep.hpp"
#include "sine_table_dump/line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sine_table_dump::detail {

namespace {

// The first angle whose millionths, as "%f" rounds them, reach limit, by
// bisection: the angles rise.
constexpr std::size_t first_angle_reaching(std::uint64_t limit)
{
    std::size_t low = 0;
    std::size_t high = sine_table::sweep_length;
    // Angles before low fall short of limit and those from high on reach it; if none does, the
    // result is sweep_length.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (sine_table::millionths(sine_table::angle(middle)) < limit) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Where the angles' text changes its width (at 10 and 100 degrees) or its
// hundreds digit (at 200 and 300): the vector code takes both as fixed.
constexpr std::array<std::size_t, 4> text_changes = {
    first_angle_reaching(10'000'000), first_angle_reaching(100'000'000), first_angle_reaching(200'000'000),
    first_angle_reaching(300'000'000)};

} // namespace

char* write_lines_by_segments(const SegmentWriters& writers, char* out, std::size_t first, const float* entries,
                              std::size_t count)
{
    const std::size_t end = first + count;
    for (std::size_t k = first; k < end;) {
        const sine_table::Run& run = sine_table::run_of(k);
        // Counts the changes at or before k, so the next one lies beyond k and the segment is
        // never empty. At k = text_changes[1], changes is 2: three digits, hundreds 1.
        const auto changes = static_cast<std::size_t>(std::upper_bound(text_changes.begin(), text_changes.end(), k) -
                                                      text_changes.begin());
        std::size_t stop = std::min(end, run.first + run.length);
        if (changes < text_changes.size()) {
            stop = std::min(stop, text_changes[changes]);
        }
        const int digits = changes == 0 ? 1 : changes == 1 ? 2 : 3;
        const int hundreds = changes < 2 ? 0 : static_cast<int>(changes) - 1;
        const Segment segment{sine_table::angle_of(run, k), run.step, entries + (k - first), stop - k, hundreds};
        out = writers.by_digits[digits - 1](out, segment);
        k = stop;
    }
    return out;
}

char* write_lines_one_by_one(char* out, const Segment& segment, std::size_t first, std::size_t count)
{
    for (std::size_t j = first; j < first + count; ++j) {
        // j counts from the segment's start, not from first, as the entries do.
        const double angle = segment.angle + static_cast<double>(j) * segment.step;
        out = format_line(out, static_cast<float>(angle), segment.entries[j]);
    }
    return out;
}

} // namespace sine_table_dump::detail
