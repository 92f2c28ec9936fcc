// Between the line writers and their vectorised halves in vector_lines.cpp,
// whose functions alone use AVX2 and AVX-512 (by target attributes, so that
// nothing shared with the scalar writer is ever compiled for them). It is
// compiled on every target; its body only where the compiler targets x86-64.
#ifndef SINE_TABLE_DUMP_VECTOR_LINES_HPP
#define SINE_TABLE_DUMP_VECTOR_LINES_HPP

#include <cstddef>

// Whether this build has the vectorised line writers: the one test of the
// target that the code makes, whatever the build system calls the processor.
#if defined(__x86_64__)
#define SINE_TABLE_DUMP_VECTOR_LINES 1
#else
#define SINE_TABLE_DUMP_VECTOR_LINES 0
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
// vectorised range (see vector_lines.cpp), the others one at a time with
// write_line. Takes the same room as WriteLines.
using WriteSegment = char* (*)(char* out, const Segment& segment);

// The segment writers of a vectorised line writer for angles with 1, 2 and
// 3 integer digits.
struct SegmentWriters {
    WriteSegment by_digits[3];
};

#if SINE_TABLE_DUMP_VECTOR_LINES
extern const SegmentWriters avx2_writers;
extern const SegmentWriters avx512_writers;
#endif

// One line, by the scalar formatter.
char* write_line(char* out, float angle, float entry);

} // namespace sine_table_dump::detail

#endif
