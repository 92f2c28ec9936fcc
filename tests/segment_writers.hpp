// For the tests alone: a vectorised line writer's own segment writers, which
// the exhaustive check drives directly (to put every pattern in every lane)
// and the dump never needs. nullptr for the scalar writer.
#ifndef SINE_TABLE_DUMP_TESTS_SEGMENT_WRITERS_HPP
#define SINE_TABLE_DUMP_TESTS_SEGMENT_WRITERS_HPP

#include "sine_table_dump/lines.hpp"
#include "sine_table_dump/vector_lines.hpp"

inline const sine_table_dump::detail::SegmentWriters* segment_writers_of(const sine_table_dump::LineWriter& writer)
{
#if SINE_TABLE_DUMP_AVX512_LINES
    if (writer.name == "avx512") {
        return &sine_table_dump::detail::avx512_writers;
    }
#endif
#if SINE_TABLE_DUMP_AVX2_LINES
    if (writer.name == "avx2") {
        return &sine_table_dump::detail::avx2_writers;
    }
#endif
    (void)writer;
    return nullptr;
}

#endif
