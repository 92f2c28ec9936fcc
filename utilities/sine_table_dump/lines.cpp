#include "sine_table_dump/lines.hpp"

#include "sine_table/sweep.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace sine_table_dump {

namespace {

using sine_table::avx2;
using sine_table::avx512bw;
using sine_table::avx512f;
using sine_table::fma;

template <std::size_t N>
char* put(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

inline char* format_line(char* out, float angle, float entry)
{
    out = put(out, "sin(");
    out = sine_table::format_fixed(out, angle);
    out = put(out, ") = ");
    out = sine_table::format_fixed(out, entry);
    *out++ = '\n';
    return out;
}

// The angle's advance from the start of the stretch: the sweep's own
// arithmetic, one angle after the other.
char* write_lines_scalar(char* out, std::size_t first, const float* entries, std::size_t count)
{
    float i = sine_table::angle(first);
    for (std::size_t k = 0; k < count; ++k) {
        out = format_line(out, i, entries[k]);
        i = sine_table::advance(i);
    }
    return out;
}

#if SINE_TABLE_DUMP_VECTOR_LINES
// The first angle whose millionths, as "%f" rounds them, reach limit, by
// bisection: the angles rise.
constexpr std::size_t first_angle_reaching(std::uint64_t limit)
{
    std::size_t low = 0;
    std::size_t high = sine_table::sweep_length;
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
inline constexpr std::array<std::size_t, 4> text_changes = {
    first_angle_reaching(10'000'000), first_angle_reaching(100'000'000), first_angle_reaching(200'000'000),
    first_angle_reaching(300'000'000)};

// Splits the stretch into segments, within one run and between two changes
// of the angles' text each, for a vectorised line writer's segment writers.
char* write_lines_by_segments(const detail::SegmentWriters& writers, char* out, std::size_t first, const float* entries,
                              std::size_t count)
{
    const std::size_t end = first + count;
    for (std::size_t k = first; k < end;) {
        const sine_table::Run& run = sine_table::run_of(k);
        const auto changes = static_cast<std::size_t>(std::upper_bound(text_changes.begin(), text_changes.end(), k) -
                                                      text_changes.begin());
        std::size_t stop = std::min(end, run.first + run.length);
        if (changes < text_changes.size()) {
            stop = std::min(stop, text_changes[changes]);
        }
        const int digits = changes == 0 ? 1 : changes == 1 ? 2 : 3;
        const int hundreds = changes < 2 ? 0 : static_cast<int>(changes) - 1;
        const detail::Segment segment{sine_table::angle_of(run, k), run.step, entries + (k - first), stop - k,
                                      hundreds};
        out = writers.by_digits[digits - 1](out, segment);
        k = stop;
    }
    return out;
}

template <const detail::SegmentWriters& writers>
char* write_lines_vectorised(char* out, std::size_t first, const float* entries, std::size_t count)
{
    return write_lines_by_segments(writers, out, first, entries, count);
}
#endif

// In order of preference: the fastest first.
constexpr LineWriter all_line_writers[] = {
#if SINE_TABLE_DUMP_VECTOR_LINES
    {"avx512", "8 lines at a time with AVX-512 (F and BW) and FMA", avx2 | fma | avx512f | avx512bw,
     write_lines_vectorised<detail::avx512_writers>, &detail::avx512_writers, 8},
    {"avx2", "4 lines at a time with AVX2 and FMA", avx2 | fma, write_lines_vectorised<detail::avx2_writers>,
     &detail::avx2_writers, 4},
#endif
    {"scalar", "one line at a time, on any CPU", 0, write_lines_scalar, nullptr, 1},
};

} // namespace

char* detail::write_line(char* out, float angle, float entry)
{
    return format_line(out, angle, entry);
}

std::span<const LineWriter> line_writers()
{
    return all_line_writers;
}

bool supported(const LineWriter& writer)
{
    return sine_table::cpu_has(writer.needs);
}

const LineWriter& fastest_line_writer()
{
    for (const LineWriter& writer : all_line_writers) {
        if (supported(writer)) {
            return writer;
        }
    }
    return std::end(all_line_writers)[-1];
}

const LineWriter* line_writer_named(std::string_view name)
{
    for (const LineWriter& writer : all_line_writers) {
        if (writer.name == name) {
            return &writer;
        }
    }
    return nullptr;
}

} // namespace sine_table_dump
