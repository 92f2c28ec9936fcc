// The dump's lines several at a time: 4 with AVX2, 8 with AVX-512, for
// entries whose text has one integer digit, every finite x with |x| < 10 but
// for the few that round up to 10.000000 (a batch with anything else goes to
// the scalar formatter whole). The text is that of printf's "%f", as in
// fixed_format.hpp, and so is the arithmetic, in vector lanes:
//
// 1. Millionths. |x| as a double times 10^6 is exact (24 bits of mantissa
//    times 15625 * 2^6), so a fused multiply-add of it and 2^52 rounds it
//    once, to an integer, to nearest with ties to even as printf rounds,
//    left in the low 52 bits. The sum is below 2^52 + 10^7 exactly when the
//    text has one integer digit; NaNs and infinities fail that comparison
//    too. The angle of line j of a segment is angle + j * step, a float, so
//    its millionths are exactly j * (step * 10^6) + angle * 10^6, which one
//    fused multiply-add gives with no rounding at all; adding 2^52 then
//    rounds them as for the entry. A segment's angles share their hundreds
//    digit, whose 10^8 millionths are taken off, leaving less than 10^8.
// 2. Digits. Each n < 10^8 is in the low 32 bits of its 64-bit lane, where
//    the multiplications of 32-bit lanes take it, with zeros above it up to
//    the exponent bits of 2^52, which a shift left by 16 pushes out of the
//    lane. n / 10^4 is (n * 109951163) >> 40, exact for n < 10^8, and
//    n * 2^16 minus that quotient times 10^4 * 2^16 - 1 is the rest times
//    2^16 plus the quotient: the angle's two halves of 4 digits in two
//    16-bit lanes, the entry's in the two above. Each of these x < 10^4 is
//    split in 16-bit lanes into x / 100 = (x * 5243) >> 19 (for x < 43699)
//    and the rest, and each of those into y / 10 = (y * 6554) >> 16 (for
//    y < 100) and the rest, exact in their ranges. The pairs of digits
//    become bytes, '0' added, and are interleaved so that each line has its
//    16 digits in one 128-bit lane: the angle's 8, then the entry's 8.
// 3. Layout. A line is "sin(" angle ") = " [-] digit "." 6 digits "\n",
//    24 + (the angle's integer digits) + (the sign) bytes, at most 28. Each
//    line's 8 angle digits and 8 entry digits are put in a 256-bit register
//    (or half of one), each beside 8 constant characters (the hundreds digit
//    among them), and one byte shuffle lays down the whole line: the first
//    16 bytes from the angle's 128-bit lane, the rest from the entry's, by
//    the layout for the sign of the entry. Lines are stored 32 bytes each, in
//    order, each at the end of the one before: the bytes beyond a line's end
//    are overwritten by the next line, or lie in the caller's slack.
//
// Every lane runs the same instructions, so a pattern's text cannot depend
// on its lane but through the layout, which the exhaustive check covers by
// putting every pattern in every lane.
//
// The batch loop, write_batches, makes a batch's lines in three stages, and
// the stages of three batches at once: the start (1, and the halves of 4
// digits of 2), the digits (the rest of 2) and the layout (3).

#include "sine_table_dump/vector_lines.hpp"

#if SINE_TABLE_DUMP_VECTOR_LINES
#include <array>
#include <bit>
#include <cstdint>

#include <immintrin.h>

