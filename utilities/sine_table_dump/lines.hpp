// The dump's lines, "sin(<angle>) = <entry>\n", for a stretch of consecutive
// entries of a table: written by the scalar formatter on every CPU, and by a
// vectorised one, several lines at a time, on x86-64 CPUs with AVX2 or
// AVX-512. Which is chosen at run time from the CPU alone; the text is the
// same byte for byte.
#ifndef SINE_TABLE_DUMP_LINES_HPP
#define SINE_TABLE_DUMP_LINES_HPP

#include "fixed_format.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace sine_table_dump {

// Writes at out the lines of entries[0] to entries[count - 1], the entries of
// angles first to first + count - 1 of the sweep, and returns the end of the
// text. Needs count * max_line_length + slack bytes at out, all of which it
// may overwrite.
using WriteLines = char* (*)(char* out, std::size_t first, const float* entries, std::size_t count);

inline constexpr std::size_t max_line_length = 4 + fixed_format::max_length + 4 + fixed_format::max_length + 1;
inline constexpr std::size_t slack = 64;

enum class Path { scalar, avx2, avx512 };

inline constexpr Path paths[] = {Path::scalar, Path::avx2, Path::avx512};

std::string_view name(Path path);
std::optional<Path> path_named(std::string_view name);

// Whether this build has the path and this CPU can run it.
bool supported(Path path);

// The fastest path this CPU supports.
Path fastest_path();

WriteLines line_writer(Path path);

} // namespace sine_table_dump

#endif
