// The vectorised line writers' side: the stretch of lines a writer is given,
// split into segments that vector code can take whole (segments.cpp), and
// each instruction set's segment writers, one file each, all made from the
// one kernel of vector_kernel.hpp. Which sets a build has is decided here,
// one gate for each, from the compiler's target alone.
#ifndef SINE_TABLE_DUMP_VECTOR_LINES_HPP
#define SINE_TABLE_DUMP_VECTOR_LINES_HPP

#include <cstddef>

#if defined(__x86_64__)
#define SINE_TABLE_DUMP_AVX2_LINES 1
#define SINE_TABLE_DUMP_AVX512_LINES 1
#else
#define SINE_TABLE_DUMP_AVX2_LINES 0
#define SINE_TABLE_DUMP_AVX512_LINES 0
#endif

namespace sine_table_dump::detail {

// Consecutive lines within one run of the sweep whose angles all print with
// the same number of integer digits and, for 3 of them, the same hundreds
// digit: line j has the angle angle + j * step, exactly, and the entry
// entries[j].
struct Segment {
    double angle;
    double step;
    const float* entries;
    std::size_t count;
    int hundreds;
};

// Writes a segment's lines several at a time where their entries are in the
// vectorised range (see vector_kernel.hpp), the others one at a time with
// format_line. Takes the same room as WriteLines.
using WriteSegment = char* (*)(char* out, const Segment& segment);

// A vectorised line writer's segment writers, for angles with 1, 2 and 3
// integer digits, and the lines it formats at once.
struct SegmentWriters {
    WriteSegment by_digits[3];
    std::size_t lanes;
};

#if SINE_TABLE_DUMP_AVX2_LINES
extern const SegmentWriters avx2_writers; // vector_lines_avx2.cpp
#endif
#if SINE_TABLE_DUMP_AVX512_LINES
extern const SegmentWriters avx512_writers; // vector_lines_avx512.cpp
#endif

// Writes at out the lines of entries[0] to entries[count - 1], the entries of
// angles first to first + count - 1 of the sweep, with the writers, one
// segment at a time; as WriteLines does.
char* write_lines_by_segments(const SegmentWriters& writers, char* out, std::size_t first, const float* entries,
                              std::size_t count);

// A line writer from a set's segment writers.
template <const SegmentWriters& writers>
char* write_lines_with(char* out, std::size_t first, const float* entries, std::size_t count)
{
    return write_lines_by_segments(writers, out, first, entries, count);
}

// Lines first to first + count - 1 of a segment, one at a time.
char* write_lines_one_by_one(char* out, const Segment& segment, std::size_t first, std::size_t count);

} // namespace sine_table_dump::detail

#endif