namespace sine_table_dump::detail {

namespace {

#define AVX2 [[gnu::target("avx2,fma")]]
#define AVX512 [[gnu::target("avx2,fma,avx512f,avx512bw")]]

constexpr double two_to_the_52 = 4503599627370496.0;
// The sum of 2^52 and the millionths of every entry in range is below this.
constexpr double in_range = two_to_the_52 + 1e7;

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

constexpr auto by_10000_shifted = splat<std::uint64_t>(109951163);
// n * 2^16 - (n / 10^4) * this is (n % 10^4) * 2^16 + n / 10^4.
constexpr auto rest_and_quotient = splat<std::uint64_t>(655359999);
constexpr auto by_100_shifted = splat<std::uint16_t>(5243);
constexpr auto by_10_shifted = splat<std::uint16_t>(6554);
constexpr auto zero_digits = splat<std::uint16_t>(0x3030);
constexpr auto million = splat<double>(1e6);
constexpr auto two_to_the_52s = splat<double>(two_to_the_52);
constexpr auto in_ranges = splat<double>(in_range);
constexpr auto magnitude_bits = splat<std::uint32_t>(0x7FFFFFFF);

// The 16 bytes of each 128-bit lane of a line before the shuffle. For the
// angle: 0-7 the digits of its millionths below its hundreds (tens, units
// and six decimals), 8 its hundreds digit (or '=' for an angle below 100),
// then "sin(.) "; for the entry: 0-7 the digits of its millionths, '0', the
// integer digit and six decimals, then ".\n-= ".
constexpr std::uint64_t angle_constants = 0x2029'2E28'6E69'7300; // "?sin(.) "
constexpr std::uint64_t entry_constants = 0x0000'0020'3D2D'0A2E; // ".\n-= "

using Control = std::array<std::int8_t, 16>;

// The first 16 bytes of a line, "sin(" angle ") " with as much of " = " as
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
// (bit j for line j): line j is 24 + angle digits bytes, one more if its
// entry is negative.
template <int angle_digits>
constexpr auto make_line_starts()
{
    std::array<std::array<std::uint8_t, 8>, 256> starts{};
    for (unsigned signs = 0; signs < 256; ++signs) {
        unsigned at = 0;
        for (unsigned j = 0; j < 8; ++j) {
            starts[signs][j] = static_cast<std::uint8_t>(at);
            at += 24 + angle_digits + ((signs >> j) & 1);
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

template <int angle_digits>
char* end_of_lines(char* out, std::size_t lines, unsigned signs)
{
    return out + lines * (24 + angle_digits) + static_cast<std::size_t>(std::popcount(signs));
}

// What the lines of a segment share: the angle's constant characters, its
// hundreds in millionths, and the first angle and the step in millionths.
struct SegmentConstants {
    std::uint64_t angle_rest;
    std::uint64_t hundreds_millionths;
    double first_millionths;
    double step_millionths;
};

SegmentConstants segment_constants(const Segment& segment, int angle_digits)
{
    const auto hundreds = static_cast<std::uint64_t>(segment.hundreds);
    const std::uint64_t first = angle_digits == 3 ? '0' + hundreds : '=';
    return {angle_constants | first, hundreds * 100000000, segment.angle * 1e6, segment.step * 1e6};
}

// Lines first to first + count - 1 of a segment, one at a time.
char* write_lines_one_by_one(char* out, const Segment& segment, std::size_t first, std::size_t count)
{
    for (std::size_t j = first; j < first + count; ++j) {
        const double angle = segment.angle + static_cast<double>(j) * segment.step;
        out = write_line(out, static_cast<float>(angle), segment.entries[j]);
    }
    return out;
}

// Writes the segment's lines from line j on, a batch at a time, until fewer
// than a batch are left or a batch has an entry out of range; returns where
// it stopped. Batch holds the constants of the segment and the lines'
// numbers in vector lanes, and makes a batch's lines in three stages:
//
// - start(started, entries) reads the entries of the next batch and makes
//   the numbers of its angles and entries in halves of 4 digits, or returns
//   false if an entry is out of range;
// - digits(digits, started) makes their digits as text;
// - lay_out(out, digits) writes the lines at out and returns their end.
//
// The stages of three consecutive batches are interleaved: each turn of the
// loop lays out one batch, makes the digits of the next and starts the one
// after. A batch's work is one long chain of dependent multiplications; done
// in order, its later instructions, issued long before their inputs are
// ready, fill the CPU's vector scheduler, and the next batch cannot start.
// Interleaved, each stage finds its inputs made a turn before (on Zen 3 the
// whole output took 0.68 ms instead of 0.96 ms). The loop makes two turns,
// in which the two sets of a batch started and a batch's digits trade
// places, so that no turn copies them. A batch that cannot start ends the
// loop once the batches before it are written.
//
// It is inlined into the functions compiled for the Batch's instruction set,
// write_batches_avx2 and write_batches_avx512, where nothing in the loop is
// called, so that the constants stay in registers; the segment's fields are
// copied, since the stores could change them for all the compiler knows.
template <typename Batch>
[[gnu::always_inline]] inline std::size_t write_batches(char*& out_ref, const Segment& segment, std::size_t j,
                                                        Batch& batch)
{
    constexpr std::size_t lines = Batch::lines;
    const float* const entries = segment.entries;
    const std::size_t count = segment.count;
    char* out = out_ref;
    typename Batch::Started started;
    typename Batch::Started other_started;
    typename Batch::Digits digits;
    typename Batch::Digits other_digits;
    if (j + lines <= count && batch.start(started, entries + j)) {
        batch.digits(digits, started);
        bool next_started = j + 2 * lines <= count && batch.start(started, entries + j + lines);
        // Each turn lays out the batch of line j from its digits, makes the
        // digits of the next from its start, and starts the one after.
        while (next_started) {
            next_started = j + 3 * lines <= count && batch.start(other_started, entries + j + 2 * lines);
            batch.digits(other_digits, started);
            out = batch.lay_out(out, digits);
            j += lines;
            if (!next_started) {
                digits = other_digits;
                break;
            }
            next_started = j + 3 * lines <= count && batch.start(started, entries + j + 2 * lines);
            batch.digits(digits, other_started);
            out = batch.lay_out(out, other_digits);
            j += lines;
        }
        out = batch.lay_out(out, digits);
        j += lines;
    }
    out_ref = out;
    return j;
}

// A segment's lines, batch at a time by write_batches (which stops at the
// end or at a batch it cannot write) and one at a time for the others.
template <std::size_t batch>
char* write_segment(char* out, const Segment& segment,
                    std::size_t (*write_batches)(char*&, const Segment&, std::size_t))
{
    std::size_t j = 0;
    while (j + batch <= segment.count) {
        j = write_batches(out, segment, j);
        if (j + batch <= segment.count) {
            out = write_lines_one_by_one(out, segment, j, batch);
            j += batch;
        }
    }
    return write_lines_one_by_one(out, segment, j, segment.count - j);
}

// ---- AVX2: 4 lines, each number in a 64-bit lane until its digits are
// made, then each line in a register.

template <typename Lane>
AVX2 __m256i load256(const Splat<Lane>& constant)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(constant.lanes.data()));
}

AVX2 __m256d load256d(const Splat<double>& constant)
{
    return _mm256_load_pd(constant.lanes.data());
}

AVX2 __m256i load256(const LineControl& control)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(control.bytes.data()));
}

// The multipliers by 100 and 10 of the digits, in 16-bit lanes. The compiler
// would turn a multiplication by a known constant into a chain of shifts and
// adds, five instructions for one here: an empty asm hides their values.
struct Multipliers256 {
    __m256i hundred;
    __m256i ten;
};

AVX2 Multipliers256 multipliers_256()
{
    Multipliers256 multipliers{_mm256_set1_epi16(100), _mm256_set1_epi16(10)};
    asm("" : "+x"(multipliers.hundred), "+x"(multipliers.ten));
    return multipliers;
}

// The angles and entries of 4 lines in halves of 4 digits, from their
// millionths: each line's in a 64-bit lane, in 16-bit lanes the angle's
// upper and lower half, then the entry's; and the signs of the entries,
// bit j for line j.
struct Halves256 {
    __m256i halves;
    unsigned signs;
};

[[gnu::always_inline]] AVX2 inline __m256i halves(__m256i angles, __m256i entries)
{
    const __m256i angle_quotients = _mm256_srli_epi64(_mm256_mul_epu32(angles, load256(by_10000_shifted)), 40);
    const __m256i entry_quotients = _mm256_srli_epi64(_mm256_mul_epu32(entries, load256(by_10000_shifted)), 40);
    const __m256i angle_fours =
        _mm256_sub_epi64(_mm256_slli_epi64(angles, 16), _mm256_mul_epu32(angle_quotients, load256(rest_and_quotient)));
    const __m256i entry_fours =
        _mm256_sub_epi64(_mm256_slli_epi64(entries, 16), _mm256_mul_epu32(entry_quotients, load256(rest_and_quotient)));
    return _mm256_or_si256(angle_fours, _mm256_slli_epi64(entry_fours, 32));
}

// The digits of lines 0 and 2 (in even) and of 1 and 3 (in odd), one line
// in each 128-bit lane: the angle's 8 digits, then the entry's, as text; and
// the signs of the entries.
struct Digits256 {
    __m256i even;
    __m256i odd;
    unsigned signs;
};

[[gnu::always_inline]] AVX2 inline Digits256 digits(const Halves256& numbers, const Multipliers256& multipliers)
{
    const __m256i fours = numbers.halves;
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, load256(by_100_shifted)), 3);
    const __m256i rests = _mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, multipliers.hundred));
    const __m256i hundreds_tens = _mm256_mulhi_epu16(hundreds, load256(by_10_shifted));
    const __m256i hundreds_ones = _mm256_sub_epi16(hundreds, _mm256_mullo_epi16(hundreds_tens, multipliers.ten));
    const __m256i rests_tens = _mm256_mulhi_epu16(rests, load256(by_10_shifted));
    const __m256i rests_ones = _mm256_sub_epi16(rests, _mm256_mullo_epi16(rests_tens, multipliers.ten));
    const __m256i high_pairs =
        _mm256_or_si256(_mm256_or_si256(hundreds_tens, _mm256_slli_epi16(hundreds_ones, 8)), load256(zero_digits));
    const __m256i low_pairs =
        _mm256_or_si256(_mm256_or_si256(rests_tens, _mm256_slli_epi16(rests_ones, 8)), load256(zero_digits));
    return {_mm256_unpacklo_epi16(high_pairs, low_pairs), _mm256_unpackhi_epi16(high_pairs, low_pairs), numbers.signs};
}

