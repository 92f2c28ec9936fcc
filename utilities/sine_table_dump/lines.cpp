#include "lines.hpp"

#include "sweep.hpp"
#include "vector_lines.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace sine_table_dump {

namespace {

template <std::size_t N>
char* put(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

inline char* format_line(char* out, float angle, float entry)
{
    out = put(out, "sin(");
    out = fixed_format::format_fixed(out, angle);
    out = put(out, ") = ");
    out = fixed_format::format_fixed(out, entry);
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

#if defined(__x86_64__)
// The first angle whose millionths, as "%f" rounds them, reach limit, by
// bisection: the angles rise.
constexpr std::size_t first_angle_reaching(std::uint64_t limit)
{
    std::size_t low = 0;
    std::size_t high = sine_table::sweep_length;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (fixed_format::millionths(sine_table::angle(middle)) < limit) {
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
// of the angles' text each, for the path's segment writers.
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

char* write_lines_avx2(char* out, std::size_t first, const float* entries, std::size_t count)
{
    return write_lines_by_segments(detail::avx2_writers, out, first, entries, count);
}

char* write_lines_avx512(char* out, std::size_t first, const float* entries, std::size_t count)
{
    return write_lines_by_segments(detail::avx512_writers, out, first, entries, count);
}
#endif

} // namespace

char* detail::write_line(char* out, float angle, float entry)
{
    return format_line(out, angle, entry);
}

std::string_view name(Path path)
{
    switch (path) {
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    case Path::scalar:
        break;
    }
    return "scalar";
}

std::optional<Path> path_named(std::string_view text)
{
    for (const Path path : paths) {
        if (name(path) == text) {
            return path;
        }
    }
    return std::nullopt;
}

bool supported(Path path)
{
    switch (path) {
    case Path::scalar:
        return true;
#if defined(__x86_64__)
    case Path::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case Path::avx512:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw");
#else
    case Path::avx2:
    case Path::avx512:
        break;
#endif
    }
    return false;
}

Path fastest_path()
{
    for (const Path path : {Path::avx512, Path::avx2}) {
        if (supported(path)) {
            return path;
        }
    }
    return Path::scalar;
}

WriteLines line_writer(Path path)
{
    switch (path) {
#if defined(__x86_64__)
    case Path::avx2:
        return write_lines_avx2;
    case Path::avx512:
        return write_lines_avx512;
#else
    case Path::avx2:
    case Path::avx512:
        break;
#endif
    case Path::scalar:
        break;
    }
    return write_lines_scalar;
}

} // namespace sine_table_dump
