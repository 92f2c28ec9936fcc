// The formatters' oracle: what the C library's printf("%f") prints for a
// binary32 value widened to double, as the tool's own "%f" must.
#ifndef SINE_TABLE_TESTS_PRINTF_ORACLE_HPP
#define SINE_TABLE_TESTS_PRINTF_ORACLE_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string printf_fixed(std::uint32_t bits)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(std::bit_cast<float>(bits)));
    return {text, static_cast<std::size_t>(length)};
}

#endif