// The constants of a segment in registers. rest has the angle's constant
// characters in its second 64-bit lane, the entry's in its fourth.
struct Constants256 {
    Multipliers256 multipliers;
    __m256i rest;
    __m256i hundreds;
    __m256d first;
    __m256d step;
};

AVX2 Constants256 constants_256(const SegmentConstants& constants)
{
    return {
        multipliers_256(),
        _mm256_set_epi64x(static_cast<long long>(entry_constants), 0, static_cast<long long>(constants.angle_rest), 0),
        _mm256_set1_epi64x(static_cast<long long>(constants.hundreds_millionths)),
        _mm256_set1_pd(constants.first_millionths), _mm256_set1_pd(constants.step_millionths)};
}

// One line, from the 128-bit lane of digits that the permutation moves to
// both halves, beside the constants, by its control.
template <int lane>
AVX2 __m256i line_256(__m256i digits, const Constants256& constants, const LineControl& control)
{
    constexpr int both_halves = lane == 0 ? 0x50 : 0xFA;
    const __m256i sources = _mm256_blend_epi32(_mm256_permute4x64_epi64(digits, both_halves), constants.rest, 0xCC);
    return _mm256_shuffle_epi8(sources, load256(control));
}

AVX2 void store_line(char* at, __m256i line)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), line);
}

