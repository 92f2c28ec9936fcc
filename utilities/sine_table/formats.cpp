// The formats' table, and their codecs: the reading of an entry's bits from
// its bytes in either byte order, its value from its bits, and back.
#include "sine_table/formats.hpp"

#include "sine_table/cpu.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

namespace sine_table {

namespace {

// The codecs' loops, compiled for each instruction set in a namespace of
// its own.
namespace baseline {
#include "sine_table/codec_kernel.hpp"
} // namespace baseline

#if defined(__x86_64__)
SINE_TABLE_TARGET_REGION("avx2")
namespace avx2 {
#include "sine_table/codec_kernel.hpp"
} // namespace avx2
SINE_TABLE_UNTARGET_REGION
#endif

using baseline::Value;

// The codec's reading of entries of size bytes, by the loops of the
// fastest instruction set the CPU has: AVX2 swaps the bytes of a whole
// vector at once.
template <std::size_t size, Value value>
void decode(const EntryRun& run, double* values, std::uint64_t* bits)
{
#if defined(__x86_64__)
    static const bool has_avx2 = cpu_has(sine_table::avx2);
    if (has_avx2) {
        avx2::decode<size, static_cast<avx2::Value>(value)>(run, values, bits);
        return;
    }
#endif
    baseline::decode<size, value>(run, values, bits);
}

// An integer's bits, two's complement in its width, where it is one in the
// format's range.
std::optional<std::uint64_t> integer_bits(const Format& format, double value)
{
    if (value != std::nearbyint(value) || value < format.least || value > format.most) {
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    return format.bytes == 8 ? bits : bits & ((std::uint64_t{1} << (8 * format.bytes)) - 1);
}

std::optional<std::uint64_t> binary64_bits(const Format& /*format*/, double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> binary32_bits(const Format& /*format*/, double value)
{
    const auto single = static_cast<float>(value);
    if (static_cast<double>(single) != value) {
        return std::nullopt;
    }
    return std::bit_cast<std::uint32_t>(single);
}

std::optional<std::uint64_t> bfloat16_bits(const Format& format, double value)
{
    const auto bits = binary32_bits(format, value);
    if (!bits || (*bits & 0xFFFF) != 0) {
        return std::nullopt;
    }
    return *bits >> 16;
}

std::optional<std::uint64_t> binary16_bits(const Format& /*format*/, double value)
{
    const std::uint64_t sign = std::signbit(value) ? 0x8000 : 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return sign;
    }
    // Subnormal below 2^-14, in steps of 2^-24; else 11 bits of significand.
    int exponent = std::ilogb(magnitude);
    if (exponent > 15) {
        return std::nullopt;
    }
    exponent = std::max(exponent, -14);
    const double steps = std::ldexp(magnitude, 10 - exponent);
    if (steps != std::nearbyint(steps) || steps >= 2048) {
        return std::nullopt;
    }
    const auto significand = static_cast<std::uint64_t>(steps);
    if (significand < 1024) {
        return sign | significand;
    }
    return sign | static_cast<std::uint64_t>(exponent + 15) << 10 | (significand - 1024);
}

// A floating-point format of its significand's bits and its least normal
// number's exponent, its values printed with digits significant digits.
constexpr Format floating(std::string_view spelling, std::string_view words, std::size_t bytes, int precision,
                          int least_exponent, int digits, DecodeEntries decode, EncodeValue encode)
{
    return {spelling, words, "", spelling, bytes, false, precision, least_exponent, 0, 0, 1, 0, digits, decode, encode};
}

// An integer format of bytes, signed or unsigned, that stores its entries
// as the format spelled storage does, scaled by scale and offset by
// offset unless given others.
template <std::size_t bytes, bool is_signed>
constexpr Format integer(std::string_view spelling, std::string_view words, std::string_view family,
                         std::string_view storage, double scale, double offset)
{
    const auto half = static_cast<double>(std::uint64_t{1} << (8 * bytes - 1));
    const DecodeEntries decoder =
        is_signed ? decode<bytes, Value::signed_integer> : decode<bytes, Value::unsigned_integer>;
    const double least = is_signed ? -half : 0.0;
    const double most = is_signed ? half - 1 : 2 * half - 1;
    return {spelling, words, family, storage, bytes, true, 0, 0, least, most, scale, offset, 0, decoder, integer_bits};
}

constexpr const char* largest_value = "scaled by their largest value";
constexpr const char* powers_of_two = "scaled by 2^7, 2^15, 2^31";
constexpr const char* offset_binary = "offset binary: 128~+~127~sin, 32768~+~32767~sin, ...";

// Every format, as --format spells it. Q7, Q15 and Q31 are the signed
// integers scaled by 2^7, 2^15 and 2^31, whose 1 saturates; int8, int16,
// int24 and int32 are scaled by their largest value, as most tables are;
// the unsigned integers are offset binary, half their range up and down.
// The 3-byte words are those of 24-bit audio converters. Recognition tries
// the storages in this order.
constexpr std::array<Format, 15> formats = {{
    floating("binary32", "binary32", 4, 24, -126, 9, decode<4, Value::binary32>, binary32_bits),
    floating("binary64", "binary64", 8, 53, -1022, 17, decode<8, Value::binary64>, binary64_bits),
    floating("binary16", "binary16 (half precision)", 2, 11, -14, 9, decode<2, Value::binary16>, binary16_bits),
    floating("bfloat16", "bfloat16 (the high half of a binary32)", 2, 8, -126, 9, decode<2, Value::bfloat16>,
             bfloat16_bits),
    integer<1, true>("int8", "8-bit integers", largest_value, "int8", 127, 0),
    integer<2, true>("int16", "16-bit integers", largest_value, "int16", 32767, 0),
    integer<4, true>("int32", "32-bit integers", largest_value, "int32", 2147483647.0, 0),
    integer<1, true>("q7", "8-bit integers", powers_of_two, "int8", 128, 0),
    integer<2, true>("q15", "16-bit integers", powers_of_two, "int16", 32768, 0),
    integer<4, true>("q31", "32-bit integers", powers_of_two, "int32", 2147483648.0, 0),
    integer<1, false>("uint8", "unsigned 8-bit integers", offset_binary, "uint8", 127, 128),
    integer<2, false>("uint16", "unsigned 16-bit integers", offset_binary, "uint16", 32767, 32768),
    integer<4, false>("uint32", "unsigned 32-bit integers", offset_binary, "uint32", 2147483647.0, 2147483648.0),
    integer<3, true>("int24", "24-bit integers", largest_value, "int24", 8388607, 0),
    integer<3, false>("uint24", "unsigned 24-bit integers", offset_binary, "uint24", 8388607, 8388608),
}};

} // namespace

const Format& binary32_format = formats[0];

std::span<const Format> all_formats()
{
    return formats;
}

const Format* format_named(std::string_view spelling)
{
    for (const Format& format : formats) {
        if (format.spelling == spelling) {
            return &format;
        }
    }
    return nullptr;
}

const Format& storage_of(const Format& format)
{
    const Format* storage = format_named(format.storage);
    return storage != nullptr ? *storage : format;
}

const Format& spelled_for(const Format& format, double scale, double offset)
{
    for (const Format& named : formats) {
        if (named.storage == format.storage && named.scale == scale && named.offset == offset) {
            return named;
        }
    }
    return storage_of(format);
}

const std::vector<const Format*>& formats_by_family()
{
    static const std::vector<const Format*> ordered = [] {
        std::vector<const Format*> all(formats.size());
        std::transform(formats.begin(), formats.end(), all.begin(), [](const Format& format) { return &format; });
        // Each family where its first member is in the table; the integers
        // of a family by their width.
        auto family_of = [&](const Format* format) {
            return std::find_if(all.begin(), all.end(), [&](const Format* f) { return f->family == format->family; }) -
                   all.begin();
        };
        std::stable_sort(all.begin(), all.end(), [&](const Format* a, const Format* b) {
            const auto family_a = family_of(a);
            const auto family_b = family_of(b);
            return family_a != family_b ? family_a < family_b : a->integer && a->bytes < b->bytes;
        });
        return all;
    }();
    return ordered;
}

std::string_view format_spellings()
{
    static const std::string spellings = [] {
        const std::vector<const Format*>& ordered = formats_by_family();
        std::string list;
        for (std::size_t f = 0; f < ordered.size(); ++f) {
            list += f == 0 ? "" : f + 1 == ordered.size() ? " or " : ", ";
            list += ordered[f]->spelling;
        }
        return list;
    }();
    return spellings;
}

void put_bits(std::uint64_t bits, const Format& format, bool big_endian, unsigned char* bytes)
{
    const std::size_t size = format.bytes;
    for (std::size_t b = 0; b < size; ++b) {
        const std::size_t shift = 8 * (big_endian ? size - 1 - b : b);
        bytes[b] = static_cast<unsigned char>(bits >> shift);
    }
}

} // namespace sine_table
