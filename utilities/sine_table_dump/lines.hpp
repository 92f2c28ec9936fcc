// The dump's lines, "sin(<angle>) = <entry>\n", for a stretch of consecutive
// entries of a table, and the line writers that make them: the scalar one on
// every CPU, and vectorised ones, several lines at a time, on x86-64 CPUs
// with AVX2 or AVX-512. line_writers() is the one list of them, with the CPU
// features each needs; the run takes the first that the CPU has, chosen from
// the CPU alone. The text is the same byte for byte whichever writes it.
#ifndef SINE_TABLE_DUMP_LINES_HPP
#define SINE_TABLE_DUMP_LINES_HPP

#include "sine_table/cpu.hpp"
#include "sine_table_dump/line.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace sine_table_dump {

// Writes at out the lines of entries[0] to entries[count - 1], the entries of
// angles first to first + count - 1 of the sweep, and returns the end of the
// text. Needs count * max_line_length + slack bytes at out, all of which it
// may overwrite.
using WriteLines = char* (*)(char* out, std::size_t first, const float* entries, std::size_t count);

namespace detail {
struct SegmentWriters;
} // namespace detail

struct LineWriter {
    std::string_view name;
    std::string_view description;
    // The sine_table::CpuFeature bits it needs.
    unsigned needs;
    WriteLines write;
    // A vectorised writer's own segment writers (vector_lines.hpp), which
    // the exhaustive check drives directly, to put every pattern in every
    // lane; nullptr for the scalar writer.
    const detail::SegmentWriters* segments;
};

// Every line writer of this build, fastest first. The last is the scalar
// one, which needs nothing.
std::span<const LineWriter> line_writers();

// Whether this CPU has every feature the writer needs.
bool supported(const LineWriter& writer);

// The first line writer that this CPU supports.
const LineWriter& fastest_line_writer();

// The line writer of this build with that name, or nullptr.
const LineWriter* line_writer_named(std::string_view name);

} // namespace sine_table_dump

#endif
