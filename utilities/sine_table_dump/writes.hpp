// How the dump hands its lines to stdout (Output, in output.hpp):
// lines_per_call lines from each call of the line writer, into a buffer of
// buffer_size bytes, written in writes of exactly write_size bytes. The
// benchmark's programs take the same sizes.
#ifndef SINE_TABLE_DUMP_WRITES_HPP
#define SINE_TABLE_DUMP_WRITES_HPP

#include "sine_table_dump/line.hpp"

#include <cstddef>

namespace sine_table_dump {

inline constexpr std::size_t lines_per_call = 512;
inline constexpr std::size_t write_size = std::size_t{256} * 1024;
static_assert(lines_per_call * max_line_length <= write_size,
              "what a call makes beyond a write fits before the write's end");

// A write, and room for a call's longest lines beyond it.
inline constexpr std::size_t buffer_size = write_size + lines_per_call * max_line_length + slack;

} // namespace sine_table_dump

#endif
