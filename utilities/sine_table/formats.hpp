// How a table's entries hold their sines: the formats, one table of them,
// each with its spelling on the command line and its words, and the
// reading and writing of an entry in any of them, in either byte order.
//
// A floating-point entry holds the sine rounded to its format. An integer
// entry holds round(scale * sine + offset), saturated to its range, so that
// 32768 * 1 in a 16-bit entry is 32767: the signed ones with no offset (Q15,
// Q31, ...), the unsigned ones in offset binary (128 + 127 sin for an 8-bit
// DAC). Every entry of every format is a double exactly.
#ifndef SINE_TABLE_FORMATS_HPP
#define SINE_TABLE_FORMATS_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace sine_table {

// How an entry is stored.
enum class Encoding { binary32, binary64, binary16, bfloat16, int8, int16, int32, uint8, uint16, uint32 };

struct Format {
    // The spelling of --format, and the words of the reports.
    std::string_view spelling;
    std::string_view words;
    Encoding encoding;
    std::size_t bytes;
    bool integer;
    // Floating point: the bits of the significand and the exponent of the
    // least normal number, 2^least_exponent.
    int precision;
    int least_exponent;
    // Integers: the range, and the scale and offset unless given.
    double least;
    double most;
    double scale;
    double offset;
};

// Every format, as --format spells it. Q7, Q15 and Q31 are the signed
// integers scaled by 2^7, 2^15 and 2^31, whose 1 saturates; int8, int16 and
// int32 are scaled by their largest value, as most tables are; the unsigned
// integers are offset binary, half their range up and down.
inline constexpr std::array<Format, 13> formats = {{
    {"binary32", "binary32", Encoding::binary32, 4, false, 24, -126, 0, 0, 1, 0},
    {"binary64", "binary64", Encoding::binary64, 8, false, 53, -1022, 0, 0, 1, 0},
    {"binary16", "binary16 (half precision)", Encoding::binary16, 2, false, 11, -14, 0, 0, 1, 0},
    {"bfloat16", "bfloat16 (the high half of a binary32)", Encoding::bfloat16, 2, false, 8, -126, 0, 0, 1, 0},
    {"int8", "8-bit integers", Encoding::int8, 1, true, 0, 0, -128, 127, 127, 0},
    {"int16", "16-bit integers", Encoding::int16, 2, true, 0, 0, -32768, 32767, 32767, 0},
    {"int32", "32-bit integers", Encoding::int32, 4, true, 0, 0, -2147483648.0, 2147483647.0, 2147483647.0, 0},
    {"q7", "8-bit integers", Encoding::int8, 1, true, 0, 0, -128, 127, 128, 0},
    {"q15", "16-bit integers", Encoding::int16, 2, true, 0, 0, -32768, 32767, 32768, 0},
    {"q31", "32-bit integers", Encoding::int32, 4, true, 0, 0, -2147483648.0, 2147483647.0, 2147483648.0, 0},
    {"uint8", "unsigned 8-bit integers", Encoding::uint8, 1, true, 0, 0, 0, 255, 127, 128},
    {"uint16", "unsigned 16-bit integers", Encoding::uint16, 2, true, 0, 0, 0, 65535, 32767, 32768},
    {"uint32", "unsigned 32-bit integers", Encoding::uint32, 4, true, 0, 0, 0, 4294967295.0, 2147483647.0,
     2147483648.0},
}};

inline constexpr const Format& binary32_format = formats[0];

// The format spelled so, or none.
constexpr const Format* format_named(std::string_view spelling)
{
    for (const Format& format : formats) {
        if (format.spelling == spelling) {
            return &format;
        }
    }
    return nullptr;
}

// The first format of the table with that encoding: its plain spelling.
constexpr const Format& format_of(Encoding encoding)
{
    for (const Format& format : formats) {
        if (format.encoding == encoding) {
            return format;
        }
    }
    return formats[0];
}

// The unsigned integer of an entry's size.
template <std::size_t size>
using Word = std::conditional_t<
    size == 1, std::uint8_t,
    std::conditional_t<size == 2, std::uint16_t, std::conditional_t<size == 4, std::uint32_t, std::uint64_t>>>;