// Starts the 4 lines of angles j to j + 3 of the segment (j in doubles in
// each lane), or returns false if an entry is out of range.
[[gnu::always_inline]] AVX2 inline bool start_4(Halves256& started, __m256d j, const float* entries,
                                                const Constants256& constants)
{
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
    const __m128 magnitudes = _mm_castsi128_ps(_mm_and_si128(bits, _mm256_castsi256_si128(load256(magnitude_bits))));
    const __m256d entry_sums =
        _mm256_fmadd_pd(_mm256_cvtps_pd(magnitudes), load256d(million), load256d(two_to_the_52s));
    if (_mm256_movemask_pd(_mm256_cmp_pd(entry_sums, load256d(in_ranges), _CMP_LT_OQ)) != 0xF) {
        return false;
    }
    const __m256d angle_sums =
        _mm256_add_pd(_mm256_fmadd_pd(j, constants.step, constants.first), load256d(two_to_the_52s));
    started = {
        halves(_mm256_sub_epi64(_mm256_castpd_si256(angle_sums), constants.hundreds), _mm256_castpd_si256(entry_sums)),
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(bits)))};
    return true;
}

// Writes the 4 lines at out and returns their end.
template <int angle_digits>
[[gnu::always_inline]] AVX2 inline char* lay_out_4(char* out, const Digits256& lines, const Constants256& constants)
{
    const auto* controls = reinterpret_cast<const char*>(line_controls[angle_digits - 1].data());
    const auto& offsets = control_offsets[lines.signs];
    auto control = [&](std::size_t line) -> const LineControl& {
        return *reinterpret_cast<const LineControl*>(controls + offsets[line]);
    };
    const auto& starts = line_starts<angle_digits>[lines.signs];
    store_line(out + starts[0], line_256<0>(lines.even, constants, control(0)));
    store_line(out + starts[1], line_256<0>(lines.odd, constants, control(1)));
    store_line(out + starts[2], line_256<1>(lines.even, constants, control(2)));
    store_line(out + starts[3], line_256<1>(lines.odd, constants, control(3)));
    return end_of_lines<angle_digits>(out, 4, lines.signs);
}

