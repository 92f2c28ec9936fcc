// Text for people: built a piece at a time, printf-style, for reports,
// notes and plots; and any bytes, a file's name among them, shown so that
// each can be told and none upsets a terminal or a document (escape.hpp).
#ifndef SINE_TABLE_TEXT_HPP
#define SINE_TABLE_TEXT_HPP

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace sine_table {

// Appends printf-style text to out, however long: formatted once where it
// fits a line's worth of room, twice (measured, then written) where not.
[[gnu::format(printf, 2, 3)]] inline void append(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    char line[512];
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_copy has set it.
    const int length = std::vsnprintf(line, sizeof line, format, measuring);
    va_end(measuring);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
        out.append(line, static_cast<std::size_t>(length));
    } else if (length > 0) {
        const std::size_t end = out.size();
        out.resize(end + static_cast<std::size_t>(length) + 1);
        (void)std::vsnprintf(&out[end], static_cast<std::size_t>(length) + 1, format, arguments);
        out.resize(end + static_cast<std::size_t>(length));
    }
    va_end(arguments);
}

// Writes value as printf's "%.*f" prints it, with decimals decimals, into
// [first, last), and returns the end of the text (last where there is no
// room): the same digits, from std::to_chars, which takes a tenth of the
// time, or for two or three decimals of a moderate value (the plot's
// coordinates and errors) from integers. There |value| * 1000 < 2^30 is
// rounded, once, by at most 2^-23: unless the exact product lies within
// 10^-6 of a half, its nearest integer is that of the rounded one, and the
// digits printf gives.
inline char* put_fixed(char* first, char* last, double value, int decimals)
{
    const unsigned long scale = decimals == 2 ? 100 : 1000;
    const double scaled = value * static_cast<double>(scale);
    const double nearest = std::nearbyint(scaled);
    constexpr std::ptrdiff_t room = 1 + 7 + 1 + 3;
    if ((decimals == 2 || decimals == 3) && std::fabs(value) < 0x1p20 &&
        std::fabs(std::fabs(scaled - nearest) - 0.5) > 1e-6 && last - first >= room) {
        const auto magnitude = static_cast<unsigned long>(std::fabs(nearest));
        if (std::signbit(value)) {
            *first++ = '-';
        }
        first = std::to_chars(first, last, magnitude / scale).ptr;
        *first++ = '.';
        unsigned long rest = magnitude % scale;
        for (int digit = decimals - 1; digit >= 0; --digit) {
            first[digit] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        return first + decimals;
    }
    return std::to_chars(first, last, value, std::chars_format::fixed, std::min(decimals, 40)).ptr;
}

// The longest that put_fixed writes: a sign, 309 integer digits, a point and
// 40 decimals.
inline constexpr std::size_t longest_fixed = 1 + 309 + 1 + 40;

// Appends it to out.
inline void append_fixed(std::string& out, double value, int decimals)
{
    char text[longest_fixed];
    out.append(text, put_fixed(text, text + sizeof text, value, decimals));
}

// Any bytes as escape.hpp shows them: printable UTF-8, each byte that is
// not UTF-8 or part of a control character as \xNN, a backslash doubled.
std::string escaped(std::string_view text);

// The same, shortened in the middle to at most width characters, with an
// ellipsis where characters were left out; an escape is never cut.
std::string escaped(std::string_view text, std::size_t width);

} // namespace sine_table

#endif
