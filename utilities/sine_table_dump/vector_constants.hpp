// What every vectorised line writer shares: the constants of the arithmetic
// in vector_kernel.hpp, each with the range in which it is exact checked at
// compile time beside it, and the tables that lay the lines out. Data and
// plain functions only, compiled for no instruction set in particular.
#ifndef SINE_TABLE_DUMP_VECTOR_CONSTANTS_HPP
#define SINE_TABLE_DUMP_VECTOR_CONSTANTS_HPP

#include "sine_table/fixed_format.hpp"
#include "sine_table_dump/line.hpp"
#include "sine_table_dump/vector_lines.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sine_table_dump::detail {

constexpr double two_to_the_52 = 4503599627370496.0;
static_assert(two_to_the_52 == static_cast<double>(std::uint64_t{1} << 52));
// The sum of 2^52 and the millionths of every entry in range is below this.
constexpr double in_range = two_to_the_52 + 1e7;
// |x| * 10^6 is exact for a float x: 24 bits of mantissa times 15625 * 2^6,
// 15625 < 2^14, fit a double's 53.
static_assert(15625 * 64 == 1000000 && 15625 < (1 << 14) && 24 + 14 <= 53);

// Whether (n * multiplier) >> shift is n / divisor for every n < limit: with
// multiplier = ceil(2^shift / divisor) and e = multiplier * divisor -
// 2^shift, n * multiplier / 2^shift = n / divisor + n * e / (divisor *
// 2^shift), which stays below the next multiple of 1 / divisor while n * e <
// 2^shift (Granlund and Montgomery).
constexpr bool divides_exactly(std::uint64_t multiplier, int shift, std::uint64_t divisor, std::uint64_t limit)
{
    const std::uint64_t power = std::uint64_t{1} << shift;
    const bool is_ceiling = multiplier * divisor >= power && multiplier * divisor - power < divisor;
    return is_ceiling && (limit - 1) * (multiplier * divisor - power) < power;
}

// n / 10^4 for the millionths n < 10^8 below a segment's hundreds, in 64-bit
// lanes whose multiplications take 32 bits.
constexpr std::uint64_t by_10000 = 109951163;
constexpr int by_10000_shift = 40;
static_assert(divides_exactly(by_10000, by_10000_shift, 10000, 100000000));
static_assert(100000000 < (std::uint64_t{1} << 32), "n fits the 32 bits that are multiplied");
// n * 2^16 - (n / 10^4) * this is (n % 10^4) * 2^16 + n / 10^4: the two
// halves of 4 digits, each in 16 bits.
constexpr std::uint64_t rest_and_quotient_multiplier = 10000 * 65536 - 1;
static_assert(rest_and_quotient_multiplier == 655359999);
// x / 100 for x < 10^4 and y / 10 for y < 100, in 16-bit lanes: the high
// half of the product (>> 16), shifted by 3 more for the hundreds.
constexpr std::uint16_t by_100 = 5243;
constexpr int by_100_shift = 19;
static_assert(divides_exactly(by_100, by_100_shift, 100, 10000));
constexpr std::uint16_t by_10 = 6554;
constexpr int by_10_shift = 16;
static_assert(divides_exactly(by_10, by_10_shift, 10, 100));

// A constant in every lane of a 512-bit register, in memory, where the
// vector instructions read it (the 256-bit code its first half): built in a
// register each time, the constants would crowd out the working values.
template <typename Lane>
struct alignas(64) Splat {
    std::array<Lane, 64 / sizeof(Lane)> lanes;
};

template <typename Lane>
constexpr Splat<Lane> splat(Lane value)
{
    Splat<Lane> result{};
    result.lanes.fill(value);
    return result;
}

constexpr auto by_10000_splat = splat<std::uint64_t>(by_10000);
constexpr auto rest_and_quotient = splat<std::uint64_t>(rest_and_quotient_multiplier);
constexpr auto by_100_splat = splat<std::uint16_t>(by_100);
constexpr auto by_10_splat = splat<std::uint16_t>(by_10);
constexpr auto zero_digits = splat<std::uint16_t>(0x3030);
constexpr auto million = splat<double>(1e6);
constexpr auto two_to_the_52s = splat<double>(two_to_the_52);
constexpr auto in_ranges = splat<double>(in_range);
constexpr auto magnitude_bits = splat<std::uint32_t>(0x7FFFFFFF);

// Eight bytes as the little-endian word that holds them.
constexpr std::uint64_t word_of(std::array<char, 8> bytes)
{
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    }
    return word;
}

// The 16 bytes of each 128-bit lane of a line before the shuffle. For the
// angle: 0-7 the digits of its millionths below its hundreds (tens, units
// and six decimals), 8 its hundreds digit (or a filler for an angle below
// 100), then line_start, the point, and the first two bytes of line_middle;
// for the entry: 0-7 the digits of its millionths, then the point, the line's
// end, the minus sign and the rest of line_middle.
static_assert(line_start.size() == 4 && line_middle.size() == 4);
constexpr std::uint64_t angle_constants =
    word_of({0, line_start[0], line_start[1], line_start[2], line_start[3], '.', line_middle[0], line_middle[1]});
constexpr std::uint64_t entry_constants = word_of({'.', '\n', '-', line_middle[2], line_middle[3], 0, 0, 0});
// The filler of the hundreds' byte, which the layouts of angles below 100
// take for line_middle[2].
constexpr char no_hundreds = line_middle[2];