template <typename Unsigned>
constexpr Unsigned byte_swapped(Unsigned word)
{
    if constexpr (sizeof word == 1) {
        return word;
    } else if constexpr (sizeof word == 2) {
        return __builtin_bswap16(word);
    } else if constexpr (sizeof word == 4) {
        return __builtin_bswap32(word);
    } else {
        return __builtin_bswap64(word);
    }
}

// binary16 as a double, which holds each one exactly.
inline double from_binary16(std::uint64_t bits)
{
    const int sign = (bits >> 15) != 0 ? -1 : 1;
    const auto exponent = static_cast<int>((bits >> 10) & 0x1F);
    const auto fraction = static_cast<double>(bits & 0x3FF);
    if (exponent == 0x1F) {
        return fraction == 0 ? sign * HUGE_VAL : std::copysign(std::nan(""), sign);
    }
    // Scaled by a power of two, exactly: 2^-24 for a subnormal, else
    // 2^(exponent - 25), made from its bits.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(std::max(exponent, 1) - 25 + 1023) << 52);
    return sign * (exponent == 0 ? fraction : 1024 + fraction) * scale;
}

// The bits of an entry as the value it holds.
template <Encoding encoding>
double value_of_bits(std::uint64_t bits)
{
    if constexpr (encoding == Encoding::binary32) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    } else if constexpr (encoding == Encoding::binary64) {
        return std::bit_cast<double>(bits);
    } else if constexpr (encoding == Encoding::binary16) {
        return from_binary16(bits);
    } else if constexpr (encoding == Encoding::bfloat16) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits << 16));
    } else if constexpr (encoding == Encoding::int8) {
        return std::bit_cast<std::int8_t>(static_cast<std::uint8_t>(bits));
    } else if constexpr (encoding == Encoding::int16) {
        return std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    } else if constexpr (encoding == Encoding::int32) {
        return std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    } else {
        return static_cast<double>(bits);
    }
}

// Calls visit with the encoding as a constant, for code compiled for each.
template <typename Visit>
auto with_encoding(Encoding encoding, Visit visit)
{
    switch (encoding) {
    case Encoding::binary64:
        return visit(std::integral_constant<Encoding, Encoding::binary64>{});
    case Encoding::binary16:
        return visit(std::integral_constant<Encoding, Encoding::binary16>{});
    case Encoding::bfloat16:
        return visit(std::integral_constant<Encoding, Encoding::bfloat16>{});
    case Encoding::int8:
        return visit(std::integral_constant<Encoding, Encoding::int8>{});
    case Encoding::int16:
        return visit(std::integral_constant<Encoding, Encoding::int16>{});
    case Encoding::int32:
        return visit(std::integral_constant<Encoding, Encoding::int32>{});
    case Encoding::uint8:
        return visit(std::integral_constant<Encoding, Encoding::uint8>{});
    case Encoding::uint16:
        return visit(std::integral_constant<Encoding, Encoding::uint16>{});
    case Encoding::uint32:
        return visit(std::integral_constant<Encoding, Encoding::uint32>{});
    case Encoding::binary32:
        break;
    }
    return visit(std::integral_constant<Encoding, Encoding::binary32>{});
}

constexpr std::size_t bytes_of(Encoding encoding)
{
    return format_of(encoding).bytes;
}

// The bits of the entry at bytes, stored in that byte order.
template <Encoding encoding, bool big_endian>
std::uint64_t bits_at(const unsigned char* bytes)
{
    constexpr std::size_t size = bytes_of(encoding);
    Word<size> bits = 0;
    std::memcpy(&bits, bytes, size);
    if constexpr (big_endian != (std::endian::native == std::endian::big)) {
        bits = byte_swapped(bits);
    }
    return bits;
}

// Stores the bits of an entry at bytes, in that byte order.
inline void put_bits(std::uint64_t bits, Encoding encoding, bool big_endian, unsigned char* bytes)
{
    const std::size_t size = bytes_of(encoding);
    for (std::size_t b = 0; b < size; ++b) {
        const std::size_t shift = 8 * (big_endian ? size - 1 - b : b);
        bytes[b] = static_cast<unsigned char>(bits >> shift);
    }
}

// The bits of a value that the format holds exactly (a sine rounded to it,
// or an integer in its range), or none where it does not.
std::optional<std::uint64_t> bits_of_value(Encoding encoding, double value);

} // namespace sine_table

#endif
