// Text for people: built a piece at a time, printf-style, for the report and
// the plot; and any bytes, a file's name among them, shown so that each can
// be told and none upsets a terminal or a document.
#ifndef SINE_TABLE_CHECK_TEXT_HPP
#define SINE_TABLE_CHECK_TEXT_HPP

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace sine_table_check {

// Appends printf-style text to out, however long.
[[gnu::format(printf, 2, 3)]] inline void append(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_copy has set it.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        const std::size_t end = out.size();
        out.resize(end + static_cast<std::size_t>(length) + 1);
        (void)std::vsnprintf(&out[end], static_cast<std::size_t>(length) + 1, format, arguments);
        out.resize(end + static_cast<std::size_t>(length));
    }
    va_end(arguments);
}

// Any bytes as printable UTF-8: each byte that is not UTF-8, or is part of a
// control character (C0, DEL, C1) or of U+FFFE or U+FFFF, as \xNN, and a
// backslash doubled, so that every byte can still be told.
std::string escaped(std::string_view text);

// The same, shortened in the middle to at most width characters, with an
// ellipsis where characters were left out; an escape is never cut.
std::string escaped(std::string_view text, std::size_t width);

} // namespace sine_table_check

#endif