// A line's length but for its angle's integer digits and its entry's sign:
// line_start, the angle's point and six decimals, line_middle, the entry's
// one digit, point and six decimals, and the line's end.
constexpr std::size_t line_length_less_digits_and_sign = line_start.size() + 7 + line_middle.size() + 8 + 1;
static_assert(line_length_less_digits_and_sign == 24);

using Control = std::array<std::int8_t, 16>;

// The first 16 bytes of a line, line_start, angle, line_middle, as much as
// fits, by the angle's integer digits.
constexpr std::array<Control, 3> angle_controls = {{
    {9, 10, 11, 12, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15, 8, 15}, // sin(u.dddddd) =
    {9, 10, 11, 12, 0, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15, 8},  // sin(tu.dddddd) =
    {9, 10, 11, 12, 8, 0, 1, 13, 2, 3, 4, 5, 6, 7, 14, 15},  // sin(htu.dddddd)
}};

// The rest of the line, by the angle's integer digits, for a positive and a
// negative sign; -1 bytes are 0 and lie beyond the line.
constexpr std::array<std::array<Control, 2>, 3> entry_controls = {{
    {{{1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1, -1},   // d.dddddd\n
      {10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1}}}, // -d.dddddd\n
    {{{12, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1, -1},   // " d.dddddd\n"
      {12, 10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1}}}, // " -d.dddddd\n"
    {{{11, 12, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1, -1},   // "= d.dddddd\n"
      {11, 12, 10, 1, 8, 2, 3, 4, 5, 6, 7, 9, -1, -1, -1, -1}}}, // "= -d.dddddd\n"
}};

// A whole line's shuffle: its first 16 bytes from the angle's lane, the rest
// from the entry's.
struct alignas(32) LineControl {
    std::array<std::int8_t, 32> bytes;
};

constexpr auto make_line_controls()
{
    std::array<std::array<LineControl, 2>, 3> controls{};
    for (std::size_t digits = 0; digits < 3; ++digits) {
        for (std::size_t negative = 0; negative < 2; ++negative) {
            for (std::size_t k = 0; k < 16; ++k) {
                controls[digits][negative].bytes[k] = angle_controls[digits][k];
                controls[digits][negative].bytes[16 + k] = entry_controls[digits][negative][k];
            }
        }
    }
    return controls;
}

// By the angle's integer digits, for a positive and a negative entry.
constexpr auto line_controls = make_line_controls();

// Where each of the lines of a batch starts, from the signs of its entries
// (bit j for line j): line j is line_length_less_digits_and_sign + angle
// digits bytes, one more if its entry is negative.
template <int angle_digits>
constexpr auto make_line_starts()
{
    std::array<std::array<std::uint8_t, 8>, 256> starts{};
    for (unsigned signs = 0; signs < 256; ++signs) {
        unsigned at = 0;
        for (unsigned j = 0; j < 8; ++j) {
            starts[signs][j] = static_cast<std::uint8_t>(at);
            at += line_length_less_digits_and_sign + angle_digits + ((signs >> j) & 1);
        }
    }
    return starts;
}

template <int angle_digits>
constexpr auto line_starts = make_line_starts<angle_digits>();

// Where each line's control is, in bytes from the positive one, by the
// signs of a batch of 4: a table look-up, where working it out from the sign
// bits took four instructions a line.
constexpr auto make_control_offsets()
{
    std::array<std::array<std::uint8_t, 4>, 16> offsets{};
    for (unsigned signs = 0; signs < 16; ++signs) {
        for (unsigned j = 0; j < 4; ++j) {
            offsets[signs][j] = static_cast<std::uint8_t>(((signs >> j) & 1) * sizeof(LineControl));
        }
    }
    return offsets;
}

constexpr auto control_offsets = make_control_offsets();

// The 256-bit halves of the registers of lines 0 and 2, 4 and 6, 1 and 3,
// and 5 and 7 that take the negative layout, as masks of 64-bit lanes, a
// byte for each register, from the signs of the entries (for 8 lines in
// 512-bit registers).
constexpr auto make_negative_halves()
{
    std::array<std::uint32_t, 256> masks{};
    constexpr unsigned lines[4][2] = {{0, 2}, {4, 6}, {1, 3}, {5, 7}};
    for (unsigned signs = 0; signs < 256; ++signs) {
        for (unsigned r = 0; r < 4; ++r) {
            const unsigned mask = (((signs >> lines[r][0]) & 1) * 0x0F) | (((signs >> lines[r][1]) & 1) * 0xF0);
            masks[signs] |= mask << (8 * r);
        }
    }
    return masks;
}

constexpr auto negative_halves = make_negative_halves();

template <int angle_digits>
char* end_of_lines(char* out, std::size_t lines, unsigned signs)
{
    return out + lines * (line_length_less_digits_and_sign + angle_digits) +
           static_cast<std::size_t>(std::popcount(signs));
}

// What the lines of a segment share: the angle's constant characters, its
// hundreds in millionths, and the first angle and the step in millionths.
struct SegmentConstants {
    std::uint64_t angle_rest;
    std::uint64_t hundreds_millionths;
    double first_millionths;
    double step_millionths;
};

inline SegmentConstants segment_constants(const Segment& segment, int angle_digits)
{
    const auto hundreds = static_cast<std::uint64_t>(segment.hundreds);
    const std::uint64_t first = angle_digits == 3 ? '0' + hundreds : static_cast<std::uint64_t>(no_hundreds);
    return {angle_constants | first, hundreds * 100000000, segment.angle * 1e6, segment.step * 1e6};
}

} // namespace sine_table_dump::detail

#endif