// The lines of a segment 4 at a time, from line first on, in the stages of
// write_batches.
template <int angle_digits>
struct Batch256 {
    static constexpr std::size_t lines = 4;
    using Started = Halves256;
    using Digits = Digits256;

    AVX2 Batch256(const Segment& segment, std::size_t first)
        : constants(constants_256(segment_constants(segment, angle_digits))),
          j(_mm256_add_pd(_mm256_set1_pd(static_cast<double>(first)), _mm256_set_pd(3, 2, 1, 0)))
    {}

    AVX2 bool start(Started& started, const float* entries)
    {
        const bool in_range = start_4(started, j, entries, constants);
        j = _mm256_add_pd(j, _mm256_set1_pd(lines));
        return in_range;
    }

    AVX2 void digits(Digits& lines_digits, const Started& started)
    {
        lines_digits = detail::digits(started, constants.multipliers);
    }

    AVX2 char* lay_out(char* out, const Digits& lines_digits)
    {
        return lay_out_4<angle_digits>(out, lines_digits, constants);
    }

    Constants256 constants;
    __m256d j;
};

template <int angle_digits>
AVX2 std::size_t write_batches_avx2(char*& out, const Segment& segment, std::size_t j)
{
    Batch256<angle_digits> batch(segment, j);
    return write_batches(out, segment, j, batch);
}

template <int angle_digits>
AVX2 char* write_segment_avx2(char* out, const Segment& segment)
{
    return write_segment<4>(out, segment, write_batches_avx2<angle_digits>);
}

// ---- AVX-512: 8 lines, as with AVX2, each line in a 256-bit half.

// GCC 12's AVX-512 intrinsics start from _mm512_undefined_*, which it then
// warns is or may be used uninitialized (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

template <typename Lane>
AVX512 __m512i load512(const Splat<Lane>& constant)
{
    return _mm512_load_si512(constant.lanes.data());
}

AVX512 __m512d load512d(const Splat<double>& constant)
{
    return _mm512_load_pd(constant.lanes.data());
}

AVX512 __m512i broadcast512(const LineControl& control)
{
    return _mm512_broadcast_i64x4(_mm256_load_si256(reinterpret_cast<const __m256i*>(control.bytes.data())));
}

// The 256-bit halves of the registers of lines 0 and 2, 4 and 6, 1 and 3,
// and 5 and 7 that take the negative layout, as masks of 64-bit lanes, a
// byte for each register, from the signs of the entries.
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

struct Multipliers512 {
    __m512i hundred;
    __m512i ten;
};

AVX512 Multipliers512 multipliers_512()
{
    Multipliers512 multipliers{_mm512_set1_epi16(100), _mm512_set1_epi16(10)};
    asm("" : "+v"(multipliers.hundred), "+v"(multipliers.ten));
    return multipliers;
}

// As for AVX2, for 8 lines (signs: bit j for line j).
struct Halves512 {
    __m512i halves;
    unsigned signs;
};

[[gnu::always_inline]] AVX512 inline __m512i halves(__m512i angles, __m512i entries)
{
    const __m512i angle_quotients = _mm512_srli_epi64(_mm512_mul_epu32(angles, load512(by_10000_shifted)), 40);
    const __m512i entry_quotients = _mm512_srli_epi64(_mm512_mul_epu32(entries, load512(by_10000_shifted)), 40);
    const __m512i angle_fours =
        _mm512_sub_epi64(_mm512_slli_epi64(angles, 16), _mm512_mul_epu32(angle_quotients, load512(rest_and_quotient)));
    const __m512i entry_fours =
        _mm512_sub_epi64(_mm512_slli_epi64(entries, 16), _mm512_mul_epu32(entry_quotients, load512(rest_and_quotient)));
    return _mm512_or_si512(angle_fours, _mm512_slli_epi64(entry_fours, 32));
}

