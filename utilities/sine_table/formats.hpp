// How a table's entries hold their sines: the formats, one table of them
// (formats.cpp), each a row of what it is and what it does, as a dtype is:
// its spelling on the command line and its words, its width, what its
// values are (the bits and binades of a floating-point one, the range and
// usual scale of an integer one), and its codec, which reads entries of it
// from bytes and writes them, in either byte order. What the tools know of
// a format beyond that (its ulp, whether the double sine decides its
// rounding) is worked out here from the row, for every format alike.
//
// A floating-point entry holds the sine rounded to its format. An integer
// entry holds round(scale * sine + offset), saturated to its range, so that
// 32768 * 1 in a 16-bit entry is 32767: the signed ones with no offset (Q15,
// Q31, ...), the unsigned ones in offset binary (128 + 127 sin for an 8-bit
// DAC). Every entry of every format is a double exactly.
#ifndef SINE_TABLE_FORMATS_HPP
#define SINE_TABLE_FORMATS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sine_table {

// Entries to decode: count of them, entry j at first + index_j * pitch
// bytes, where index_j is k[j], or from + j where k is null, each in the
// byte order given.
struct EntryRun {
    const unsigned char* first;
    std::size_t pitch;
    const std::size_t* k;
    std::size_t from;
    std::size_t count;
    bool big_endian;
};

struct Format;

// A format's codec: its entries' values and their bits as it stores them
// (where bits is not null), from bytes; and the bits of a value that it
// holds exactly (a sine rounded to it, or an integer in its range), or none
// where it does not.
using DecodeEntries = void (*)(const EntryRun& run, double* values, std::uint64_t* bits);
using EncodeValue = std::optional<std::uint64_t> (*)(const Format& format, double value);

struct Format {
    // The spelling of --format, the words of the reports, and what --help
    // says of the family it ends (as "scaled by their largest value" of
    // int8, int16 and int32), or "".
    std::string_view spelling;
    std::string_view words;
    std::string_view family;
    // The spelling of the format that stores its entries alike, whatever
    // they are scaled by: int16 for q15, and for int16 itself.
    std::string_view storage;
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
    // The significant digits that the reports print a value with ("%.9g"),
    // or 0 where it is whole.
    int digits;
    DecodeEntries decode;
    EncodeValue encode;
};

// Every format, as --format spells it.
std::span<const Format> all_formats();

// The default one, sintab.bin's.
extern const Format& binary32_format;

// The format spelled so, or none.
const Format* format_named(std::string_view spelling);

// The format that stores its entries as this one does, by its plain
// spelling: int16 for q15.
const Format& storage_of(const Format& format);

// The format spelled for an integer format's storage whose own scale and
// offset these are (q15 for int16 scaled by 32768), else its storage's plain
// spelling, which the options then give them to.
const Format& spelled_for(const Format& format, double scale, double offset);

// Every format, in the order people list them: by family (the floating
// point, then each family of integers), the narrower first.
const std::vector<const Format*>& formats_by_family();

// Every spelling, as a message lists them, in that order: "binary32,
// binary64, ... or uint32".
std::string_view format_spellings();

// Stores the bits of an entry of the format at bytes, in that byte order.
void put_bits(std::uint64_t bits, const Format& format, bool big_endian, unsigned char* bytes);

// The exponent of the least subnormal of a floating-point format:
// 2^(least_exponent - precision + 1), -149 for binary32.
constexpr int least_subnormal_exponent(const Format& format)
{
    return format.least_exponent - format.precision + 1;
}

// The exponent of the format's ulp for 2^binade <= |y| < 2^(binade + 1):
// max(binade, least_exponent) - precision + 1, the subnormals' below the
// least normal number (ulp_exponent(binary32, -130) is -149).
template <typename Binade>
[[gnu::always_inline]] constexpr Binade ulp_exponent(int precision, int least_exponent, Binade binade)
{
    return std::max(binade, static_cast<Binade>(least_exponent)) - static_cast<Binade>(precision - 1);
}
constexpr long ulp_exponent(const Format& format, long binade)
{
    return ulp_exponent(format.precision, format.least_exponent, binade);
}

// Whether the double sine, within 2^-48 of the exact one, decides the
// rounding of nearly every entry of the format: of every integer, and of
// the floating-point formats of at most half its bits. Entries of the
// wider ones (binary64) are decided by the double-double sine.
constexpr bool double_sine_decides(const Format& format)
{
    return format.integer || format.precision <= 24;
}

// The bits of the sine that an exact error in the format's units starts
// from: the format's precision and 40 more, to a power of two (64 for
// binary32 and the integers, 128 for binary64).
constexpr long exact_sine_bits(const Format& format)
{
    long bits = 64;
    while (bits < format.precision + 40) {
        bits *= 2;
    }
    return bits;
}

// How many bits more than the sine's hold the difference of an entry and a
// sine exactly: from the top of the format's largest binade to its least
// subnormal, 277 for binary32, and a few to spare; at least binary32's.
constexpr long exact_difference_bits(const Format& format)
{
    constexpr long binary32_bits = 288;
    const long span = 1 - 2L * format.least_exponent + format.precision + 11;
    return format.integer ? binary32_bits : std::max(binary32_bits, span);
}

} // namespace sine_table

#endif
