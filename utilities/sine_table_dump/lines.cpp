#include "sine_table_dump/lines.hpp"

#include "sine_table/sweep.hpp"
#include "sine_table_dump/line.hpp"
#include "sine_table_dump/vector_lines.hpp"

#include <iterator>

namespace sine_table_dump {

namespace {

using sine_table::avx2;
using sine_table::avx512bw;
using sine_table::avx512f;
using sine_table::fma;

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

// In order of preference: the fastest first. A vectorised writer is its
// instruction set's segment writers, behind its gate.
constexpr LineWriter all_line_writers[] = {
#if SINE_TABLE_DUMP_AVX512_LINES
    {"avx512", "8 lines at a time with AVX-512 (F and BW) and FMA", avx2 | fma | avx512f | avx512bw,
     detail::write_lines_with<detail::avx512_writers>, &detail::avx512_writers},
#endif
#if SINE_TABLE_DUMP_AVX2_LINES
    {"avx2", "4 lines at a time with AVX2 and FMA", avx2 | fma, detail::write_lines_with<detail::avx2_writers>,
     &detail::avx2_writers},
#endif
    {"scalar", "one line at a time, on any CPU", 0, write_lines_scalar, nullptr},
};

} // namespace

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
    return sine_table::first_supported(all_line_writers);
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
