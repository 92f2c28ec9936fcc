// One line of the dump, "sin(<angle>) = <entry>\n", by the scalar formatter:
// the line that the scalar line writer writes for every angle, and that a
// vectorised one writes for each entry it does not format itself. Its words
// are here once, for the vector code's layout too.
#ifndef SINE_TABLE_DUMP_LINE_HPP
#define SINE_TABLE_DUMP_LINE_HPP

#include "sine_table/fixed_format.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace sine_table_dump {

// The text before the angle, and between the angle and the entry.
inline constexpr std::string_view line_start = "sin(";
inline constexpr std::string_view line_middle = ") = ";

inline constexpr std::size_t max_line_length =
    line_start.size() + sine_table::max_fixed_length + line_middle.size() + sine_table::max_fixed_length + 1;

// The bytes that a line writer may write beyond its last line's end.
inline constexpr std::size_t slack = 64;

inline char* put(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

inline char* format_line(char* out, float angle, float entry)
{
    out = put(out, line_start);
    out = sine_table::format_fixed(out, angle);
    out = put(out, line_middle);
    out = sine_table::format_fixed(out, entry);
    *out++ = '\n';
    return out;
}

} // namespace sine_table_dump

#endif