// As for AVX2: lines 0, 2, 4 and 6 in even, the odd lines in odd.
struct Digits512 {
    __m512i even;
    __m512i odd;
    unsigned signs;
};

[[gnu::always_inline]] AVX512 inline Digits512 digits(const Halves512& numbers, const Multipliers512& multipliers)
{
    const __m512i fours = numbers.halves;
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(fours, load512(by_100_shifted)), 3);
    const __m512i rests = _mm512_sub_epi16(fours, _mm512_mullo_epi16(hundreds, multipliers.hundred));
    const __m512i hundreds_tens = _mm512_mulhi_epu16(hundreds, load512(by_10_shifted));
    const __m512i hundreds_ones = _mm512_sub_epi16(hundreds, _mm512_mullo_epi16(hundreds_tens, multipliers.ten));
    const __m512i rests_tens = _mm512_mulhi_epu16(rests, load512(by_10_shifted));
    const __m512i rests_ones = _mm512_sub_epi16(rests, _mm512_mullo_epi16(rests_tens, multipliers.ten));
    constexpr int a_or_b_or_c = 0xFE;
    const __m512i high_pairs = _mm512_ternarylogic_epi32(hundreds_tens, _mm512_slli_epi16(hundreds_ones, 8),
                                                         load512(zero_digits), a_or_b_or_c);
    const __m512i low_pairs =
        _mm512_ternarylogic_epi32(rests_tens, _mm512_slli_epi16(rests_ones, 8), load512(zero_digits), a_or_b_or_c);
    return {_mm512_unpacklo_epi16(high_pairs, low_pairs), _mm512_unpackhi_epi16(high_pairs, low_pairs), numbers.signs};
}

// The constants of a segment in registers: the line layouts for a positive
// and a negative entry in each 256-bit half, the constant characters of the
// angle and the entry in the first two 64-bit lanes of rest.
struct Constants512 {
    Multipliers512 multipliers;
    __m512i positive_control;
    __m512i negative_control;
    __m512i rest;
    __m512i hundreds;
    __m512d first;
    __m512d step;
};

template <int angle_digits>
AVX512 Constants512 constants_512(const SegmentConstants& constants)
{
    return {multipliers_512(),
            broadcast512(line_controls[angle_digits - 1][0]),
            broadcast512(line_controls[angle_digits - 1][1]),
            _mm512_set_epi64(0, 0, 0, 0, 0, 0, static_cast<long long>(entry_constants),
                             static_cast<long long>(constants.angle_rest)),
            _mm512_set1_epi64(static_cast<long long>(constants.hundreds_millionths)),
            _mm512_set1_pd(constants.first_millionths),
            _mm512_set1_pd(constants.step_millionths)};
}

// Two lines, one in each 256-bit half, from the 128-bit lanes of digits that
// the indexes pick, beside the constants, by the layouts for their signs
// (negative: the mask of the halves that take the negative one, in its low
// byte).
AVX512 __m512i line_pair(__m512i digits, __m512i indexes, std::uint32_t negative, const Constants512& constants)
{
    const __m512i control = _mm512_mask_blend_epi64(static_cast<__mmask8>(negative), constants.positive_control,
                                                    constants.negative_control);
    return _mm512_shuffle_epi8(_mm512_permutex2var_epi64(digits, indexes, constants.rest), control);
}

// The line in the low or the high 256-bit half of lines, stored at at.
AVX512 void store_low(char* at, __m512i lines)
{
    _mm512_mask_storeu_epi64(at, 0x0F, lines);
}

AVX512 void store_high(char* at, __m512i lines)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_extracti64x4_epi64(lines, 1));
}

