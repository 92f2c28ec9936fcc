// Text built a piece at a time, printf-style, for the report and the plot.
#ifndef SINE_TABLE_CHECK_TEXT_HPP
#define SINE_TABLE_CHECK_TEXT_HPP

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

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

} // namespace sine_table_check

#endif