// As start_4, for 8 lines.
[[gnu::always_inline]] AVX512 inline bool start_8(Halves512& started, __m512d j, const float* entries,
                                                  const Constants512& constants)
{
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries));
    const __m256 magnitudes = _mm256_castsi256_ps(_mm256_and_si256(bits, load256(magnitude_bits)));
    const __m512d entry_sums =
        _mm512_fmadd_pd(_mm512_cvtps_pd(magnitudes), load512d(million), load512d(two_to_the_52s));
    if (_mm512_cmp_pd_mask(entry_sums, load512d(in_ranges), _CMP_LT_OQ) != 0xFF) {
        return false;
    }
    const __m512d angle_sums =
        _mm512_add_pd(_mm512_fmadd_pd(j, constants.step, constants.first), load512d(two_to_the_52s));
    started = {
        halves(_mm512_sub_epi64(_mm512_castpd_si512(angle_sums), constants.hundreds), _mm512_castpd_si512(entry_sums)),
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(bits)))};
    return true;
}

// As lay_out_4, for 8 lines.
template <int angle_digits>
[[gnu::always_inline]] AVX512 inline char* lay_out_8(char* out, const Digits512& lines, const Constants512& constants)
{
    // Each line's angle digits, the angle's constants, its entry digits and
    // the entry's constants, in the 64-bit lanes of its half.
    const __m512i first_lanes = _mm512_set_epi64(9, 3, 8, 2, 9, 1, 8, 0);
    const __m512i second_lanes = _mm512_set_epi64(9, 7, 8, 6, 9, 5, 8, 4);
    const std::uint32_t negative = negative_halves[lines.signs];
    const __m512i lines_02 = line_pair(lines.even, first_lanes, negative, constants);
    const __m512i lines_46 = line_pair(lines.even, second_lanes, negative >> 8, constants);
    const __m512i lines_13 = line_pair(lines.odd, first_lanes, negative >> 16, constants);
    const __m512i lines_57 = line_pair(lines.odd, second_lanes, negative >> 24, constants);

    const auto& starts = line_starts<angle_digits>[lines.signs];
    store_low(out + starts[0], lines_02);
    store_low(out + starts[1], lines_13);
    store_high(out + starts[2], lines_02);
    store_high(out + starts[3], lines_13);
    store_low(out + starts[4], lines_46);
    store_low(out + starts[5], lines_57);
    store_high(out + starts[6], lines_46);
    store_high(out + starts[7], lines_57);
    return end_of_lines<angle_digits>(out, 8, lines.signs);
}

// As Batch256, 8 at a time.
template <int angle_digits>
struct Batch512 {
    static constexpr std::size_t lines = 8;
    using Started = Halves512;
    using Digits = Digits512;

    AVX512 Batch512(const Segment& segment, std::size_t first)
        : constants(constants_512<angle_digits>(segment_constants(segment, angle_digits))),
          j(_mm512_add_pd(_mm512_set1_pd(static_cast<double>(first)), _mm512_set_pd(7, 6, 5, 4, 3, 2, 1, 0)))
    {}

    AVX512 bool start(Started& started, const float* entries)
    {
        const bool in_range = start_8(started, j, entries, constants);
        j = _mm512_add_pd(j, _mm512_set1_pd(lines));
        return in_range;
    }

    AVX512 void digits(Digits& lines_digits, const Started& started)
    {
        lines_digits = detail::digits(started, constants.multipliers);
    }

    AVX512 char* lay_out(char* out, const Digits& lines_digits)
    {
        return lay_out_8<angle_digits>(out, lines_digits, constants);
    }

    Constants512 constants;
    __m512d j;
};

template <int angle_digits>
AVX512 std::size_t write_batches_avx512(char*& out, const Segment& segment, std::size_t j)
{
    Batch512<angle_digits> batch(segment, j);
    return write_batches(out, segment, j, batch);
}

template <int angle_digits>
AVX512 char* write_segment_avx512(char* out, const Segment& segment)
{
    return write_segment<8>(out, segment, write_batches_avx512<angle_digits>);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

const SegmentWriters avx2_writers = {{write_segment_avx2<1>, write_segment_avx2<2>, write_segment_avx2<3>}};
const SegmentWriters avx512_writers = {{write_segment_avx512<1>, write_segment_avx512<2>, write_segment_avx512<3>}};

} // namespace sine_table_dump::detail

#endif
